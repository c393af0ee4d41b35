/*
 * Writes a mission scene as JSON into a temporary directory, loads it through the real content
 * loader, and then plays it. The fixture registers the component types, installs the dispatcher
 * and sets the scene source, in that order, before the test asks for the scene. The test sends kit
 * events and clicks buttons, then reads labels, pictures and screens back by object path. It
 * covers what the hand-built status bar tests cannot: that field names, references, pictures and
 * button targets written as text reach the live components.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "mission_ui/registration.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/anim/registration.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/menu/registration.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/registration.h"
#include "platform/ui/registration.h"

namespace lw {
namespace {

// The heads-up display and the screens as a designer writes them, every field by its name.
constexpr const char* kMission = R"({ "objects": [
  { "id": "player", "name": "Player", "tag": "Player",
    "components": [ {"type": "PlayerHealth"}, {"type": "PlayerMovement"},
                    {"type": "WeaponManager"} ] },
  { "id": "ui", "name": "InGameUI",
    "components": [
      { "type": "Animator", "fields": { "states": [
          {"name": "OpenPauseMenu"}, {"name": "ClosePauseMenu"}, {"name": "GameOverOpen"} ] } },
      { "type": "UIController", "fields": {
          "tutorialScrn": {"ref": "tutorial"}, "useBlur": false,
          "forceCursorOnWhilePause": true, "PopUpString": {"ref": "popup", "component": "Text"},
          "saveMenu": {"ref": "save"}, "pauseMenu": {"ref": "pause"}, "skipButton": null,
          "onPause": [], "onUnpause": [], "loadSlots": [], "usingUFPS": false,
          "openPMenu": true } } ],
    "children": [
      { "id": "tutorial", "name": "Tutorial" },
      { "id": "popup", "name": "PopUp", "components": [{"type": "Text"}] },
      { "id": "save", "name": "SaveMenu" },
      { "id": "pause", "name": "PauseMenu", "active": false } ] },
  { "name": "HUD",
    "components": [
      {"type": "Canvas"},
      { "type": "StatusBar", "fields": {
          "Player": {"ref": "player", "component": "PlayerHealth"},
          "energy_bar": {"ref": "energy", "component": "Image"},
          "remainingGame_bar": {"ref": "game", "component": "Image"},
          "hp_bar": {"ref": "hp", "component": "Image"},
          "killedEnemy_bar": {"ref": "kills", "component": "Image"},
          "totalBullet_txt": {"ref": "magazine", "component": "Text"},
          "remainingBullet_txt": {"ref": "left", "component": "Text"},
          "remainingGrenades_txt": {"ref": "grenades", "component": "Text"},
          "killedEnemy_txt": {"ref": "killed", "component": "Text"},
          "totalEnemy_txt": {"ref": "total", "component": "Text"},
          "GunImage": {"ref": "gun", "component": "Image"},
          "Bullets": {"ref": "spare", "component": "Text"},
          "uIController": {"ref": "ui", "component": "UIController"},
          "pickUpButton": {"ref": "pickup"},
          "totalEnemy": 12, "totalTask": 3,
          "spr_AutoShootOn": {"picture": "pictures/on.png"},
          "spr_AutoShootOff": {"picture": "pictures/off.png"},
          "btn_autoShoot": {"ref": "auto", "component": "Button"},
          "btn_Fire": {"ref": "fire"} } } ],
    "children": [
      {"id": "energy", "name": "Energy", "components": [{"type": "Image"}]},
      {"id": "game", "name": "Game", "components": [{"type": "Image"}]},
      {"id": "hp", "name": "Health", "components": [{"type": "Image"}]},
      {"id": "kills", "name": "Kills", "components": [{"type": "Image"}]},
      {"id": "magazine", "name": "Magazine", "components": [{"type": "Text"}]},
      {"id": "left", "name": "Left", "components": [{"type": "Text"}]},
      {"id": "grenades", "name": "Grenades", "components": [{"type": "Text"}]},
      {"id": "killed", "name": "Killed", "components": [{"type": "Text"}]},
      {"id": "total", "name": "Total", "components": [{"type": "Text"}]},
      {"id": "gun", "name": "Gun", "components": [{"type": "Image"}]},
      {"id": "spare", "name": "Spare", "components": [{"type": "Text"}]},
      {"id": "pickup", "name": "PickUp", "active": false},
      {"id": "auto", "name": "AutoShoot", "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "fire", "name": "Fire"},
      { "name": "PauseButton", "components": [ {"type": "Button", "fields": { "onClick": [
          {"target": "ui", "component": "UIController", "method": "openPauseMenu"} ] } } ] } ] }
] })";

// The members go down in reverse order, so the world and its components are destroyed before the
// registry whose dispatcher they use. The directory is removed earlier still, in the destructor
// body, while the world is alive.
class SceneDataTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps test processes running at the same time from
  // overwriting or deleting each other's files.
  SceneDataTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_mission_ui_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "pictures");
    // Three letters of text stand in for each picture, since the test compares only sprite paths.
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before the loader opens them.
    std::ofstream(root / "pictures/on.png") << "png";
    std::ofstream(root / "pictures/off.png") << "png";
    std::ofstream(root / "scenes/Mission.json") << kMission;
    // The JSON names component types, fields and methods as strings, so the types have to be in
    // the registry before LoadSceneNow.
    RegisterUi(registry);
    RegisterAnimation(registry);
    RegisterRender(registry);
    RegisterFps(registry);
    RegisterMenu(registry);
    RegisterMissionUi(registry);
    registry.InstallDispatcher(world);
    // Kept in memory, so no auto-shoot setting from an earlier run can change which picture the
    // button starts with.
    world.AddService(std::shared_ptr<PreferenceStore>(PreferenceStore::OpenInMemory()));
    world.scenes().SetSource(ContentLoader::Create(root, registry));
    world.scenes().SetBuildList({"Mission"});
  }
  ~SceneDataTest() override { std::filesystem::remove_all(root); }

  // Takes a slash-separated path from a root object, such as "HUD/Total". Null means either that
  // the object was not found or that it lacks the component, so an unchecked use in the test
  // crashes on both.
  template <class T>
  T* Find(const std::string& path) {
    SceneObject* object = world.FindByName(path);
    return object ? object->GetComponent<T>() : nullptr;
  }

  std::filesystem::path root;
  ComponentRegistry registry;
  World world;
};

TEST_F(SceneDataTest, AMissionInterfaceWrittenAsSceneDataLoadsAndRuns) {
  // Capturing starts before the load, so that errors logged while the scene is being read count
  // too.
  LogCapture log;
  ASSERT_TRUE(world.scenes().LoadSceneNow("Mission"));
  world.Step();
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);

  auto* bar = Find<StatusBar>("HUD");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->totalTask, 3);
  // The scene gives totalEnemy as 12, and the single step above is enough for the label to show
  // it.
  EXPECT_EQ(Find<Text>("HUD/Total")->text, "12");
  SceneObject* player = world.FindByName("Player");
  // The event needs some object to name, and the player serves; the kill is counted all the same.
  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemyKilled, *player);
  world.Step();
  EXPECT_EQ(Find<Text>("HUD/Killed")->text, "1");
  // Read through the registry by field name, as scene data would address it: one kill of twelve
  // gives about 0.083.
  EXPECT_NEAR(registry.GetField(*bar, "enemyPercent")->get<float>(), 1.0f / 12.0f, 1e-6f);

  // Nothing is stored for auto-shoot, so it is off, and the off state shows the "on" picture. The
  // click swaps the picture at once, without a step.
  EXPECT_EQ(Find<Image>("HUD/AutoShoot")->sprite.path, "pictures/on.png");
  Find<Button>("HUD/AutoShoot")->Click();
  EXPECT_EQ(Find<Image>("HUD/AutoShoot")->sprite.path, "pictures/off.png");

  auto* ui = Find<UIController>("InGameUI");
  // This button is wired only by the target, component and method names in the JSON, so the click
  // proves that the text was resolved to a real call.
  Find<Button>("HUD/PauseButton")->Click();
  EXPECT_TRUE(ui->isOpen);
  // Both checks rest on FindByName passing over inactive objects: the HUD is hidden by the pause,
  // and PauseMenu, written as inactive, is now shown.
  EXPECT_FALSE(world.FindByName("HUD"));
  EXPECT_TRUE(world.FindByName("InGameUI/PauseMenu"));
}

}  // namespace
}  // namespace lw
