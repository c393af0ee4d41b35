/*
 * Checks that a scene loaded in the background ends up the same as one loaded at once, and that a
 * load which fails or is cancelled leaves the current scene in place. The fixture writes JSON
 * scenes to a temporary directory, registers the two component types they use and makes Start the
 * active scene. A typical test starts a load, holds it back with allowSceneActivation, steps the
 * world until progress reaches 0.9 and looks at the world between frames. Wake counts are kept in
 * globals, so they carry over from one load to the next.
 */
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
  // Filled from a {"ref": id} value in the scene file, which may name an object that comes later
  // in the file.
  Ref<SceneObject> next;
};

// Counts wakes, and notes whether the scene's last root was already switched on when it woke.
int gAwakes = 0;
int gAwakesWithLastRootOn = 0;
class Waker : public Component {
 public:
  std::string label;
  void Awake() override {
    ++gAwakes;
    // A wake that happens while LastRoot is missing or still off raises only gAwakes, so the gap
    // between the two counters shows how many objects woke too early.
    if (const SceneObject* last = world().FindByName("LastRoot"); last && last->activeSelf())
      ++gAwakesWithLastRootOn;
  }
};

// Background loads through the content loader: read on a worker, checked in slices.
class SceneLoadAsyncTest : public ::testing::Test {
 protected:
  // The process id and the test name are part of the directory name, so tests running side by side
  // do not overwrite each other's scenes.
  SceneLoadAsyncTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_async_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "scenes");
    // The strings given here are the type and field names the scene JSON must use; BigScene,
    // NestedScene and Snapshot depend on them.
    registry.Register<Crate>("Crate").Field("count", &Crate::count).Field("next", &Crate::next);
    registry.Register<Waker>("Waker").Field("label", &Waker::label);
    loader = ContentLoader::Create(root, registry);
    // Small slices spread the work over many frames: the 1500 objects of Big make 15 slices,
    // enough for the progress test to see separate steps.
    loader->SetObjectsPerSlice(100);
    world.scenes().SetSource(loader);
    // Broken and Nested have no file yet; the tests that load them write one first.
    world.scenes().SetBuildList({"Start", "Big", "Broken", "Nested"});
    Write("scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
    Write("scenes/Big.json", BigScene(1500));
    EXPECT_TRUE(world.scenes().LoadSceneNow("Start"));
  }
  // This body runs before the members are destroyed, so the directory goes while world and loader
  // still exist.
  ~SceneLoadAsyncTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a load can open it. Opening it also truncates, so a second write to the same path replaces
    // the scene.
    std::ofstream(root / relative) << text;
  }
  // `count` crates, each referring to the next one, so the checks span the whole file.
  static std::string BigScene(int count) {
    std::string text = R"({ "objects": [)";
    for (int i = 0; i < count; ++i) {
      // The modulo closes the chain into a ring. With a count of 1500, c0 names c1, which has not
      // been read yet, and c1499 names c0, so both forward and backward references are covered.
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

  // `roots` roots, each with two children (the second inactive) and a grandchild, every object
  // with a Waker, the roots with a Crate naming a grandchild; every fifth root (never the last) is
  // inactive.
  static std::string NestedScene(int roots) {
    // Both components and children are pasted between brackets as finished JSON, so an empty
    // string gives an empty array and several entries need their own commas. The x position is the
    // length of the id: 2 for r0, 3 for r0g, 5 for r199a.
    auto object = [](const std::string& id, const std::string& name, bool active,
                     const std::string& components, const std::string& children) {
      return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "tag": "T)" + id +
             R"(", "active": )" + (active ? "true" : "false") + R"(, "position": [)" +
             std::to_string(id.size()) + R"(, 1, 2], "components": [)" + components +
             R"(], "children": [)" + children + "]}";
    };
    auto waker = [](const std::string& id) {
      return R"({"type": "Waker", "fields": {"label": "w)" + id + R"("}})";
    };
    std::string text = R"({"objects": [)";
    for (int i = 0; i < roots; ++i) {
      const std::string id = "r" + std::to_string(i);
      // Built from the inside out, since each object's text contains its children's text. Root r7
      // holds r7a and r7b, and r7g sits under r7a.
      const std::string grandchild = object(id + "g", "Grandchild", true, waker(id + "g"), "");
      const std::string children = object(id + "a", "ChildA", true, waker(id + "a"), grandchild) +
                                   "," + object(id + "b", "ChildB", false, waker(id + "b"), "");
      const std::string crate = R"({"type": "Crate", "fields": {"count": )" + std::to_string(i) +
                                R"(, "next": {"ref": ")" + id + R"(g"}}})";
      // Waker::Awake looks this name up, so exactly one root may carry it.
      const std::string name = i == roots - 1 ? "LastRoot" : "Root";
      // Roots 3, 8, 13 and so on are inactive. The last of 200 is root 199, and 199 % 5 is 4, so
      // it is active; a count such as 4 or 9 would switch LastRoot off and upset the wake counts.
      text += (i ? "," : "") + object(id, name, i % 5 != 3, waker(id) + "," + crate, children);
    }
    return text + "]}";
  }

  // Every object of `w` in hierarchy order with its state, components and fields; references
  // read as the id of what they name.
  Json Snapshot(World& w) const {
    Json out = Json::array();
    for (SceneObject* o : w.AllObjects()) {
      Json components = Json::array();
      for (const auto& c : o->components()) {
        Json fields = Json::object();
        // Each component type in the world must be registered, because the result is used without
        // a check.
        const TypeInfo* type = registry.Find(*c);
        for (const FieldInfo& f : type->fields) fields[f.name] = *registry.GetField(*c, f.name);
        components.push_back({{"type", type->name}, {"enabled", c->enabled()}, {"fields", fields}});
      }
      const glm::vec3 p = o->transform().localPosition();
      // Objects are appended to an array, so two snapshots are equal only if the hierarchy order
      // matches as well as the contents.
      out.push_back({{"name", o->name()},
                     {"tag", o->tag()},
                     {"active", o->activeSelf()},
                     {"inHierarchy", o->activeInHierarchy()},
                     {"position", {p.x, p.y, p.z}},
                     {"children", o->transform().childCount()},
                     {"components", components}});
    }
    return out;
  }

  std::filesystem::path root;
  // Declared before the loader, which is created from it, so it is destroyed after the fixture's
  // pointer to the loader.
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
};

TEST_F(SceneLoadAsyncTest, ProgressRisesOverFramesAndActivationWaitsForTheLoadingScreen) {
  auto op = world.scenes().LoadSceneAsync("Big");
  ASSERT_NE(op, nullptr);
  // Set before the first step, so the finished load has to stop at 0.9 instead of replacing Start.
  op->allowSceneActivation = false;
  std::set<float> seen;
  float last = 0.0f;
  // The frame limit turns a stuck load into a failed check after some twenty seconds or more,
  // where an open loop would hang.
  for (int frame = 0; frame < 20000 && op->progress() < 0.9f; ++frame) {
    Frame();
    EXPECT_GE(op->progress(), last) << "progress never falls";
    last = op->progress();
    // A set counts a repeated value once, so frames that only wait for the reading thread add
    // nothing. The final 0.9 is left out too.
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
  // The first crate is c0 with count 0, so its reference must lead to c1, whose count is 1.
  auto* first = world.FindAll<Crate>().front();
  ASSERT_TRUE(first->next);
  EXPECT_EQ(first->next->GetComponent<Crate>()->count, 1);
}

TEST_F(SceneLoadAsyncTest, ObjectsAreBuiltOverFramesAndWakeTogetherAtActivation) {
  constexpr int kRoots = 200;  // 800 objects, 8 slices of 100 to make, 10 to write fields
  Write("scenes/Nested.json", NestedScene(kRoots));

  // A second world loads the same file synchronously through the same loader, and its wakes and
  // final state are what the background load is measured against.
  World reference;
  reference.scenes().SetSource(loader);
  reference.scenes().SetBuildList({"Nested"});
  gAwakes = 0;
  ASSERT_TRUE(reference.scenes().LoadSceneNow("Nested"));
  const int syncAwakes = gAwakes;
  const int syncWithLastRootOn = gAwakesWithLastRootOn;
  EXPECT_GT(syncAwakes, 0);

  gAwakes = 0;
  gAwakesWithLastRootOn = 0;
  const std::size_t componentsBefore = world.componentCount();
  auto op = world.scenes().LoadSceneAsync("Nested");
  ASSERT_NE(op, nullptr);
  op->allowSceneActivation = false;
  std::vector<float> building;  // progress over the frames its objects are built
  for (int frame = 0; frame < 20000 && op->progress() < 0.9f; ++frame) {
    Frame();
    // Values above 0.45 are taken as the build phase; what comes before is left out because
    // progress may stand still there.
    if (op->progress() > 0.45f && op->progress() < 0.9f) building.push_back(op->progress());
    EXPECT_EQ(gAwakes, 0) << "nothing built wakes before the scene activates";
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
    EXPECT_EQ(world.FindAll<Waker>().size(), 0u) << "nor is it found";
    // Tags are T plus the id, so this is the first root, which is active in the file and would be
    // found if it were already part of the scene.
    EXPECT_EQ(world.FindWithTag("Tr0"), nullptr);
  }
  ASSERT_GE(building.size(), 3u) << "the build is spread over frames";
  for (std::size_t i = 1; i < building.size(); ++i) {
    EXPECT_GT(building[i], building[i - 1]) << "the bar moves every frame it builds";
  }
  world.Step();
  EXPECT_EQ(gAwakes, 0) << "still waiting for allowSceneActivation";
  // Each root brings four Wakers and one Crate, 1000 components in all. They are counted here
  // although FindAll did not report them during the build.
  EXPECT_EQ(world.componentCount() - componentsBefore, kRoots * 5u)
      << "built before the activation frame, which only wakes them";

  op->allowSceneActivation = true;
  world.Step();
  ASSERT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(world.scenes().activeSceneName(), "Nested");
  EXPECT_EQ(world.FindByName("StartRoot"), nullptr);
  EXPECT_EQ(gAwakes, syncAwakes);
  EXPECT_EQ(gAwakesWithLastRootOn, syncWithLastRootOn)
      << "every root is switched on before the first wakes, as in a synchronous load";
  // References compare equal across the two worlds because they are read as ids, not as pointers.
  EXPECT_EQ(Snapshot(world), Snapshot(reference));
}

TEST_F(SceneLoadAsyncTest, CancellingWhileBuildingDropsWhatWasBuilt) {
  Write("scenes/Nested.json", NestedScene(200));
  gAwakes = 0;
  auto op = world.scenes().LoadSceneAsync("Nested");
  op->allowSceneActivation = false;
  for (int frame = 0; frame < 20000 && op->progress() <= 0.5f; ++frame) Frame();
  // If the build had already reached 0.9, the cancel below would test a finished build and not a
  // partial one.
  ASSERT_LT(op->progress(), 0.9f) << "stopped part way through the build";
  world.scenes().CancelLoad(op);
  world.Step();
  world.Step();
  EXPECT_TRUE(op->failed());
  EXPECT_EQ(gAwakes, 0);
  EXPECT_EQ(world.FindAll<Waker>(true).size(), 0u) << "what was built is destroyed";
  EXPECT_EQ(world.scenes().activeSceneName(), "Start");
  EXPECT_NE(world.FindByName("StartRoot"), nullptr);
}

TEST_F(SceneLoadAsyncTest, BrokenScenesFailAndTheCurrentSceneStays) {
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  std::string lateProblem = BigScene(600);
  // The last closing bracket ends the objects array, so the bad object becomes number 601. With
  // 100 objects to a slice, six slices pass before the seventh meets the unknown type.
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
      // All cases share one file name, so the file left by the previous case has to go first.
      std::filesystem::remove(root / "scenes/Broken.json");
    } else {
      Write("scenes/Broken.json", c.text);
    }
    // Created anew for each case and before its load starts, so a message from an earlier case
    // cannot satisfy the checks.
    LogCapture log;
    auto op = world.scenes().LoadSceneAsync("Broken");
    ASSERT_NE(op, nullptr);
    for (int frame = 0; frame < 20000 && !op->isDone(); ++frame) Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // Two errors are expected for each case: the particular reason, and the general line naming
    // the scene.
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
    // Activation is allowed only after the cancel, to show that a cancelled load does not come
    // through once nothing holds it back.
    op->allowSceneActivation = true;
    world.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
    EXPECT_EQ(CrateCount(), 0);
  }
  // This load is left unfinished on purpose, so the fixture is torn down around it. It also shows
  // that a new load can start after four cancelled ones.
  auto left = world.scenes().LoadSceneAsync("Big");
  world.Step();
  EXPECT_FALSE(left->isDone());
}

}  // namespace
}  // namespace lw
