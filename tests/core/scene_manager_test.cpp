#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

// Builds a scene with one object named after the scene; "Broken" fails to load.
class NamedObjectSource : public SceneSource {
 public:
  int prepared = 0;
  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    ++prepared;
    if (name == "Broken") {
      Log::Error("Broken is broken");
      return nullptr;
    }
    struct Built : PreparedScene {
      std::string name;
      void Build(World& world, Scene& scene) override { world.CreateObject(name + "Root", scene); }
    };
    auto b = std::make_unique<Built>();
    b->name = name;
    return b;
  }
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    scenes.SetBuildList({"Consent", "MainMenu", "Mission01", "Broken"});
    scenes.SetSource(source);
    scenes.LoadSceneNow("Consent");
  }
  World world;
  SceneManager& scenes = world.scenes();
  std::shared_ptr<NamedObjectSource> source = std::make_shared<NamedObjectSource>();
};

TEST_F(SceneManagerTest, LoadsByNameOrIndexAtEndOfFrame) {
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
  EXPECT_EQ(scenes.activeSceneIndex(), 0);
  ASSERT_TRUE(scenes.LoadScene("Mission01"));
  EXPECT_EQ(scenes.activeSceneName(), "Consent") << "loads wait for the end of the frame";
  world.Step();
  EXPECT_EQ(scenes.activeSceneName(), "Mission01");
  EXPECT_NE(world.FindByName("Mission01Root"), nullptr);
  EXPECT_EQ(world.FindByName("ConsentRoot"), nullptr);

  ASSERT_TRUE(scenes.LoadScene(1));
  world.Step();
  EXPECT_EQ(scenes.activeSceneName(), "MainMenu");
  EXPECT_EQ(scenes.activeSceneIndex(), 1);
}

TEST_F(SceneManagerTest, UnknownOrBrokenSceneLogsAndChangesNothing) {
  struct Case {
    std::function<bool()> load;
    const char* logged;
  };
  const Case cases[] = {
      {[&] { return scenes.LoadScene("Nowhere"); }, "Scene 'Nowhere' is not in the build list"},
      {[&] { return scenes.LoadScene(7); }, "There is no scene at build index 7"},
      {[&] { return scenes.LoadScene(-1); }, "There is no scene at build index -1"},
      {[&] { return scenes.LoadSceneAsync("Nowhere") != nullptr; }, "not in the build list"},
      {[&] { return scenes.LoadScene("Broken"); }, "Scene 'Broken' was not loaded"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    c.load();
    world.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.logged;
    EXPECT_EQ(scenes.activeSceneName(), "Consent");
    EXPECT_NE(world.FindByName("ConsentRoot"), nullptr);
  }
}

TEST_F(SceneManagerTest, BackgroundLoadWaitsForActivation) {
  auto op = scenes.LoadSceneAsync("MainMenu");
  ASSERT_NE(op, nullptr);
  op->allowSceneActivation = false;
  world.Step();
  world.Step();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
  EXPECT_EQ(source->prepared, 2) << "read once, not every frame";

  op->allowSceneActivation = true;
  world.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(scenes.activeSceneName(), "MainMenu");
}

TEST_F(SceneManagerTest, CancelledBackgroundLoadNeverActivates) {
  auto dropped = scenes.LoadSceneAsync("MainMenu");
  dropped->allowSceneActivation = false;
  world.Step();
  scenes.CancelLoad(dropped);
  dropped->allowSceneActivation = true;  // too late: it is gone
  world.Step();
  world.Step();
  EXPECT_TRUE(dropped->isDone());
  EXPECT_TRUE(dropped->failed());
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
  scenes.CancelLoad(dropped);  // twice, or after the end, is harmless
  scenes.CancelLoad(nullptr);
}

TEST_F(SceneManagerTest, FailedBackgroundLoadReportsFailure) {
  auto op = scenes.LoadSceneAsync("Broken");
  world.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
}

TEST_F(SceneManagerTest, LookupsSpanActiveAndPersistentScenes) {
  SceneObject* keeper = world.CreateObject("Keeper");
  keeper->SetTag("Config");
  world.DontDestroyOnLoad(keeper);
  SceneObject* panel = world.CreateObject("Panel");
  SceneObject* button = world.CreateObject("Button", &panel->transform());
  button->SetTag("UI");
  scenes.LoadScene("MainMenu");
  world.Step();
  EXPECT_EQ(world.FindWithTag("Config"), keeper);
  EXPECT_EQ(world.FindWithTag("UI"), nullptr);

  SceneObject* p2 = world.CreateObject("Panel");
  SceneObject* b2 = world.CreateObject("Button", &p2->transform());
  EXPECT_EQ(world.FindByName("Panel/Button"), b2);
  EXPECT_EQ(world.FindByName("Button"), b2);
  p2->SetActive(false);
  EXPECT_EQ(world.FindByName("Panel/Button"), nullptr) << "inactive objects are not found";
}

}  // namespace
}  // namespace lw
