#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

namespace lw {
namespace {

class Crate : public Component {
 public:
  int count = 0;
  Ref<SceneObject> next;
};

// Background loads through the content loader: read on a worker, checked in slices.
class SceneLoadAsyncTest : public ::testing::Test {
 protected:
  SceneLoadAsyncTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_async_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "scenes");
    registry.Register<Crate>("Crate").Field("count", &Crate::count).Field("next", &Crate::next);
    loader = ContentLoader::Create(root, registry);
    loader->SetObjectsPerSlice(100);
    world.scenes().SetSource(loader);
    world.scenes().SetBuildList({"Start", "Big", "Broken"});
    Write("scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
    Write("scenes/Big.json", BigScene(1500));
    EXPECT_TRUE(world.scenes().LoadSceneNow("Start"));
  }
  ~SceneLoadAsyncTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  // `count` crates, each referring to the next one, so the checks span the whole file.
  static std::string BigScene(int count) {
    std::string text = R"({ "objects": [)";
    for (int i = 0; i < count; ++i) {
      text += (i ? "," : "") + std::string(R"({ "id": "c)") + std::to_string(i) +
              R"(", "name": "Crate", "components": [{ "type": "Crate", "fields": { "count": )" +
              std::to_string(i) + R"(, "next": {"ref": "c)" + std::to_string((i + 1) % count) +
              R"("} } }] })";
    }
    return text + "] }";
  }
  // One frame; frames of a test take no time, so each waits a little for the reading thread.
  void Frame() {
    world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int CrateCount() const { return static_cast<int>(world.FindAll<Crate>().size()); }

  std::filesystem::path root;
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
};

TEST_F(SceneLoadAsyncTest, ProgressRisesOverFramesAndActivationWaitsForTheLoadingScreen) {
  auto op = world.scenes().LoadSceneAsync("Big");
  ASSERT_NE(op, nullptr);
  op->allowSceneActivation = false;
  std::set<float> seen;
  float last = 0.0f;
  for (int frame = 0; frame < 20000 && op->progress() < 0.9f; ++frame) {
    Frame();
    EXPECT_GE(op->progress(), last) << "progress never falls";
    last = op->progress();
    if (last < 0.9f) seen.insert(last);
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
  }
  EXPECT_GE(seen.size(), 5u) << "the bar moves in steps, not from nothing to full";
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(CrateCount(), 0) << "the checks build a throwaway world, not the real one";

  world.Step();
  EXPECT_FALSE(op->isDone()) << "waits for allowSceneActivation";
  op->allowSceneActivation = true;
  world.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(world.scenes().activeSceneName(), "Big");
  EXPECT_EQ(CrateCount(), 1500);
  auto* first = world.FindAll<Crate>().front();
  ASSERT_TRUE(first->next);
  EXPECT_EQ(first->next->GetComponent<Crate>()->count, 1);
}

TEST_F(SceneLoadAsyncTest, BrokenScenesFailAndTheCurrentSceneStays) {
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  std::string lateProblem = BigScene(600);
  lateProblem.insert(lateProblem.rfind(']'), R"(, { "components": [{ "type": "Crat" }] })");
  const Case cases[] = {
      {"Malformed", R"({ "objects": [ { "name": "A" ,, } ] })", "malformed JSON"},
      {"NumberTooLarge", R"({ "objects": [ { "position": [1e999, 0, 0] } ] })", "number overflow"},
      {"NestedTooDeep", std::string(5000, '[') + std::string(5000, ']'), "nested deeper"},
      {"ProblemInTheLastSlice", lateProblem, "did you mean Crate?"},
      {"Missing", "", "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "Missing") {
      std::filesystem::remove(root / "scenes/Broken.json");
    } else {
      Write("scenes/Broken.json", c.text);
    }
    LogCapture log;
    auto op = world.scenes().LoadSceneAsync("Broken");
    ASSERT_NE(op, nullptr);
    for (int frame = 0; frame < 20000 && !op->isDone(); ++frame) Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Broken' was not loaded"));
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
    EXPECT_NE(world.FindByName("StartRoot"), nullptr);
  }
}

TEST_F(SceneLoadAsyncTest, CancellingAtAnyPointIsSafe) {
  // Dropped while the worker reads, after a few slices, or never stepped at all (the world ends
  // with the load still going).
  for (int framesBeforeCancel : {0, 1, 3, 12}) {
    SCOPED_TRACE(framesBeforeCancel);
    auto op = world.scenes().LoadSceneAsync("Big");
    op->allowSceneActivation = false;
    for (int i = 0; i < framesBeforeCancel; ++i) Frame();
    world.scenes().CancelLoad(op);
    op->allowSceneActivation = true;
    world.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
    EXPECT_EQ(CrateCount(), 0);
  }
  auto left = world.scenes().LoadSceneAsync("Big");
  world.Step();
  EXPECT_FALSE(left->isDone());
}

}  // namespace
}  // namespace lw
