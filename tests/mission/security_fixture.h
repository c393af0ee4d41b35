/*
 * Builds a small mission in a world of its own and gives tests short verbs for playing it. The
 * constructor creates the player, the unlock controls, the third-person view and the manager, and
 * assigns their links inside a lifecycle batch so that nothing wakes half-wired. AddMachine does
 * the same for one machine or door at a time. Enter and Leave move the player and run a frame so
 * that volumes notice, Hold presses the button and runs frames, and the small queries read the
 * outcome from active flags.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/enemy_spawners_controller.h"
#include "mission/my_game_manager.h"
#include "mission/objective_machine.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/media/audio.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw::test {

// A mission with three objectives, a player holding the first gun (drawn at start) (each with a map
// marker and an enemy group of one switched-off enemy), the unlock button, the security bar, a
// third-person model and camera, and a player standing well away from everything.
class SecurityScene : public ::testing::Test {
 protected:
  static constexpr int kObjectives = 3;
  // Tests put their machines at x = 0 or above, so a player standing here is outside their
  // volumes.
  inline static const glm::vec3 kAway{-50.0f, 0.0f, 0.0f};

  SecurityScene() {
    world.scenes().SetBuildList({"Mission"});
    world.scenes().LoadSceneNow("Mission");
    // Kept in memory, so preferences start empty for a test and leave nothing on disk.
    std::shared_ptr<PreferenceStore> store(PreferenceStore::OpenInMemory());
    // The store variable ends with the constructor; this plain pointer stays good through the
    // share handed to the world.
    prefs = store.get();
    world.AddService(store);

    // Closes when this constructor ends, so a derived fixture's constructor already finds these
    // objects awake. The manager depends on it, since its links are assigned only after it has
    // been added.
    World::LifecycleBatch batch(world);
    player = world.CreateObject("Player");
    player->SetTag("Player");
    player->transform().SetPosition(kAway);
    // Half a unit wide, so the player touches a volume from up to 0.25 outside its edge; tests
    // with overlapping volumes count on this.
    player->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
    health = player->AddComponent<PlayerHealth>();
    weapons = player->AddComponent<WeaponManager>();
    // A child of the player, so it moves along with it. It is also the manager's only first-person
    // object, which is why InFirstPerson() can read its flag.
    fpsView = world.CreateObject("FpsView", &player->transform());

    SceneObject* buttonObject = world.CreateObject("UnlockButton");
    unlockButton = buttonObject->AddComponent<Button>();
    buttonImage = buttonObject->AddComponent<Image>();
    hold = buttonObject->AddComponent<UnlockSecurityButton>();
    // Hidden until the player enters a machine. The hold component sits on this same object, so
    // hiding the button also ends a hold.
    buttonObject->SetActive(false);
    SceneObject* barObject = world.CreateObject("SecurityBar");
    bar = barObject->AddComponent<Slider>();
    barObject->SetActive(false);

    thirdPersonModel = world.CreateObject("ThirdPerson");
    model = thirdPersonModel->AddComponent<Animator>();
    thirdPersonModel->SetActive(false);
    thirdPersonCam = world.CreateObject("ThirdPersonCam");
    thirdPersonCam->SetActive(false);

    SceneObject* gmObject = world.CreateObject("GameManager");
    gm = gmObject->AddComponent<myGameManager>();
    gm->player = health;
    gm->playerWeapon = weapons;
    gm->sldr_ObjectiveBar = bar;
    gm->btn_UnlockSecurity = unlockButton;
    gm->thirdPersonModel = thirdPersonModel;
    gm->thirdPersonCam = thirdPersonCam;
    gm->mainFPS = {fpsView};
    for (int i = 0; i < kObjectives; ++i) {
      GameObjective objective;
      // Objectives are numbered from 1 while the lists count from 0: objective 2 is objectives[1]
      // with markers[1]. A machine's spawnerIndex, by contrast, is a list position, so 0 means the
      // first group.
      objective.index = i + 1;
      gm->objectives.push_back(objective);
      SceneObject* markerObject = world.CreateObject("Marker" + std::to_string(i + 1));
      markers.push_back(markerObject->AddComponent<MinimapMarker>());
      gm->objectiveMarkers.emplace_back(markers.back());
      SceneObject* group = world.CreateObject("Group" + std::to_string(i + 1));
      SceneObject* enemy = world.CreateObject("Enemy" + std::to_string(i + 1));
      // Off at first, so an active enemy is the sign that its group was started.
      enemy->SetActive(false);
      groupEnemies.push_back(enemy);
      auto* controller = group->AddComponent<EnemySpawnersController>();
      controller->spawners = {enemy};
      gm->spawners.emplace_back(controller);
    }
  }

  // Left as it is, this describes a plain machine for objective 1. The parts, speed and travel
  // matter only when door or keypad is set.
  struct MachineSetup {
    bool objective = true;
    bool door = false;
    bool keypad = false;
    int objectiveIndex = 1;
    // Becomes the bar's maximum; holding adds 0.05 per frame by default.
    int count = 10;
    // Units per second: 3 units of travel at speed 3 take one second.
    float speed = 1.0f;
    int parts = 1;
    glm::vec3 travel{0.0f, 3.0f, 0.0f};  // each part's target, from where it starts
  };

  // A machine's volume at `at`, with its third-person and camera spots, its unlocking sound and,
  // for doors, parts under the machine that slide by `travel`.
  ObjectiveMachine* AddMachine(const std::string& name, const glm::vec3& at) {
    return AddMachine(name, at, MachineSetup{});
  }
  ObjectiveMachine* AddMachine(const std::string& name, const glm::vec3& at,
                               const MachineSetup& setup) {
    // The machine's fields are filled in below, after it is added, so its waking has to wait for
    // the end of this function.
    World::LifecycleBatch batch(world);
    SceneObject* object = world.CreateObject(name);
    object->transform().SetPosition(at);
    auto* volume = object->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    // Reaches one unit to either side of the machine's position.
    volume->size = glm::vec3(2.0f);
    auto* sound = object->AddComponent<AudioSource>();
    sound->clip = AudioClip::Make("unlocking", 10.0);
    // Off at first, so tests can see the machine switch it on for the hold and off again after the
    // unlock.
    sound->SetEnabled(false);
    auto* machine = object->AddComponent<ObjectiveMachine>();
    machine->isObjectiveMachine = setup.objective;
    machine->isDoor = setup.door;
    machine->isKeypadDoor = setup.keypad;
    machine->objectiveIndex = setup.objectiveIndex;
    machine->count = setup.count;
    machine->speed = setup.speed;
    machine->spr_Objective.path = name + ".png";
    machine->spr_Objective.asset = std::make_shared<int>(0);
    SceneObject* modelSpot = world.CreateObject(name + "ModelSpot");
    modelSpot->transform().SetPosition(at + glm::vec3(1, 0, 0));
    // A turn of 90 degrees, like the offsets of both spots, differs from the model's starting
    // pose, so a test can tell that the model was really placed here.
    modelSpot->transform().SetEulerAngles({0, 90, 0});
    machine->thirdPersonPos = modelSpot;
    SceneObject* camSpot = world.CreateObject(name + "CamSpot");
    camSpot->transform().SetPosition(at + glm::vec3(0, 2, -3));
    machine->cameraPos = camSpot;
    if (setup.keypad) {
      SceneObject* keypad = world.CreateObject(name + "Keypad");
      keypad->SetActive(false);
      machine->ThirdPrsnKeyPadModel = keypad;
    }
    for (int i = 0; i < setup.parts; ++i) {
      // A plain machine gets no parts, whatever the setup asks for.
      if (!setup.door && !setup.keypad) break;
      SceneObject* part =
          world.CreateObject(name + "Part" + std::to_string(i), &object->transform());
      part->transform().SetLocalPosition({static_cast<float>(i), 0, 0});
      SceneObject* target =
          world.CreateObject(name + "Target" + std::to_string(i), &object->transform());
      // The target is a sibling of the part, not its child, so it stays put while the part slides.
      // With the default travel, part 1 starts at (1, 0, 0) and its target is at (1, 3, 0).
      target->transform().SetLocalPosition(part->transform().localPosition() + setup.travel);
      // A keypad door's start is designer data; here it is the part itself.
      machine->movingObjects.push_back({part, target, setup.keypad ? part : nullptr});
    }
    return machine;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step();
  }
  void Enter(const ObjectiveMachine& machine) {
    // Puts the player at the centre of the volume; the frame after it lets the machine register.
    player->transform().SetPosition(machine.transform().position());
    Step();
  }
  void Leave() {
    player->transform().SetPosition(kAway);
    Step();
  }
  // Holds the unlock button for `frames` frames (the release is not included).
  void Hold(int frames) {
    // The button is still down on return, so a second Hold carries on the same press. Call
    // SetIsPressed(false) to let go.
    hold->SetPressed();
    Step(frames);
  }
  bool InFirstPerson() const { return fpsView->activeSelf(); }
  bool GroupStarted(int position) const {
    // Takes a list position counted from 0, not an objective number.
    return groupEnemies[static_cast<std::size_t>(position)]->activeSelf();
  }

  // Owns the objects that the pointers below refer to. A test that destroys one of them must not
  // use its pointer afterwards.
  World world;
  PreferenceStore* prefs = nullptr;
  SceneObject* player = nullptr;
  SceneObject* fpsView = nullptr;
  PlayerHealth* health = nullptr;
  WeaponManager* weapons = nullptr;
  Button* unlockButton = nullptr;
  Image* buttonImage = nullptr;
  UnlockSecurityButton* hold = nullptr;
  Slider* bar = nullptr;
  SceneObject* thirdPersonModel = nullptr;
  Animator* model = nullptr;
  SceneObject* thirdPersonCam = nullptr;
  myGameManager* gm = nullptr;
  std::vector<MinimapMarker*> markers;
  std::vector<SceneObject*> groupEnemies;
};

}  // namespace lw::test
