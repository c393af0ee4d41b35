// The navigation mesh of a scene loaded in the background is baked on a worker thread before the
// scene activates. Built under ThreadSanitizer too.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw {
namespace {

const glm::vec3 kStart{0.0f, 0.0f, -5.0f};
const glm::vec3 kGoal{0.0f, 0.0f, 5.0f};

SceneObject* Box(World& world, Transform* parent, const std::string& name, const glm::vec3& at,
                 const glm::vec3& size) {
  SceneObject* o = world.CreateObject(name, parent);
  o->transform().SetPosition(at);
  o->AddComponent<BoxCollider>()->size = size;
  return o;
}

// "Level": a wall across the middle of a floor, a walker, and boxes that must stay out of the
// mesh (a trigger, a switched-off collider, an inactive child, an inactive root). Built one root
// per slice, held inactive, as the content loader does. "Empty" has the floor and no walker.
// The floor comes from the persistent scene when `persistentFloor` is set.
class LevelSource : public SceneSource {
 public:
  bool persistentFloor = false;
  // Run on the level's wall as it is made, before any slice returns.
  std::function<void(SceneObject&)> onWall;

  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    auto scene = std::make_unique<Level>();
    scene->source = this;
    scene->name = name;
    return scene;
  }

 private:
  struct Level : PreparedScene {
    LevelSource* source = nullptr;  // the test's, which outlives every load
    std::string name;
    void Build(World& world, Scene& scene) override {
      auto build = BeginBuild(world, scene);
      while (!build->finished()) build->Advance();
      for (const StagedRoot& root : build->roots()) root.object->SetActive(root.active);
    }
    std::unique_ptr<SceneConstruction> BeginBuild(World& world, Scene& scene) override;
  };

  struct Construction : SceneConstruction {
    Construction(World& w, Scene& s, const Level& l) : world(w), scene(s), level(l) {}
    // A root of the scene, held switched off until it activates.
    SceneObject* Root(const std::string& name, bool active) {
      SceneObject* o = world.CreateObject(name, scene);
      o->SetActive(false);
      held.push_back({Ref<SceneObject>(o), active});
      return o;
    }
    void Advance() override {
      switch (slice++) {
        case 0:
          if (!level.source->persistentFloor) {
            Box(world, &Root("Floor", true)->transform(), "Top", {0, -0.5f, 0}, {40, 1, 40});
          }
          break;
        case 1: {
          if (level.name != "Level") break;
          SceneObject* wall = Root("Wall", true);
          wall->transform().SetPosition({0, 1, 0});
          wall->AddComponent<BoxCollider>()->size = {12, 3, 0.5f};
          if (level.source->onWall) level.source->onWall(*wall);
          break;
        }
        case 2: {
          if (level.name != "Level") break;
          SceneObject* props = Root("Props", true);
          // None of these blocks the path straight through the gap they would otherwise close.
          const glm::vec3 gapBlock{4, 3, 0.5f};
          auto* trigger = Box(world, &props->transform(), "Zone", {8, 1, 0}, gapBlock)
                              ->GetComponent<BoxCollider>();
          trigger->isTrigger = true;
          Box(world, &props->transform(), "Off", {-8, 1, 0}, gapBlock)
              ->GetComponent<BoxCollider>()
              ->SetEnabled(false);
          Box(world, &props->transform(), "Hidden", {8, 1, 0}, gapBlock)->SetActive(false);
          SceneObject* later = Root("Later", false);
          later->transform().SetPosition({-8, 1, 0});
          later->AddComponent<BoxCollider>()->size = gapBlock;
          Root("Walker", true)->AddComponent<NavMeshAgent>();
          break;
        }
        default:
          break;
      }
    }
    float progress() const override { return static_cast<float>(slice) / 3.0f; }
    bool finished() const override { return slice >= 3; }
    std::vector<StagedRoot> roots() const override { return held; }

    World& world;
    Scene& scene;
    const Level& level;
    int slice = 0;
    std::vector<StagedRoot> held;
  };
};

std::unique_ptr<SceneConstruction> LevelSource::Level::BeginBuild(World& world, Scene& scene) {
  return std::make_unique<Construction>(world, scene, *this);
}

class BackgroundBakeTest : public ::testing::Test {
 protected:
  BackgroundBakeTest() {
    world->scenes().SetBuildList({"Menu", "Level", "Empty"});
    world->scenes().LoadSceneNow("Menu");
    world->scenes().SetSource(source);
    world->GetService<PhysicsWorld>();
  }
  Navigation& nav() { return world->GetService<Navigation>(); }

  // Runs frames until the load has activated its scene (or ended failed).
  void LoadInBackground(const std::string& name) {
    auto op = world->scenes().LoadSceneAsync(name);
    ASSERT_NE(op, nullptr);
    RunUntilDone(*op);
    ASSERT_TRUE(op->isDone()) << op->progress();
    ASSERT_FALSE(op->failed());
  }
  // Frames until the load is over. The bake runs in real time, so frames are spaced out a little;
  // the bound is far beyond a bake's time.
  void RunUntilDone(const SceneLoadOperation& op) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!op.isDone() && std::chrono::steady_clock::now() < giveUp) {
      world->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Frames until the load has built every object and its tasks are under way.
  std::shared_ptr<SceneLoadOperation> LoadUntilBaking(const std::string& name) {
    auto op = world->scenes().LoadSceneAsync(name);
    op->allowSceneActivation = false;
    while (op->progress() < 0.85f && !op->isDone()) world->Step();
    return op;
  }

  LogCapture log;
  std::shared_ptr<LevelSource> source = std::make_shared<LevelSource>();
  std::unique_ptr<World> world = std::make_unique<World>();
};

