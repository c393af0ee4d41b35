/*
 * Builds a complete mission scene in memory for the objective and clock tests, with row templates
 * written to a temporary folder of its own. The constructor prepares the registry, loader, world
 * and preferences but creates no mission objects, so a test can store preferences first and then
 * call Build, which wires everything to the manager and steps one frame. Run then advances time,
 * and RowLabel reads what the objective screen shows. The pointers Build fills in are shared with
 * the derived tests.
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

#include "ads/ads_manager.h"
#include "ads/registration.h"
#include "enemies/enemy_spawners_controller.h"
#include "enemies/registration.h"
#include "mission/interaction_panel.h"
#include "mission/my_game_manager.h"
#include "mission/registration.h"
#include "mission_ui/registration.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/kits/minimap/registration.h"
#include "platform/media/audio.h"
#include "platform/media/registration.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/registration.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw::test {

// A mission scene built in code: the manager with its objective screen, rows from a template,
// the objective button, the announcement panel, one map marker and one enemy group per
// objective, the status bar and the in-mission screens.
class ObjectivesScene : public ::testing::Test {
 protected:
  // Run turns seconds into a number of world steps with this.
  static constexpr float kFrame = 1.0f / 60.0f;

  // Objectives and markers are counted apart so that a test can have fewer markers than
  // objectives. Without `ads` or `player` the matching pointers stay null, and the manager gets a
  // null `playerWeapon`.
  struct Options {
    int objectives = 3;
    int markers = 3;
    bool ads = false;
    bool player = false;
    std::string row = "templates/row.json";
  };

  ObjectivesScene()
      : root(std::filesystem::temp_directory_path() /
             ("lw_objectives_" + std::to_string(::getpid()) + "_" + FolderName())) {
    Log::SetConsoleEnabled(false);  // every designer error of these bare scenes is captured
    std::filesystem::create_directories(root / "templates");
    // The row sits 5 to the right of its container, whatever the container's world placement.
    std::ofstream(root / "templates/row.json") << R"({"objects": [{
      "name": "Row", "position": [5, 0, 0],
      "children": [
        {"name": "Heading", "components": [{"type": "Text"}]},
        {"name": "Description", "components": [{"type": "Text"}]},
        {"name": "Status", "components": [{"type": "Text"}]}]}]})";
    // The same row without its third child, for tests of a row that has no status label.
    std::ofstream(root / "templates/short_row.json") << R"({"objects": [{
      "name": "Row",
      "children": [
        {"name": "Heading", "components": [{"type": "Text"}]},
        {"name": "Description", "components": [{"type": "Text"}]}]}]})";

    // Every component type the templates and tests use is registered before the loader is made
    // from the registry.
    RegisterUi(registry);
    RegisterMedia(registry);
    RegisterPhysics(registry);
    RegisterMinimap(registry);
    RegisterFps(registry);
    RegisterAds(registry);
    RegisterMissionUi(registry);
    RegisterEnemies(registry);
    RegisterMission(registry);
    loader = ContentLoader::Create(root, registry);

    world.scenes().SetBuildList({"Mission", "Next"});
    world.scenes().LoadSceneNow("Mission");
    std::shared_ptr<PreferenceStore> store(PreferenceStore::OpenInMemory());
    // `store` ends with the constructor, so this plain pointer stays good only because the world
    // holds the store as a service.
    prefs = store.get();
    world.AddService(store);
    registry.InstallDispatcher(world);
    world.GetService<PhysicsWorld>();
  }
  // The suite and test names as one path segment: a parameterised test's "Name/3" would
  // otherwise make a folder inside a folder, and only the inner one was removed.
  static std::string FolderName() {
    // Only set while a test is running, which is the case when gtest constructs a fixture. The
    // process id in `root` keeps the same test in two parallel runs apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name) {
      if (ch == '/' || ch == '\\') ch = '_';
    }
    return name;
  }
  ~ObjectivesScene() override {
    // The world goes down before its content folder is deleted, and the console, a setting shared
    // by the whole process, comes back on for the tests that follow.
    world.Shutdown();
    std::filesystem::remove_all(root);
    Log::SetConsoleEnabled(true);
  }

  TemplateRef Row(const std::string& path) {
    std::vector<ContentError> errors;
    TemplateRef row{loader->LoadTemplate(path, errors)};
    // A template that fails to load marks the test as failed but does not stop it; the reference
    // is still returned.
    EXPECT_TRUE(errors.empty()) << path;
    return row;
  }

  // Builds the scene in one lifecycle batch, as the loader does, then runs the first frame.
  void Build(const Options& o) {
    {
      // The inner block ends the batch before the first step, so the manager's references are all
      // assigned by the time that frame runs.
      World::LifecycleBatch batch(world);
      if (o.ads) ads = world.CreateObject("Ads")->AddComponent<AdsManager>();
      bar = world.CreateObject("HUD")->AddComponent<StatusBar>();
      screens = world.CreateObject("Screens")->AddComponent<UIController>();

      objectiveScreen = world.CreateObject("ObjectiveScreen");
      rows = world.CreateObject("Rows", &objectiveScreen->transform());
      // Far from the origin so that a wrong parenting shows: a row that kept its world place would
      // get a local x of 5 - 100 = -95 instead of 5.
      rows->transform().SetPosition({100, 0, 0});
      objectiveScreen->SetActive(false);

      SceneObject* button = world.CreateObject("ObjectiveButton");
      objectiveButton = button->AddComponent<Button>();
      button->SetActive(false);
      objectivesTab = world.CreateObject("ObjectivesTab")->AddComponent<Button>();

      SceneObject* panelObject = world.CreateObject("ObjectivePanel");
      // The panel starts both shrunk to nothing and switched off, so a test that finds it active
      // knows something was announced.
      panelObject->transform().SetLocalScale(glm::vec3(0.0f));
      panelSound = panelObject->AddComponent<AudioSource>();
      panelSound->playOnAwake = false;
      panelSound->clip = AudioClip::Make("objective_done", 1.0);
      panel = panelObject->AddComponent<InteractionPanel>();
      panelLabel = world.CreateObject("Label", &panelObject->transform())->AddComponent<Text>();
      panel->description = panelLabel;
      panel->typeCharacterOffset = 0.05f;
      panelObject->SetActive(false);

      if (o.player) {
        playerObject = world.CreateObject("Player");
        playerObject->SetTag("Player");
        weapons = playerObject->AddComponent<WeaponManager>();
      }

      // Created after the objects it refers to, since their pointers are copied into its fields
      // just below.
      gm = world.CreateObject("GameManager")->AddComponent<myGameManager>();
      gm->objectiveButton = objectiveButton;
      gm->uIController = screens;
      gm->objectivePanel = panel;
      gm->scrn_Objectives = objectiveScreen;
      gm->itemObjective = Row(o.row);
      gm->pnl_Objectives = rows;
      gm->btn_Objective = objectivesTab;
      gm->playerWeapon = weapons;
      for (int i = 0; i < o.objectives; ++i) {
        const std::string n = std::to_string(i + 1);
        GameObjective objective;
        // Objective numbers start at 1 while the lists start at 0: objective 2 is `objectives[1]`,
        // with `spawners[1]` and `groupEntries[1]`.
        objective.index = i + 1;
        objective.description = "Task " + n;
        gm->objectives.push_back(objective);

        SceneObject* entry = world.CreateObject("Enemy" + n);
        // Entries start switched off, so an active one shows that its group was started.
        entry->SetActive(false);
        groupEntries.push_back(entry);
        auto* group = world.CreateObject("Group" + n)->AddComponent<EnemySpawnersController>();
        group->spawners = {entry};
        gm->spawners.emplace_back(group);
      }
      for (int i = 0; i < o.markers; ++i) {
        markers.push_back(
            world.CreateObject("Marker" + std::to_string(i + 1))->AddComponent<MinimapMarker>());
        gm->objectiveMarkers.emplace_back(markers.back());
      }
    }
    // The first frame is part of Build; tests check its effects, such as the banner request and
    // the weapon switch, without stepping again.
    world.Step();
  }

  void Run(float seconds) {
    // Rounded because the division may land just under a whole number: 0.5 seconds must give 30
    // steps, and cutting off 29.999 would give 29.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }

  // Children follow the template: 0 is the heading, 1 the description, 2 the status. A row number
  // past the end throws from `at`, and the short row has no child 2 to ask for.
  Text* RowLabel(std::size_t row, std::size_t child) const {
    return gm->ref_Objectives.at(row)
        ->transform()
        .GetChild(child)
        ->gameObject()
        .GetComponent<Text>();
  }

  std::filesystem::path root;
  // The registry and loader are declared before the world, so they are destroyed after it.
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  World world;
  PreferenceStore* prefs = nullptr;
  // Already capturing when the constructor body runs, so messages from setting up the scene count
  // in the tests' totals too.
  LogCapture log;

  // None of these pointers own anything. They are null until Build, and one goes stale when a test
  // destroys its object.
  AdsManager* ads = nullptr;
  StatusBar* bar = nullptr;
  UIController* screens = nullptr;
  SceneObject* objectiveScreen = nullptr;
  SceneObject* rows = nullptr;
  Button* objectiveButton = nullptr;
  Button* objectivesTab = nullptr;
  InteractionPanel* panel = nullptr;
  AudioSource* panelSound = nullptr;
  Text* panelLabel = nullptr;
  SceneObject* playerObject = nullptr;
  WeaponManager* weapons = nullptr;
  myGameManager* gm = nullptr;
  std::vector<SceneObject*> groupEntries;
  std::vector<MinimapMarker*> markers;
};

}  // namespace lw::test
