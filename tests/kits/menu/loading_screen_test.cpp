/*
 * Runs a loading screen from the request left in the preference store to the first frame of the
 * scene it opens. A test writes "sceneToLoad", and a save slot in "slotLoaded_" where it matters,
 * then opens the LoadingScreen scene and steps the world until another scene is active. The checks
 * cover the fallback to the main menu, the progress bar holding back the switch, and a saved
 * position being restored before the new scene's components start.
 */
#include "platform/kits/menu/loading_screen.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace {

using testing::ScriptedScenes;

// Where its object stood when its first frame began: a restore that comes after Start is too late.
class StartProbe : public Component {
 public:
  void Start() override { seenAtStart = transform().position(); }
  // Empty until Start has run. An empty optional equals no position, so comparing it with the
  // expected place also proves that Start was called.
  std::optional<glm::vec3> seenAtStart;
};

class LoadingScreenTest : public ::testing::Test {
 protected:
  LoadingScreenTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.MakeCurrent();
    ScriptedScenes::Install(
        world, {{"LoadingScreen",
                 [](World& w, Scene& s) {
                   SceneObject* canvas = w.CreateObject("Canvas", s);
                   auto* bar = w.CreateObject("Bar", &canvas->transform())->AddComponent<Image>();
                   auto* label =
                       w.CreateObject("Label", &canvas->transform())->AddComponent<Text>();
                   // The bar and label are created first and then handed to the screen, which
                   // belongs to the same canvas. Tests find them by the paths Canvas/Bar and
                   // Canvas/Label.
                   auto* screen = canvas->AddComponent<LoadingScreen>();
                   screen->progressBar = bar;
                   screen->progressText = label;
                 }},
                {"MainMenu", nullptr},
                {"Empty", nullptr},
                {"Mission01", [](World& w, Scene& s) {
                   SceneObject* player = w.CreateObject("Player", s);
                   player->AddComponent<TransformSaver>();
                   player->AddComponent<StartProbe>();
                 }}});
    world.GetService<SaveSlots>().Open({});
  }

  // Opens the loading screen and runs frames until it has switched, or gives up.
  void RunLoadingScreen() {
    world.scenes().LoadSceneNow("LoadingScreen");
    // The limit of ten frames turns a loading screen that never switches into a failed check on
    // the scene name instead of a test that hangs.
    for (int i = 0; i < 10 && world.scenes().activeSceneName() == "LoadingScreen"; ++i) {
      world.Step();
    }
    world.Step();  // the new scene's first frame
  }

  std::shared_ptr<PreferenceStore> store;
  World world;
};

TEST_F(LoadingScreenTest, OpensTheRequestedSceneOrFallsBackToTheMainMenu) {
  struct Case {
    std::optional<std::string> sceneToLoad;
    std::string expected;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "MainMenu", "no scene to load"},
      {"", "MainMenu", "no scene to load"},
      {"Nowhere", "MainMenu", "\"Nowhere\" is not in the build list"},
      {"Mission01", "Mission01", "opening Mission01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sceneToLoad.value_or("(absent)"));
    world.scenes().LoadSceneNow("Empty");
    // The absent case writes nothing and relies on the key not being there. Later cases may write
    // it freely, because each run has to delete it again, as checked below.
    if (c.sceneToLoad) store->SetString("sceneToLoad", *c.sceneToLoad);
    LogCapture log;
    RunLoadingScreen();
    EXPECT_EQ(world.scenes().activeSceneName(), c.expected);
    EXPECT_FALSE(store->HasKey("sceneToLoad")) << "read once, then deleted";
    EXPECT_TRUE(log.Contains(c.logged));
    // Falling back to the main menu is logged but is not an error, even for a name that no scene
    // has.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
}

TEST_F(LoadingScreenTest, BarStartsEmptyAndTheSceneWaitsUntilItIsFull) {
  store->SetString("sceneToLoad", "Mission01");
  world.scenes().LoadSceneNow("LoadingScreen");
  auto* bar = world.FindByName("Canvas/Bar")->GetComponent<Image>();
  ASSERT_FLOAT_EQ(bar->fillAmount(), 1.0f) << "an image starts full";

  // After the first frame the scene is already read, so progress() is 1, yet the bar and label
  // still show 0. The switch must wait for a later frame, so the player sees the bar begin empty.
  world.Step();
  ASSERT_EQ(world.scenes().activeSceneName(), "LoadingScreen");
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);
  EXPECT_EQ(world.FindByName("Canvas/Label")->GetComponent<Text>()->text, "Loading 0%");
  EXPECT_FLOAT_EQ(world.FindFirst<LoadingScreen>()->progress(), 1.0f) << "read, waiting to show";

  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "Mission01");
}

TEST_F(LoadingScreenTest, RestoresTheChosenSlotBeforeTheSceneStarts) {
  const glm::vec3 saved{3, 0, 4};
  world.scenes().LoadSceneNow("Mission01");
  // The saved place differs from the origin, where the scene builds its player. Every later run
  // builds that player again, so finding it at (3, 0, 4) can only come from slot 2.
  world.FindByName("Player")->transform().SetPosition(saved);
  ASSERT_TRUE(world.GetService<SaveSlots>().Save(2));

  struct Case {
    std::string name;
    std::optional<int> slotLoaded;
    std::string sceneToLoad;
    std::string expectedScene;
    glm::vec3 expectedPosition;
  };
  const std::vector<Case> cases = {
      {"slot 2", 2, "Mission01", "Mission01", saved},
      {"level select's -1", -1, "Mission01", "Mission01", {0, 0, 0}},
      {"no key", std::nullopt, "Mission01", "Mission01", {0, 0, 0}},
      {"fallback scene", 2, "Nowhere", "MainMenu", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loading screen leaves this key in place, so without the delete the "no key" case would
    // inherit -1 from the case before it. The scene key needs no such care, since each case writes
    // its own.
    store->DeleteKey("slotLoaded_");
    if (c.slotLoaded) store->SetInt("slotLoaded_", *c.slotLoaded);
    store->SetString("sceneToLoad", c.sceneToLoad);
    LogCapture log;
    RunLoadingScreen();
    ASSERT_EQ(world.scenes().activeSceneName(), c.expectedScene);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    if (c.slotLoaded) {
      EXPECT_EQ(store->GetInt("slotLoaded_"), *c.slotLoaded) << "left for the load manager";
    }
    // The main menu has no player and no probe, so the lookups below would find nothing there.
    if (c.expectedScene != "Mission01") continue;
    EXPECT_EQ(world.FindByName("Player")->transform().position(), c.expectedPosition);
    // The position is checked twice: above as it is now, and here as Start saw it. A restore that
    // came one step late would pass the first check and fail this one.
    EXPECT_EQ(world.FindFirst<StartProbe>()->seenAtStart, c.expectedPosition);
  }
}

}  // namespace
}  // namespace lw
