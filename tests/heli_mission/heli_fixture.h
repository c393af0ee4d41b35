/*
 * Builds a whole helicopter mission in code for the tests that derive from it. The constructor
 * prepares a temporary content folder, the component registry and an empty scene; a test then
 * calls Build once, which creates the objects, wires them into the manager and runs one frame.
 * AddMachine can add security machines after that, and Run moves time on. The pointers kept in the
 * fixture let a test act on an object and look at it without searching the scene.
 */
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "enemies/enemy_spawners_controller.h"
#include "enemies/registration.h"
#include "heli_mission/kestrin_game_manager.h"
#include "heli_mission/registration.h"
#include "heli_mission/scope_zoom.h"
#include "heli_mission/unlock_hold_actions.h"
#include "mission/objective_machine.h"
#include "mission/registration.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/anim/registration.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/bullet_time.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/media/audio.h"
#include "platform/media/registration.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw::test {

// A helicopter mission built by hand: the manager with every designer reference it uses, a
// player (PlayerHealth, WeaponManager with gun 1 in hand, BulletTime) as mainFPS entry 1 of
// nine (entry 8 the on-screen controls), the map, the screens, the scope, the security bar and
// its unlock button, the third-person view and the save progress screen.
class HeliScene : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  // Picks the variations of the mission a test can ask Build for.
  struct Options {
    int objectives;
    bool spawnFirst;  // the first objective starts its enemy group
  };
  // Three objectives, indexed 10, 20 and 30, none of which starts its enemy group.
  static constexpr Options kDefaults{3, false};

  HeliScene()
      : root(std::filesystem::temp_directory_path() /
             ("lw_heli_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // Only the console is silenced; tests still read the messages through the log member.
    Log::SetConsoleEnabled(false);
    std::filesystem::create_directories(root / "templates");
    // The order of the children matters, because RowLabel finds them by position: 0 is Heading, 1
    // Description and 2 Status. The unnamed stream closes with the statement, so the file is
    // complete before Build loads it.
    std::ofstream(root / "templates/row.json") << R"({"objects": [{
      "name": "Row",
      "children": [
        {"name": "Heading", "components": [{"type": "Text"}]},
        {"name": "Description", "components": [{"type": "Text"}]},
        {"name": "Status", "components": [{"type": "Text"}]}]}]})";
    RegisterUi(registry);
    RegisterMedia(registry);
    RegisterAnimation(registry);
    RegisterFps(registry);
    RegisterEnemies(registry);
    RegisterMission(registry);
    RegisterHeliMission(registry);
    // Takes the folder and the registry prepared above; Build uses it to load the row template.
    loader = ContentLoader::Create(root, registry);
    world.scenes().SetBuildList({"Heli"});
    world.scenes().LoadSceneNow("Heli");
    registry.InstallDispatcher(world);
  }
  // The world is shut down first, while the registry, the loader and the files still exist. The
  // console setting is shared by the whole process, so it is put back for the tests that follow.
  ~HeliScene() override {
    world.Shutdown();
    std::filesystem::remove_all(root);
    Log::SetConsoleEnabled(true);
  }

  // The object is created first and switched off afterwards. Without a parent it is made at the
  // top of the scene.
  SceneObject* Make(const std::string& name, bool active = true, SceneObject* parent = nullptr) {
    SceneObject* o = world.CreateObject(name, parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }

  // Builds everything in one lifecycle batch, as the loader does, then runs the first frame.
  void Build(const Options& o = kDefaults) {
    {
      // Stays open until the inner brace closes, so the components below can be added first and
      // given their references later, and the frame at the end runs only once everything is wired.
      World::LifecycleBatch batch(world);
      for (int i = 0; i < 9; ++i) fps.push_back(Make("Fps" + std::to_string(i)));
      playerObject = fps[1];
      playerObject->SetTag("Player");
      health = playerObject->AddComponent<PlayerHealth>();
      health->invulnerable = true;
      weapons = playerObject->AddComponent<WeaponManager>();
      gunModel = Make("GunModel", true, playerObject);
      // Slot 0 holds weapon number 1: the array counts from zero, the weapon numbers from one.
      weapons->weapons[0].model = gunModel;
      weapons->startWeapon = 1;
      slowMotion = playerObject->AddComponent<BulletTime>();

      map = Make("Map", false);
      crossHair = Make("CrossHair", false);
      heli = Make("Heli", false);
      interior = Make("Interior", false);
      innerLap = Make("InnerLap");
      cutScene = Make("CutScene");
      skyDiver = Make("SkyDiver");
      helmets = {Make("Helmet1"), Make("Helmet2")};
      pauseScreen = Make("Pause", false);
      gameOverScreen = Make("GameOver", false);
      gameOverText = Make("GameOverText")->AddComponent<Text>();
      healthBar = Make("HealthBar")->AddComponent<Image>();
      thirdUi = Make("ThirdUi");
      listener = Make("Ears")->AddComponent<AudioListener>();
      listener->SetEnabled(false);
      scope = Make("Scope", false);
      zoom = Make("Zoom")->AddComponent<Slider>();
      // The order fixes the index of each button: 0 is Objective, 5 Focus and 7 Save. The btn_
      // assignments further down rely on it, as do tests that click buttons[5], so a new name
      // belongs at the end.
      for (const char* name :
           {"Objective", "Pause", "Resume", "Replay", "MainMenu", "Focus", "Switch", "Save"}) {
        buttons.push_back(Make(std::string(name) + "Button")->AddComponent<Button>());
      }
      // Button, picture and hold component share one hidden object, so showing or hiding it acts
      // on all three. The hold component also starts disabled by itself.
      SceneObject* unlock = Make("Unlock", false);
      unlockButton = unlock->AddComponent<Button>();
      unlockImage = unlock->AddComponent<Image>();
      hold = unlock->AddComponent<UnlockSecurityButton>();
      hold->SetEnabled(false);
      bar = Make("SecurityBar", false)->AddComponent<Slider>();
      thirdPersonModel = Make("ThirdPerson", false);
      model = thirdPersonModel->AddComponent<Animator>();
      thirdPersonCam = Make("ThirdPersonCam", false);

      // The manager is handed only the CanvasGroup. The slider, text and button below it are kept
      // for the tests, so their names and their nesting under Parts are the only link the manager
      // has to them.
      SceneObject* saveScreenObject = Make("SaveScreen");
      saveScreen = saveScreenObject->AddComponent<CanvasGroup>();
      SceneObject* saveParts = Make("Parts", true, saveScreenObject);
      saveSlider = Make("Progress", true, saveParts)->AddComponent<Slider>();
      saveText = Make("Description", true, saveParts)->AddComponent<Text>();
      okButton = Make("OK", true, saveParts)->AddComponent<Button>();

      objectiveScreen = Make("ObjectiveScreen", false);
      rows = Make("Rows", true, objectiveScreen);

      gm = Make("GameManager")->AddComponent<KestrinGameManager>();
      // Objective, enemy and group are added together, so position i means the same objective in
      // gm->objectives, groupEnemies and gm->spawners. With three objectives, position 1 has index
      // 20, the text "Task 2" and the enemy Enemy2.
      for (int i = 0; i < o.objectives; ++i) {
        GameObjective objective;
        objective.index = 10 * (i + 1);  // shown as given, whatever the position
        objective.description = "Task " + std::to_string(i + 1);
        objective.spawnEnemy = i == 0 && o.spawnFirst;
        gm->objectives.push_back(objective);
        // Starts hidden, so a test can tell from its active state whether the group has spawned
        // it.
        SceneObject* enemy = Make("Enemy" + std::to_string(i + 1), false);
        groupEnemies.push_back(enemy);
        auto* group =
            Make("Group" + std::to_string(i + 1))->AddComponent<EnemySpawnersController>();
        group->spawners = {enemy};
        group->timeOffset = 0.0f;
        gm->spawners.emplace_back(group);
      }
      std::vector<ContentError> errors;
      gm->itemObjective = TemplateRef{loader->LoadTemplate("templates/row.json", errors)};
      gm->pnl_Objectives = rows;
      gm->scrn_Objectives = objectiveScreen;
      gm->mapObjects = {map};
      // Keeps the order of fps, so an entry has the same index in both lists: 1 for the player, 8
      // for the on-screen controls.
      for (SceneObject* entry : fps) gm->mainFPS.emplace_back(entry);
      gm->thirdPersonUI = thirdUi;
      gm->listener = listener;
      gm->obj_crossHair = crossHair;
      gm->obj_HeliMission = heli;
      gm->obj_Interior = interior;
      gm->obj_InnerLap = innerLap;
      gm->obj_CutScene = cutScene;
      gm->skyDiverObjects = {skyDiver};
      for (SceneObject* helmet : helmets) gm->helmets.emplace_back(helmet);
      gm->scrn_Pause = pauseScreen;
      gm->scrn_GameOver = gameOverScreen;
      gm->obj_useButton = world.CreateObject("UseButton");
      gm->txt_GameOver = gameOverText;
      gm->img_HealthBar = healthBar;
      gm->scrn_scope = scope;
      gm->sldr_Zoom = zoom;
      gm->curr_Weapon = weapons;
      gm->btn_Objectve = buttons[0];
      gm->btn_Pause = buttons[1];
      gm->btn_Resume = buttons[2];
      gm->btn_Replay = buttons[3];
      gm->btn_MainMenu = buttons[4];
      gm->btn_Focus = buttons[5];
      gm->btn_Switch = buttons[6];
      gm->btn_SaveGame = buttons[7];
      gm->btn_UnlockSecurity = unlockButton;
      gm->sldr_ObjectiveBar = bar;
      gm->thirdPersonModel = thirdPersonModel;
      gm->thirdPersonCam = thirdPersonCam;
      gm->scrn_SaveGame = saveScreen;
    }
    // One frame has already passed when a test gets control, so times measured in a test start
    // after it.
    world.Step();
  }

  // A machine with its model and camera spots; its own collider is solid, as in a helicopter
  // scene, which registers it from a separate volume.
  ObjectiveMachine* AddMachine(int count = 10, int prerequisite = 0) {
    // A batch of its own, closed on return, so the machine has its settings and spots before the
    // batch ends. Build must have run first if the machine is to be registered with the manager.
    World::LifecycleBatch batch(world);
    SceneObject* object = Make("Machine");
    object->AddComponent<BoxCollider>();
    auto* sound = object->AddComponent<AudioSource>();
    // Off from the start, so a test can see that the unlocking sound switched it on.
    sound->SetEnabled(false);
    auto* machine = object->AddComponent<ObjectiveMachine>();
    machine->count = count;
    // The number a test expects in the animator's State while the bar is filling.
    machine->animOffset = 2.0f;
    // A prerequisite of 0 means none. With 2, the machine waits for objective 2 to be completed.
    machine->isObjectivesToComplete = prerequisite > 0;
    machine->completedObjectIndex = prerequisite;
    machine->spr_Objective.path = "machine.png";
    // Any non-null pointer will do to fill the asset; no picture is read from disk.
    machine->spr_Objective.asset = std::make_shared<int>(0);
    SceneObject* spot = Make("ModelSpot");
    spot->transform().SetPosition({3, 0, 4});
    machine->thirdPersonPos = spot;
    SceneObject* camSpot = Make("CamSpot");
    camSpot->transform().SetPosition({3, 2, 0});
    machine->cameraPos = camSpot;
    return machine;
  }

  void Run(float seconds) {
    // Rounds to the nearest frame, because a division such as 1.05 / kFrame may come out just
    // under 63 and cutting it off would lose a frame.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }
  // A missing row throws from at() and fails the test there, but the child and its Text are not
  // checked before use.
  Text* RowLabel(std::size_t row, std::size_t child) const {
    return gm->ref_Objectives.at(row)
        ->transform()
        .GetChild(child)
        ->gameObject()
        .GetComponent<Text>();
  }
  // True only when every entry is in the given state. With some on and some off it is false for
  // both arguments, so AllFpsActive(false) is stricter than the opposite of AllFpsActive(true).
  bool AllFpsActive(bool on) const {
    for (SceneObject* entry : fps) {
      if (entry->activeSelf() != on) return false;
    }
    return true;
  }

  // Members are destroyed in reverse order, so the world goes before the loader and the registry
  // it was set up with.
  std::filesystem::path root;
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  World world;
  LogCapture log;

  // From here on the pointers are borrowed: the world owns the objects. They are empty or null
  // until Build has run.
  std::vector<SceneObject*> fps;
  SceneObject* playerObject = nullptr;
  PlayerHealth* health = nullptr;
  WeaponManager* weapons = nullptr;
  SceneObject* gunModel = nullptr;
  BulletTime* slowMotion = nullptr;
  SceneObject* map = nullptr;
  SceneObject* crossHair = nullptr;
  SceneObject* heli = nullptr;
  SceneObject* interior = nullptr;
  SceneObject* innerLap = nullptr;
  SceneObject* cutScene = nullptr;
  SceneObject* skyDiver = nullptr;
  std::vector<SceneObject*> helmets;
  SceneObject* pauseScreen = nullptr;
  SceneObject* gameOverScreen = nullptr;
  Text* gameOverText = nullptr;
  Image* healthBar = nullptr;
  SceneObject* thirdUi = nullptr;
  AudioListener* listener = nullptr;
  SceneObject* scope = nullptr;
  Slider* zoom = nullptr;
  std::vector<Button*> buttons;
  Button* unlockButton = nullptr;
  Image* unlockImage = nullptr;
  UnlockSecurityButton* hold = nullptr;
  Slider* bar = nullptr;
  SceneObject* thirdPersonModel = nullptr;
  Animator* model = nullptr;
  SceneObject* thirdPersonCam = nullptr;
  CanvasGroup* saveScreen = nullptr;
  Slider* saveSlider = nullptr;
  Text* saveText = nullptr;
  Button* okButton = nullptr;
  SceneObject* objectiveScreen = nullptr;
  SceneObject* rows = nullptr;
  std::vector<SceneObject*> groupEnemies;
  KestrinGameManager* gm = nullptr;
};

}  // namespace lw::test
