/*
 * Loads scenes made in memory and checks in which frame the switch happens and what survives it.
 * LoadScene and LoadSceneAsync only request a load that world.Step carries out, while LoadSceneNow
 * switches within the call. One source builds a scene in a single call; the other builds in
 * slices, so that load steps can look at held roots before activation. Tasks returned by those
 * steps share flags with the test, which can therefore steer them and still read their fate after
 * they are destroyed.
 */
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
  // Counts the reads, so that a test can tell one read from a read in every frame.
  int prepared = 0;
  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    ++prepared;
    if (name == "Broken") {
      Log::Error("Broken is broken");
      // A null result is how a source reports failure; the manager then logs that the scene was
      // not loaded and keeps the current one.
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

// Builds, over two slices, a held root named after the scene with a child under it.
class StagedSource : public SceneSource {
 public:
  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    struct Construction : SceneConstruction {
      Construction(World& w, Scene& s, std::string n) : world(w), scene(s), name(std::move(n)) {}
      // Does one slice per call: first the root, then the child. Progress goes from 0 to 0.5 to 1,
      // and calls after that change nothing.
      void Advance() override {
        if (!root) {
          root = world.CreateObject(name + "Root", scene);
          // Held inactive so that the half-built scene stays off while the old one is still
          // active.
          root->SetActive(false);
        } else if (!done) {
          world.CreateObject("Child", &root->transform());
          done = true;
        }
      }
      float progress() const override { return done ? 1.0f : root ? 0.5f : 0.0f; }
      bool finished() const override { return done; }
      std::vector<StagedRoot> roots() const override {
        // The true is the state the root is to have once the scene activates, which activeSelf
        // cannot tell while the root is held.
        return {{Ref<SceneObject>(root.get()), true}};
      }
      World& world;
      Scene& scene;
      std::string name;
      Ref<SceneObject> root;
      bool done = false;
    };
    struct Staged : PreparedScene {
      std::string name;
      // The undivided form makes an active root and no child; only the construction from
      // BeginBuild makes both.
      void Build(World& world, Scene& scene) override { world.CreateObject(name + "Root", scene); }
      std::unique_ptr<SceneConstruction> BeginBuild(World& world, Scene& scene) override {
        return std::make_unique<Construction>(world, scene, name);
      }
    };
    auto b = std::make_unique<Staged>();
    b->name = name;
    return b;
  }
};

// A load step's task that finishes when the test says so or when waited on, and tells when it
// is waited on and when it is dropped.
struct HeldTask : SceneLoadTask {
  HeldTask(std::shared_ptr<bool> f, std::shared_ptr<bool> d,
           std::shared_ptr<bool> w = std::make_shared<bool>(false))
      : finishedFlag(std::move(f)), dropped(std::move(d)), waitedOn(std::move(w)) {}
  // The flag is shared rather than a member value, so the test can read it once the task is gone.
  ~HeldTask() override { *dropped = true; }
  bool finished() const override { return *finishedFlag; }
  // The order matters: waitedOn is taken from the flag before the flag is set, otherwise it would
  // always come out false.
  void Wait() override {
    *waitedOn = !*finishedFlag;
    *finishedFlag = true;
  }
  std::shared_ptr<bool> finishedFlag;
  std::shared_ptr<bool> dropped;
  std::shared_ptr<bool> waitedOn;  // set when Wait found the work unfinished
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    // Comes before the load, since names and indexes are looked up in this list. The order fixes
    // the indexes: Consent is 0 and MainMenu is 1.
    scenes.SetBuildList({"Consent", "MainMenu", "Mission01", "Broken"});
    scenes.SetSource(source);
    scenes.LoadSceneNow("Consent");
  }
  World world;
  SceneManager& scenes = world.scenes();
  // Kept here as well as handed to the manager, so that tests can read its counter.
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
  // The first four cases fail on the lookup. "Broken" is in the list and fails only when its
  // Prepare returns null.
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
    // Gives a request that was wrongly accepted the frame it would need to replace Consent.
    world.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.logged;
    EXPECT_EQ(scenes.activeSceneName(), "Consent");
    EXPECT_NE(world.FindByName("ConsentRoot"), nullptr);
  }
}

