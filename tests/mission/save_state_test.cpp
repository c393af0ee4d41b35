/*
 * Plays short missions, saves them, loads them again and checks both the stored keys and the
 * rebuilt scene. The fixture keeps one preference store for the whole test while every load of
 * "Mission" builds fresh objects through Build, so progress carries over only through the store.
 * Deaths and destruction first change the manager's records, aiData and objData; saving writes
 * those under a key, a field name and the slot number, and a loaded scene start reads them back.
 * Further tests cover records with repeated keys and scenes that lack the manager or status bar.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "mission/camera_controller.h"
#include "mission/camera_event_handler.h"
#include "mission/mission_save_link.h"
#include "mission/my_ai_saver.h"
#include "mission/my_game_manager.h"
#include "mission/objective_machine.h"
#include "mission/objects_saver.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/part_animator.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/menu/save_screen.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/preference_store.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace {

using testing::ScriptedScenes;

constexpr glm::vec3 kGuardStart{5, 0, 5};

// A mission scene with everything a save touches: the manager with three objectives, the status
// bar, the screens with the save screen, three enemies (one without a save key), a security door
// and a security camera, each with its save component.
class SaveStateTest : public ::testing::Test {
 protected:
  // The process id and test name make the directory unique, so tests running side by side do not
  // share files, and the destructor removes it.
  SaveStateTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_save_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        store(PreferenceStore::OpenInMemory()) {
    std::filesystem::create_directories(root / "templates");
    // A body that falls on start, as the shipped soldier's does.
    std::ofstream(root / "templates/body.json") << R"({"objects": [{"name": "Body",
        "components": [{"type": "PartAnimator", "fields": {"fallOnStart": true}}],
        "children": [{"name": "Body"}]}]})";
    // The component types are registered before the template that uses PartAnimator is loaded, and
    // the services and scene list are in place before any test loads a scene.
    RegisterFps(registry);
    loader = ContentLoader::Create(root, registry);
    body.value = loader->LoadTemplate("templates/body.json");
    world.AddService(store);
    world.MakeCurrent();
    ScriptedScenes::Install(world, {{"Mission", [this](World& w, Scene& s) { Build(w, s); }}});
    world.GetService<SaveSlots>().Open({});
  }
  ~SaveStateTest() override { std::filesystem::remove_all(root); }

  // Runs on each load of "Mission", so pointers from an earlier load are stale; tests look objects
  // up again after loading.
  void Build(World& w, Scene& s) {
    std::vector<Ref<MinimapMarker>> markers;
    for (int i = 1; i <= 3; ++i) {
      markers.push_back(
          w.CreateObject("Marker" + std::to_string(i), s)->AddComponent<MinimapMarker>());
    }
    auto* manager = w.CreateObject("Manager", s)->AddComponent<myGameManager>();
    manager->objectiveMarkers = markers;
    // Numbers start at 1 but the vector at 0, so objective 2 is objectives[1].
    for (int number = 1; number <= 3; ++number) {
      GameObjective objective;
      objective.description = "Objective " + std::to_string(number);
      objective.index = number;
      manager->objectives.push_back(objective);
    }
    SceneObject* player = w.CreateObject("Player", s);
    player->SetTag("Player");
    w.CreateObject("HUD", s)->AddComponent<StatusBar>()->Player =
        player->AddComponent<PlayerHealth>();
    SceneObject* screens = w.CreateObject("Screens", s);
    screens->AddComponent<UIController>();
    screens->AddComponent<SaveScreen>();

    AddEnemy(w, s, "Guard", "Guard", kGuardStart);
    AddEnemy(w, s, "Scout", "Scout", {-3, 0, 8});
    // The empty key makes its stored names start with the underscore, as in _dead1.
    AddEnemy(w, s, "Nameless", "", {0, 0, 12});

    SceneObject* door = w.CreateObject("Door", s);
    door->AddComponent<BoxCollider>()->isTrigger = true;
    SceneObject* leaf = w.CreateObject("Leaf", &door->transform());
    SceneObject* open = w.CreateObject("Open", &door->transform());
    auto* machine = door->AddComponent<ObjectiveMachine>();
    machine->isDoor = true;
    machine->isObjectiveMachine = true;
    machine->objectiveIndex = 2;
    machine->movingObjects = {{leaf, open, leaf}};
    door->AddComponent<ObjectsSaver>()->key = "Door";

    SceneObject* cam = w.CreateObject("Cam", s);
    auto* camera = cam->AddComponent<CameraController>();
    camera->obj_Camera = w.CreateObject("Model", &cam->transform());
    SceneObject* wreck = w.CreateObject("Wreck", &cam->transform());
    // The wreck starts hidden, so its being active later shows that the camera was destroyed or
    // restored as destroyed.
    wreck->SetActive(false);
    camera->destroyedCamera = wreck;
    SceneObject* cone = w.CreateObject("Cone", &cam->transform());
    cone->AddComponent<BoxCollider>()->isTrigger = true;
    camera->eventHandler = cone->AddComponent<CameraEventHandler>();
    camera->hitPoints = 1;  // falls to the first hit
    auto* saver = cam->AddComponent<ObjectsSaver>();
    saver->key = "Cam1";
    saver->isCamera = true;
  }

  void AddEnemy(World& w, Scene& s, const std::string& name, const std::string& key,
                const glm::vec3& at) {
    SceneObject* enemy = w.CreateObject(name, s);
    enemy->transform().SetPosition(at);
    enemy->AddComponent<EnemyDamage>()->bodyTemplate = body;
    enemy->AddComponent<MyAISaver>()->aiKey = key;
  }

  // The mission scene afresh, through its first frame.
  void StartMission() {
    world.scenes().LoadSceneNow("Mission");
    world.Step();
  }
  // As the load screen leaves things for a saved slot.
  void LoadSlot(int slot) {
    // Both preferences must be set before the scene loads, since the starting components decide
    // from them whether to restore and from which slot.
    store->SetInt("playloadedGame", 1);
    store->SetInt("saveSlot", slot);
    StartMission();
  }
  // Only the loaded-game flag is cleared: earlier slots stay in the store, which lets a test save
  // over an old one.
  void NewGame() {
    store->SetInt("playloadedGame", 0);
    StartMission();
  }
  // The step after the damage lets the death finish, and the assertion confirms that the enemy is
  // gone from the active objects.
  void Kill(const std::string& name) {
    world.FindByName(name)->GetComponent<EnemyDamage>()->ApplyDamage(1000.0f);
    world.Step();
    ASSERT_EQ(world.FindByName(name), nullptr);
  }
  void Save(int slot) { world.FindFirst<SaveScreen>()->SaveToSlot(slot); }

  std::vector<glm::vec3> Bodies() const {
    std::vector<glm::vec3> at;
    for (SceneObject* o : world.AllObjects()) {
      // The template nests a second Body under the first, so only parentless ones count; otherwise
      // one dead enemy would give two places.
      if (o->name() == "Body" && !o->transform().parent()) at.push_back(o->transform().position());
    }
    return at;
  }
  // The default of -99 sets a missing key apart from a stored 0, so expecting 0 also proves that
  // the key was written.
  int Int(const std::string& key) const { return store->GetInt(key, -99); }
  // Dereferences the current instance, so a mission scene must be loaded, and a reference kept
  // from before a load must not be used after it.
  myGameManager& manager() { return *myGameManager::Instance; }

  std::filesystem::path root;
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  TemplateRef body;
  std::shared_ptr<PreferenceStore> store;
  World world;
};

TEST_F(SaveStateTest, SaveWithNoDeadEnemiesWritesNoPlacesAndLoadsEveryoneAlive) {
  // An earlier save into the same slot in which the guard had died.
  NewGame();
  Kill("Guard");
  Save(2);
  // Confirms that the slot really holds old death data, or the overwrite below would prove
  // nothing.
  ASSERT_EQ(Int("Guard_dead2"), 1);
  ASSERT_TRUE(store->HasKey("Guard_position.x2"));

  NewGame();
  Save(2);
  // Stored names join the object's key, a field and the slot: Guard, _dead and 2 give Guard_dead2,
  // and the empty key gives _dead2.
  for (const char* key : {"Guard", "Scout", ""}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Int(std::string(key) + "_dead2"), 0);
  }
  EXPECT_EQ(Int("totalenemieskilled2"), 0);
  EXPECT_FALSE(store->HasKey("Scout_position.x2"));
  EXPECT_FALSE(store->HasKey("_position.x2"));
  EXPECT_TRUE(store->HasKey("Guard_position.x2")) << "left from the earlier save, and ignored";

  LoadSlot(2);
  world.Step();
  EXPECT_NE(world.FindByName("Guard"), nullptr);
  EXPECT_TRUE(Bodies().empty());
  EXPECT_EQ(StatusBar::instance->killedEnemy, 0);
}

TEST_F(SaveStateTest, DeadEnemyLoadsAsItsBodyWhereItFell) {
  NewGame();
  const glm::vec3 fell{6, 0, 7};
  // Away from kGuardStart in x and z, so a save of the starting place would be caught.
  world.FindByName("Guard")->transform().SetPosition(fell);
  Kill("Guard");
  Save(1);
  EXPECT_EQ(Int("Guard_dead1"), 1);
  EXPECT_FLOAT_EQ(store->GetFloat("Guard_position.x1"), fell.x);
  EXPECT_FLOAT_EQ(store->GetFloat("Guard_position.y1"), fell.y);
  EXPECT_FLOAT_EQ(store->GetFloat("Guard_position.z1"), fell.z);
  EXPECT_EQ(Int("Scout_dead1"), 0);
  EXPECT_EQ(Int("totalenemieskilled1"), 1);
  EXPECT_EQ(Int("slot_killedEnemy_1"), 1) << "the status bar's counters went in too";
  EXPECT_TRUE(store->HasKey("saveTriggerId_1_posX")) << "and the player's place";

  // The capture starts before the load because the message is logged while the scene starts.
  LogCapture log;
  LoadSlot(1);
  EXPECT_TRUE(log.Contains("Guard for this slot game its dead"));
  world.Step();
  EXPECT_EQ(world.FindByName("Guard"), nullptr);
  EXPECT_NE(world.FindByName("Scout"), nullptr);
  const std::vector<glm::vec3> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], fell);
  EXPECT_EQ(StatusBar::instance->killedEnemy, 1);
  const auto* lying = world.FindFirst<PartAnimator>();
  ASSERT_NE(lying, nullptr);
  EXPECT_TRUE(lying->isDown()) << "the guard lies still, without falling again";

  // Saved again, the guard still lies where it fell, not where the scene first put it.
  Save(1);
  EXPECT_EQ(Int("Guard_dead1"), 1);
  EXPECT_FLOAT_EQ(store->GetFloat("Guard_position.x1"), fell.x);
  EXPECT_FLOAT_EQ(store->GetFloat("Guard_position.z1"), fell.z);
  // The total stays 1: the restored death is in the count already, and loading and saving again
  // does not add another.
  EXPECT_EQ(Int("totalenemieskilled1"), 1);
}

TEST_F(SaveStateTest, EnemyWithoutAKeyIsNeverRecordedDead) {
  NewGame();
  Kill("Nameless");
  Save(1);
  EXPECT_EQ(Int("_dead1"), 0) << "saved under the empty key, alive";
  EXPECT_FALSE(store->HasKey("_position.x1"));
  // The kill is missing from the total too, so a total of 0 does not mean that nobody died.
  EXPECT_EQ(Int("totalenemieskilled1"), 0);
}

TEST_F(SaveStateTest, DestroyedDoorAndCameraComeBackDestroyed) {
  struct Case {
    std::string name;
    bool destroy;
  };
  // Both cases use slot 4 and the same store. The destroyed case runs first, so the zeros expected
  // in the second show that saving overwrites the old ones.
  for (const Case& c : {Case{"both destroyed", true}, Case{"both present", false}}) {
    SCOPED_TRACE(c.name);
    NewGame();
    if (c.destroy) {
      // As the door does once its parts arrive, and as a hit on the camera does.
      world.FindByName("Door")->GetComponent<ObjectsSaver>()->RecordDestroyed();
      // SetObjectStatus takes the position in the list, not the number: 1 is objective 2, which is
      // stored as game_objective_2_4.
      manager().SetObjectStatus(1);
      world.FindByName("Cam")->GetComponent<CameraController>()->DestroyCamera();
      world.Step();
    }
    // Taken before the reload, which replaces the manager and its count.
    const int cameras = manager().camerasDestroyed;
    Save(4);
    EXPECT_EQ(Int("Door_destroy4"), c.destroy ? 1 : 0);
    EXPECT_EQ(Int("Cam1_destroy4"), c.destroy ? 1 : 0);
    EXPECT_EQ(Int("game_objective_2_4"), c.destroy ? 1 : 0);
    EXPECT_EQ(Int("game_objective_1_4"), 0);
    EXPECT_EQ(Int("totalcamerasdestroyed4"), cameras);

    LoadSlot(4);
    world.Step();
    SceneObject* door = world.FindByName("Door");  // active objects only
    auto* camera = world.FindFirst<CameraController>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(door == nullptr, c.destroy) << "a restored door is hidden";
    EXPECT_EQ(manager().objectives[1].status, c.destroy);
    EXPECT_EQ(camera->isDestroyed, c.destroy);
    EXPECT_EQ(camera->destroyedCamera->activeSelf(), c.destroy);
    EXPECT_EQ(manager().camerasDestroyed, cameras) << "a restored camera is not counted again";

    // The restored state is what the next save writes.
    Save(4);
    EXPECT_EQ(Int("Door_destroy4"), c.destroy ? 1 : 0);
    EXPECT_EQ(Int("Cam1_destroy4"), c.destroy ? 1 : 0);
  }
}

TEST_F(SaveStateTest, SavingIntoSlot3AfterLoadingSlot1MakesSlot3Current) {
  NewGame();
  Kill("Guard");
  Save(1);

  LoadSlot(1);
  Kill("Scout");
  Save(3);
  // Saving makes its slot the current one, which the later StartMission relies on: it sets no
  // preferences itself.
  EXPECT_EQ(Int("saveSlot"), 3);
  EXPECT_EQ(Int("Guard_dead3"), 1);
  EXPECT_EQ(Int("Scout_dead3"), 1);
  EXPECT_EQ(Int("totalenemieskilled3"), 2);
  EXPECT_EQ(Int("Scout_dead1"), 0) << "slot 1 is as it was";

  // A later scene start in the same run, still a loaded game, restores from slot 3.
  StartMission();
  world.Step();
  EXPECT_EQ(world.FindByName("Guard"), nullptr);
  EXPECT_EQ(world.FindByName("Scout"), nullptr);
  EXPECT_EQ(Bodies().size(), 2u);
  EXPECT_EQ(StatusBar::instance->killedEnemy, 2);
}

TEST_F(SaveStateTest, DestroyingASavedObjectRecordsIt) {
  NewGame();
  world.Destroy(world.FindByName("Door"));
  world.Step();
  // The size check guards the indexing; the records follow the order in which Build adds the
  // savers, door before camera.
  ASSERT_EQ(manager().objData.size(), 2u);
  EXPECT_EQ(manager().objData[0].key, "Door");
  EXPECT_TRUE(manager().objData[0].destroy);
  EXPECT_FALSE(manager().objData[1].destroy);
}

TEST_F(SaveStateTest, UpdatesGoToTheFirstRecordWithTheKey) {
  NewGame();
  myGameManager& m = manager();
  const glm::quat still(1, 0, 0, 0);
  // The lists the scene filled are replaced, so the positions are known. The key A appears twice
  // to show that only the first match changes.
  m.aiData = {{"A", false, glm::vec3(1), still},
              {"B", false, glm::vec3(2), still},
              {"A", false, glm::vec3(3), still}};
  m.UpdateAIData({"A", true, glm::vec3(9), still});
  m.UpdateAIData({"a", true, glm::vec3(8), still});  // keys match exactly
  // C matches nothing: the update is dropped and no record is added, so the size stays 3.
  m.UpdateAIData({"C", true, glm::vec3(7), still});
  EXPECT_TRUE(m.aiData[0].dead);
  EXPECT_EQ(m.aiData[0].position, glm::vec3(9));
  EXPECT_FALSE(m.aiData[1].dead);
  EXPECT_FALSE(m.aiData[2].dead);
  EXPECT_EQ(m.aiData.size(), 3u);

  m.objData = {{"Gate", false, {}}, {"Gate", false, {}}};
  m.UpdateObjData({"Gate", true, {}});
  m.UpdateObjData({"Other", true, {}});
  EXPECT_TRUE(m.objData[0].destroy);
  EXPECT_FALSE(m.objData[1].destroy);
  EXPECT_EQ(m.objData.size(), 2u);
}

TEST_F(SaveStateTest, SaveComponentsWithoutAManagerAreReported) {
  ScriptedScenes::Install(world, {{"Bare", [this](World& w, Scene& s) {
                                     AddEnemy(w, s, "Guard", "Guard", kGuardStart);
                                     w.CreateObject("Gate", s)->AddComponent<ObjectsSaver>();
                                   }}});
  LogCapture log;
  world.scenes().LoadSceneNow("Bare");
  world.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "myGameManager.Instance"));
  world.FindByName("Guard")->GetComponent<EnemyDamage>()->ApplyDamage(1000.0f);
  world.Step();  // the death has nowhere to go, and nothing breaks
}

TEST_F(SaveStateTest, LinkSkipsWhatTheSceneLacks) {
  world.scenes().LoadSceneNow("Mission");
  MissionSaveLink saveLink;
  saveLink.Connect(world);
  // The scene goes; the listeners stay and find nothing.
  ScriptedScenes::Install(world, {{"Empty", nullptr}});
  world.scenes().LoadSceneNow("Empty");
  world.Step();
  // Both instances must be empty here, or the calls below would reach live objects and not test
  // the skipping.
  ASSERT_FALSE(myGameManager::Instance);
  ASSERT_FALSE(StatusBar::instance);
  LogCapture log;
  MenuGameLink::SaveMissionState(world, 1);
  EXPECT_FLOAT_EQ(MenuGameLink::MissionPercent(world, 1), 0.0f);
  MenuGameLink::SaveMissionCounters(world, 1);
  MenuGameLink::MissionSceneStarted(world);
  // Disconnecting must take the link's listener off the world's service; the link is a local and
  // the world outlives it.
  saveLink.Disconnect(world);
  EXPECT_TRUE(world.GetService<MenuGameLink>().onSaveMissionState.empty());
  // With no manager or status bar nothing is written for the slot, not even zeros.
  EXPECT_FALSE(store->HasKey("totalenemieskilled1"));
  EXPECT_FALSE(store->HasKey("slot_killedEnemy_1"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(SaveStateTest, LoadedSceneHidesTheInMissionMenus) {
  world.scenes().LoadSceneNow("Mission");
  auto* screens = world.FindFirst<UIController>();
  // Build gives the screens no menus, so they are made here, before the event is raised, for the
  // listener to find and hide.
  screens->saveMenu = world.CreateObject("SaveMenu");
  screens->pauseMenu = world.CreateObject("PauseMenu");
  MissionSaveLink saveLink;
  saveLink.Connect(world);
  MenuGameLink::MissionSceneStarted(world);
  EXPECT_FALSE(screens->saveMenu->activeSelf());
  EXPECT_FALSE(screens->pauseMenu->activeSelf());
}

}  // namespace
}  // namespace lw