// The path round the wall, found the way the game finds it.
NavPath PathThroughLevel(Navigation& nav) {
  nav.BuildIfNeeded();
  return nav.FindPath(kStart, kGoal);
}

TEST_F(BackgroundBakeTest, FirstUseTakesTheMeshBakedDuringTheLoad) {
  for (const bool persistentFloor : {false, true}) {
    SCOPED_TRACE(persistentFloor ? "floor kept from an earlier scene" : "floor in the level");
    source->persistentFloor = persistentFloor;
    SceneObject* kept = nullptr;
    if (persistentFloor) {
      kept = Box(*world, nullptr, "KeptFloor", {0, -0.5f, 0}, {40, 1, 40});
      world->DontDestroyOnLoad(kept);
    }
    nav();
    LoadInBackground("Level");
    const std::size_t builds = nav().buildCount();
    const NavPath path = PathThroughLevel(nav());
    EXPECT_EQ(nav().buildCount(), builds + 1);
    EXPECT_EQ(nav().backgroundBuildCount(), persistentFloor ? 2u : 1u)
        << "the staged boxes (and the kept floor) are exactly the level's";
    EXPECT_EQ(nav().sourceBoxCount(), 2u);

    // What a bake on the spot makes of the same level.
    ASSERT_TRUE(nav().Build());
    const NavPath fresh = nav().FindPath(kStart, kGoal);
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_EQ(path.corners.size(), fresh.corners.size());
    for (std::size_t i = 0; i < path.corners.size(); ++i) {
      EXPECT_EQ(path.corners[i], fresh.corners[i]);
    }
    EXPECT_GT(path.Length(), 2.0f * std::hypot(6.0f, 5.0f) - 0.1f) << "round the wall";
    if (kept) world->DestroyImmediate(kept);
  }
}

TEST_F(BackgroundBakeTest, ALevelChangedSinceTheBakeIsBakedAfresh) {
  struct Case {
    const char* what;
    std::function<void(World&, Navigation&)> change;
  };
  const Case cases[] = {
      {"a wall moved once active",
       [](World& w, Navigation&) {
         w.FindByName("Wall")->transform().SetPosition({0, 1, 20});
         w.GetService<PhysicsWorld>().SyncTransforms();
       }},
      {"a box added",
       [](World& w, Navigation&) {
         Box(w, nullptr, "Crate", {15, 0.5f, 15}, {1, 1, 1});
       }},
      {"other settings",
       [](World&, Navigation& nav) {
         NavBuildSettings s;
         s.agentRadius = 0.6f;
         nav.SetSettings(s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nav().SetSettings({});
    LoadInBackground("Level");
    c.change(*world, nav());
    const std::size_t background = nav().backgroundBuildCount();
    nav().BuildIfNeeded();
    EXPECT_EQ(nav().backgroundBuildCount(), background);
    EXPECT_TRUE(nav().hasMesh());
    const NavPath path = nav().FindPath(kStart, kGoal);
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    if (std::string(c.what) == "a wall moved once active") {
      EXPECT_EQ(path.corners.size(), 2u) << "straight through where the wall was";
    }
  }
}

TEST_F(BackgroundBakeTest, ScenesWithoutWalkersAreBakedOnlyWhenAsked) {
  nav();
  LoadInBackground("Empty");
  EXPECT_EQ(nav().buildCount(), 0u);
  nav().BuildIfNeeded();
  EXPECT_EQ(nav().backgroundBuildCount(), 0u);
  EXPECT_TRUE(nav().hasMesh());
}

TEST_F(BackgroundBakeTest, DirectLoadStillBakesOnFirstUse) {
  nav();
  ASSERT_TRUE(world->scenes().LoadSceneNow("Level"));
  EXPECT_EQ(PathThroughLevel(nav()).status, NavPathStatus::Complete);
  EXPECT_EQ(nav().buildCount(), 1u);
  EXPECT_EQ(nav().backgroundBuildCount(), 0u);
}

TEST_F(BackgroundBakeTest, BakeForALoadStillRunningIsLeftAlone) {
  nav();
  auto op = LoadUntilBaking("Level");
  // The current scene asks for its own mesh meanwhile.
  nav().BuildIfNeeded();
  op->allowSceneActivation = true;
  RunUntilDone(*op);
  ASSERT_TRUE(op->isDone());
  PathThroughLevel(nav());
  EXPECT_EQ(nav().backgroundBuildCount(), 1u);
}

TEST_F(BackgroundBakeTest, DroppedWhileBaking) {
  const char* const ends[] = {"load cancelled", "world shut down", "navigation removed"};
  for (const std::string end : ends) {
    SCOPED_TRACE(end);
    world = std::make_unique<World>();
    world->scenes().SetBuildList({"Menu", "Level", "Empty"});
    world->scenes().LoadSceneNow("Menu");
    world->scenes().SetSource(source);
    nav();
    auto op = LoadUntilBaking("Level");
    ASSERT_FALSE(op->isDone());
    if (end == "load cancelled") {
      world->scenes().CancelLoad(op);
      world->Step();
      EXPECT_EQ(world->scenes().activeSceneName(), "Menu");
      // The mesh of the scene that stays is the one asked for.
      nav().BuildIfNeeded();
      EXPECT_EQ(nav().backgroundBuildCount(), 0u);
      // A later load bakes again.
      LoadInBackground("Level");
      PathThroughLevel(nav());
      EXPECT_EQ(nav().backgroundBuildCount(), 1u);
    } else if (end == "navigation removed") {
      world->RemoveService<Navigation>();
      op->allowSceneActivation = true;
      RunUntilDone(*op);
      EXPECT_EQ(world->scenes().activeSceneName(), "Level");
    }
    world.reset();
  }
  world = std::make_unique<World>();
}

}  // namespace
}  // namespace lw