TEST_F(SceneManagerTest, BackgroundLoadWaitsForActivation) {
  auto op = scenes.LoadSceneAsync("MainMenu");
  ASSERT_NE(op, nullptr);
  // Must be cleared before the first Step, or the load could activate in it.
  op->allowSceneActivation = false;
  world.Step();
  world.Step();
  // Progress stops at 0.9 while only the activation is outstanding.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
  // One read for Consent in the fixture and one for MainMenu.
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
  // A cancelled load counts as done and failed, so code polling isDone does not wait forever.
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

// However soon the work is done, a load with tasks takes the same frames: they get a fixed run of
// frames beside the loading screen, then the load waits for what is left.
TEST_F(SceneManagerTest, LoadTasksGetAFixedRunOfFramesThenAreWaitedFor) {
  scenes.SetSource(std::make_shared<StagedSource>());
  // In the second pass nothing sets the flag but the task's own Wait.
  for (const bool doneEarly : {true, false}) {
    SCOPED_TRACE(doneEarly ? "work done at once" : "work still going");
    auto finished = std::make_shared<bool>(doneEarly);
    auto dropped = std::make_shared<bool>(false);
    auto waitedOn = std::make_shared<bool>(false);
    int asked = 0;
    std::string seenRoot;
    bool rootHeld = false;
    const auto step =
        scenes.AddLoadStep([&](const Scene& scene, const std::vector<StagedRoot>& roots) {
          ++asked;
          EXPECT_EQ(scene.name(), "MainMenu");
          EXPECT_EQ(scenes.activeSceneName(), "Consent") << "asked before the scene activates";
          if (roots.size() == 1 && roots[0].object) {
            seenRoot = roots[0].object->name();
            rootHeld = !roots[0].object->activeSelf() && roots[0].active;
            EXPECT_EQ(roots[0].object->transform().childCount(), 1u) << "asked once all is built";
          }
          return std::make_unique<HeldTask>(finished, dropped, waitedOn);
        });

    // The first pass leaves MainMenu active; this gives both passes the same start.
    scenes.LoadSceneNow("Consent");
    auto op = scenes.LoadSceneAsync("MainMenu");
    int frames = 0;
    // The limit keeps a step that is never asked from hanging the test, without fixing how many
    // frames building takes.
    while (asked == 0 && frames < 10) {
      world.Step();
      ++frames;
    }
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(seenRoot, "MainMenuRoot");
    EXPECT_TRUE(rootHeld);
    // The frame that asked was the first of the run; the run's end, then one that waits, then the
    // activation.
    for (int frame = 0; frame < SceneManager::kLoadTaskFrames; ++frame) {
      EXPECT_FALSE(op->isDone()) << "frame " << frame << " of the tasks' run";
      EXPECT_GT(op->progress(), 0.85f);
      EXPECT_LT(op->progress(), 0.9f);
      EXPECT_EQ(scenes.activeSceneName(), "Consent");
      EXPECT_EQ(*waitedOn, false);
      world.Step();
    }
    // With work done early the flag stays false even if Wait is called, because Wait records only
    // unfinished work.
    EXPECT_EQ(*waitedOn, !doneEarly) << "the main thread blocks only for work not yet done";
    EXPECT_FALSE(op->isDone()) << "activation comes in a frame of its own";
    world.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(scenes.activeSceneName(), "MainMenu");
    EXPECT_TRUE(*dropped) << "the task goes once the scene is active";
    EXPECT_EQ(asked, 1);
    scenes.RemoveLoadStep(step);
  }

  // A removed step is asked nothing more, and a load without tasks takes no extra frames.
  auto again = scenes.LoadSceneAsync("Mission01");
  // Four frames are the upper limit, not an exact count.
  for (int frame = 0; frame < 4 && !again->isDone(); ++frame) world.Step();
  EXPECT_TRUE(again->isDone());
  EXPECT_EQ(scenes.activeSceneName(), "Mission01");
}

TEST_F(SceneManagerTest, PolledLoadTasksKeepTheLoadingScreenGoingUntilDoneAndNeverBlock) {
  scenes.SetSource(std::make_shared<StagedSource>());
  // From here the manager asks the tasks whether they are finished, however many frames that
  // takes, instead of waiting on them.
  scenes.SetLoadTasksPolled(true);
  auto finished = std::make_shared<bool>(false);
  auto dropped = std::make_shared<bool>(false);
  auto waitedOn = std::make_shared<bool>(false);
  bool asked = false;
  const auto step = scenes.AddLoadStep([&](const Scene&, const std::vector<StagedRoot>&) {
    asked = true;
    return std::make_unique<HeldTask>(finished, dropped, waitedOn);
  });
  auto op = scenes.LoadSceneAsync("MainMenu");
  for (int frame = 0; frame < 10 && !asked; ++frame) world.Step();
  ASSERT_TRUE(asked);
  // Well past the fixed run: still loading, and the main thread never waited.
  for (int frame = 0; frame < SceneManager::kLoadTaskFrames * 3; ++frame) world.Step();
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(scenes.activeSceneName(), "Consent");
  EXPECT_FALSE(*waitedOn);
  *finished = true;
  // One Step both notices the finished task and activates the scene, where the fixed run needs a
  // separate frame for activation.
  world.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(scenes.activeSceneName(), "MainMenu");
  EXPECT_FALSE(*waitedOn);
  EXPECT_TRUE(*dropped);
  scenes.RemoveLoadStep(step);
}

TEST_F(SceneManagerTest, CancelledOrUnloadedLoadDropsItsTasks) {
  scenes.SetSource(std::make_shared<StagedSource>());
  auto finished = std::make_shared<bool>(false);
  auto dropped = std::make_shared<bool>(false);
  // Stays registered for both loads. It resets the flag, so after the first drop a false value
  // proves that a new task was made.
  scenes.AddLoadStep([&](const Scene&, const std::vector<StagedRoot>&) {
    *dropped = false;
    return std::make_unique<HeldTask>(finished, dropped);
  });

  auto op = scenes.LoadSceneAsync("MainMenu");
  for (int frame = 0; frame < 4; ++frame) world.Step();
  ASSERT_FALSE(*dropped);
  scenes.CancelLoad(op);
  // The drop happens inside CancelLoad, before any further Step.
  EXPECT_TRUE(*dropped);
  *finished = true;
  // The work finishing after the cancel must not bring the load back.
  world.Step();
  EXPECT_EQ(scenes.activeSceneName(), "Consent");

  *finished = false;
  scenes.LoadSceneAsync("Mission01");
  for (int frame = 0; frame < 4; ++frame) world.Step();
  ASSERT_FALSE(*dropped);
  // Shutting the world down while a load is under way also destroys its task.
  world.Shutdown();
  EXPECT_TRUE(*dropped);
}

TEST_F(SceneManagerTest, LookupsSpanActiveAndPersistentScenes) {
  SceneObject* keeper = world.CreateObject("Keeper");
  keeper->SetTag("Config");
  // Moves the keeper out of the active scene, so it outlives the switch to MainMenu while the
  // panel and its button go with Consent.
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
  // A slash in the name walks from parent to child; a bare name also finds an object below the
  // root level.
  EXPECT_EQ(world.FindByName("Panel/Button"), b2);
  EXPECT_EQ(world.FindByName("Button"), b2);
  p2->SetActive(false);
  // The button was not switched off itself; its inactive parent is enough to hide it from the
  // lookup.
  EXPECT_EQ(world.FindByName("Panel/Button"), nullptr) << "inactive objects are not found";
}

}  // namespace
}  // namespace lw
