/*
 * Walks a navigation agent through a small level one frame at a time and checks where it goes, how
 * fast, and when its path ends. The fixture lays a floor with a wall between start and goal; a
 * test adds an agent, gives it a destination, then steps the world and reads position, velocity
 * and path state. The fixture never builds the mesh itself, so SetDestination has to find or make
 * one. Boxes placed before that first call count towards the mesh, while later ones need an
 * explicit Build.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/nav/registration.h"
#include "tests/nav/level.h"

namespace lw {
namespace {

using test::AddFloor;
using test::AddWall;
using test::Flat;
using test::PointInBox;

// Feet positions, 10 m apart with the wall square between them. The shortest way round a wall end
// at |x| = 6 is 2 * hypot(6, 5), about 15.6 m.
const glm::vec3 kAgentStart{0.0f, 0.0f, -5.0f};
const glm::vec3 kAgentGoal{0.0f, 0.0f, 5.0f};
// Turns frame counts into seconds and speeds into distance per frame, so it has to match the time
// one world.Step() advances.
constexpr float kFrame = 1.0f / 60.0f;

// `walls` must list every box the agent may not enter, since the per-frame checks look nowhere
// else. A test that adds a wall pushes it there too.
class AgentTest : public ::testing::Test {
 protected:
  AgentTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    // Kept out of `walls`: the feet rest on its top face, so a small dip would read as standing
    // inside a wall.
    AddFloor(world);
    // Spans x -6 to 6, z -0.25 to 0.25 and y -1 to 2.
    walls.push_back(AddWall(world, "Wall", {0, 0, 0}, {12, 0, 0.5f}));
  }

  // `at` is the object's position, not its feet; a caller that sets baseOffset has to add it to
  // the height as well.
  NavMeshAgent* AddAgent(const glm::vec3& at) {
    SceneObject* guard = world.CreateObject("Guard");
    guard->transform().SetPosition(at);
    return guard->AddComponent<NavMeshAgent>();
  }

  // Uses the current baseOffset: with 0.9, an object at y = 0.9 has its feet at y = 0.
  glm::vec3 FeetOf(const NavMeshAgent& agent) const {
    return agent.transform().position() - glm::vec3(0.0f, agent.baseOffset, 0.0f);
  }

  // Steps until the agent has no path or `seconds` of frames have run; every frame checks that
  // the agent stands in no wall. Returns the seconds taken, or a negative number on time-out.
  float WalkOut(NavMeshAgent& agent, float seconds) {
    const int frames = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      world.Step();
      for (const BoxCollider* wall : walls) {
        // Raised 5 cm, well within the wall's height range. Only this one point is tested, not the
        // agent's width.
        const glm::vec3 probe = FeetOf(agent) + glm::vec3(0.0f, 0.05f, 0.0f);
        EXPECT_FALSE(PointInBox(probe, *wall)) << "inside " << wall->gameObject().name();
      }
      // Tested after the step, so the result is at least one frame and above zero. A path can also
      // end short of the goal, which is why callers check the position themselves.
      if (!agent.hasPath()) return static_cast<float>(i + 1) * kFrame;
    }
    return -1.0f;
  }

  World world;
  std::vector<BoxCollider*> walls;
};

struct ArrivalCase {
  const char* name;
  float stoppingDistance;
  bool autoBraking;
  float baseOffset;
};

class Arrival : public AgentTest, public ::testing::WithParamInterface<ArrivalCase> {};

// Steps by hand instead of using WalkOut, because it compares each frame with the one before.
TEST_P(Arrival, WalksAroundTheWallAndStopsAtTheGoal) {
  const ArrivalCase& c = GetParam();
  NavMeshAgent* agent = AddAgent(kAgentStart + glm::vec3(0.0f, c.baseOffset, 0.0f));
  agent->stoppingDistance = c.stoppingDistance;
  agent->autoBraking = c.autoBraking;
  agent->baseOffset = c.baseOffset;
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
  ASSERT_TRUE(agent->hasPath());
  // Read before any step, so it is the full path length that the time limit further down is based
  // on.
  const float length = agent->remainingDistance();
  EXPECT_GT(length, 15.0f) << "the way round the wall, not through it";

  // Every frame: no wall, closer along the path, never faster than allowed.
  float previous = length;
  bool moved = false;
  float lastSpeed = 0.0f;  // on the last frame it was still moving
  float taken = -1.0f;
  for (int i = 0; i < 20 * 60 && taken < 0.0f; ++i) {
    const glm::vec3 before = FeetOf(*agent);
    world.Step();
    for (const BoxCollider* wall : walls) {
      EXPECT_FALSE(PointInBox(FeetOf(*agent) + glm::vec3(0, 0.05f, 0), *wall));
    }
    // The millimetre of slack absorbs float rounding; a real detour or step backwards would exceed
    // it.
    EXPECT_LE(agent->remainingDistance(), previous + 1e-3f);
    EXPECT_LE(Flat(before, FeetOf(*agent)), agent->speed * kFrame + 1e-3f);
    previous = agent->remainingDistance();
    // Velocity is zero once the agent stands, so only moving frames are recorded and lastSpeed
    // keeps the speed just before the stop.
    if (glm::length(agent->velocity()) > 0.0f) {
      moved = true;
      lastSpeed = glm::length(agent->velocity());
    }
    if (!agent->hasPath()) taken = static_cast<float>(i + 1) * kFrame;
  }
  ASSERT_GT(taken, 0.0f) << "never arrived";
  EXPECT_TRUE(moved);
  if (c.autoBraking) {
    EXPECT_LT(lastSpeed, 1.0f) << "eases in";
  } else {
    EXPECT_GT(lastSpeed, 0.9f * agent->speed) << "full speed to the end";
  }
  // Cruise time plus getting up to speed and braking.
  EXPECT_LT(taken, (length - c.stoppingDistance) / agent->speed + 1.5f);

  const float left = Flat(FeetOf(*agent), kAgentGoal);
  EXPECT_LE(left, c.stoppingDistance + 0.05f);
  // An agent moving in whole frames may end up to one frame's travel inside the stopping distance.
  // At a stopping distance of 0 the bound is negative and cannot fail, so only the 1 m and 2 m
  // cases test it.
  EXPECT_GE(left, c.stoppingDistance - agent->speed * kFrame - 0.05f) << "stopped short of it";
  // The last stretch to the goal is straight, so distance along the path equals flat distance. It
  // also shows the value stays readable after the path has ended.
  EXPECT_NEAR(agent->remainingDistance(), left, 0.05f);
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
  EXPECT_NEAR(agent->transform().position().y, c.baseOffset, 0.25f) << "feet on the floor";

  const glm::vec3 rest = agent->transform().position();
  for (int i = 0; i < 30; ++i) world.Step();
  EXPECT_EQ(agent->transform().position(), rest);
}

INSTANTIATE_TEST_SUITE_P(NavMeshAgent, Arrival,
                         ::testing::Values(ArrivalCase{"Braking", 0.0f, true, 0.0f},
                                           ArrivalCase{"NoBraking", 0.0f, false, 0.0f},
                                           ArrivalCase{"StoppingDistance", 2.0f, true, 0.0f},
                                           ArrivalCase{"NoBrakingShort", 1.0f, false, 0.0f},
                                           ArrivalCase{"BaseOffset", 0.0f, true, 0.9f}),
                         [](const auto& p) { return std::string(p.param.name); });

// `resume` must undo `pause` exactly, and neither may set a destination: the test relies on the
// original path surviving.
struct PauseCase {
  const char* name;
  std::function<void(NavMeshAgent&)> pause;
  std::function<void(NavMeshAgent&)> resume;
};

class Pause : public AgentTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(Pause, StandsStillThenCarriesOn) {
  NavMeshAgent* agent = AddAgent(kAgentStart);
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  // One second in, the agent is under way but far from done; the speed check below keeps the pause
  // from passing on an agent that never moved.
  for (int i = 0; i < 60; ++i) world.Step();
  ASSERT_GT(glm::length(agent->velocity()), 1.0f);

  GetParam().pause(*agent);
  // The pause gets one frame to take effect before the resting position is recorded.
  world.Step();
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
  const glm::vec3 stopped = agent->transform().position();
  for (int i = 0; i < 90; ++i) world.Step();
  EXPECT_EQ(agent->transform().position(), stopped);
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));

  // No new SetDestination here, so arriving proves the path was kept through the pause.
  GetParam().resume(*agent);
  EXPECT_GT(WalkOut(*agent, 15.0f), 0.0f) << "never arrived";
  EXPECT_LT(Flat(FeetOf(*agent), kAgentGoal), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    NavMeshAgent, Pause,
    ::testing::Values(PauseCase{"ComponentDisabled", [](NavMeshAgent& a) { a.SetEnabled(false); },
                                [](NavMeshAgent& a) { a.SetEnabled(true); }},
                      PauseCase{"ObjectSwitchedOff",
                                [](NavMeshAgent& a) { a.gameObject().SetActive(false); },
                                [](NavMeshAgent& a) { a.gameObject().SetActive(true); }},
                      PauseCase{"IsStopped", [](NavMeshAgent& a) { a.isStopped = true; },
                                [](NavMeshAgent& a) { a.isStopped = false; }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AgentTest, UnreachableGoalIsNotReachedThroughWalls) {
  // The four walls overlap at the corners and leave no gap; their inner faces are 2 m from this
  // centre.
  const glm::vec3 pen{8.0f, 0.0f, 8.0f};
  walls.push_back(AddWall(world, "North", pen + glm::vec3(0, 0, 2.25f), {5, 0, 0.5f}));
  walls.push_back(AddWall(world, "South", pen + glm::vec3(0, 0, -2.25f), {5, 0, 0.5f}));
  walls.push_back(AddWall(world, "East", pen + glm::vec3(2.25f, 0, 0), {0.5f, 0, 5}));
  walls.push_back(AddWall(world, "West", pen + glm::vec3(-2.25f, 0, 0), {0.5f, 0, 5}));
  NavMeshAgent* agent = AddAgent(kAgentStart);

  // A partial path or none at all are both accepted, but the return value has to agree with the
  // status.
  const bool accepted = agent->SetDestination(pen);
  EXPECT_EQ(accepted, agent->pathStatus() == NavPathStatus::Partial);
  EXPECT_NE(agent->pathStatus(), NavPathStatus::Complete);
  // The result is ignored because there may be no path to walk; the wall checks inside still run
  // each frame.
  WalkOut(*agent, 20.0f);
  const glm::vec3 feet = FeetOf(*agent);
  // Inside the pen both offsets are below 2 m, so one larger offset is enough to be out.
  EXPECT_TRUE(std::abs(feet.x - pen.x) > 2.0f || std::abs(feet.z - pen.z) > 2.0f)
      << "got into the pen at " << feet.x << ", " << feet.z;
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
}

TEST_F(AgentTest, FeetFollowTheMeshOverAKerb) {
  // Across the whole way, low enough to step up on.
  test::AddBox(world, "Kerb", {0.0f, 0.15f, -2.5f}, {30.0f, 0.3f, 1.0f});
  NavMeshAgent* agent = AddAgent(kAgentStart);
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  float highest = 0.0f;
  for (int i = 0; i < 15 * 60 && agent->hasPath(); ++i) {
    world.Step();
    // Takes the object's height as the feet height, which holds while baseOffset is about zero.
    highest = std::max(highest, agent->transform().position().y);
  }
  EXPECT_FALSE(agent->hasPath());
  // Accepts 0.15 to 0.45, so an agent passing through the kerb at floor level fails.
  EXPECT_NEAR(highest, 0.3f, 0.15f) << "up onto the kerb";
  EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.15f) << "and down again";
}

// Agents find their polygon afresh each step: warped, or walking on a mesh baked again under
// them (a kerb laid across their way), their lookups stay those of the full search.
TEST_F(AgentTest, WarpedOrOnARebakedMeshTheAgentStillWalksTheMesh) {
  Navigation& nav = world.GetService<Navigation>();
  // Switched on before the first path request so that the lookups made from there on are compared
  // with the full search.
  nav.SetVerifyLookups(true);
  NavMeshAgent* agent = AddAgent(kAgentStart);
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  for (int i = 0; i < 45; ++i) world.Step();

  // Lies at z = 2 to 3, beyond the wall and still ahead of the agent. Colliders are not watched,
  // hence the explicit Build.
  test::AddBox(world, "Kerb", {0.0f, 0.15f, 2.5f}, {30.0f, 0.3f, 1.0f});
  ASSERT_TRUE(nav.Build());
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  EXPECT_GT(WalkOut(*agent, 15.0f), 0.0f) << "never arrived on the new mesh";
  EXPECT_LT(Flat(FeetOf(*agent), kAgentGoal), 0.05f);

  // The straight line to the next goal crosses the wall at the origin, so the agent must again
  // find a way round.
  ASSERT_TRUE(agent->Warp({8.0f, 0.3f, -8.0f}));
  ASSERT_TRUE(agent->SetDestination({-8.0f, 0.0f, 8.0f}));
  EXPECT_GT(WalkOut(*agent, 15.0f), 0.0f) << "never arrived after the warp";
  EXPECT_LT(Flat(FeetOf(*agent), {-8.0f, 0.0f, 8.0f}), 0.05f);
  EXPECT_EQ(nav.lookupMismatches(), 0u);
}

TEST_F(AgentTest, TurnsTowardsWhereItWalksAtItsAngularSpeed) {
  NavMeshAgent* agent = AddAgent({5.0f, 0.0f, -5.0f});  // clear of the wall; faces +Z
  ASSERT_TRUE(agent->SetDestination({5.0f, 0.0f, -15.0f}));
  world.Step();
  const glm::vec3 f = agent->transform().forward();
  // The z part of forward is the cosine of the angle from +Z. Rounding can push it just past 1,
  // where acos gives NaN, hence the clamp.
  const float turned = glm::degrees(std::acos(std::clamp(f.z, -1.0f, 1.0f)));
  EXPECT_GT(turned, 0.5f);
  // angularSpeed is in degrees per second: 120 would allow 2 degrees in this frame.
  EXPECT_LE(turned, agent->angularSpeed * kFrame + 0.01f);

  for (int i = 0; i < 120; ++i) world.Step();
  // Within about 8 degrees of -Z, after a half turn.
  EXPECT_LT(agent->transform().forward().z, -0.99f) << "faces the way it goes";
  EXPECT_NEAR(agent->transform().up().y, 1.0f, 1e-4f) << "stays upright";
}

TEST_F(AgentTest, WithoutAMeshThereIsNoPath) {
  // Triggers are not mesh geometry. This includes the floor, which `walls` does not hold, and must
  // come before SetDestination.
  for (BoxCollider* box : world.FindAll<BoxCollider>()) box->isTrigger = true;
  NavMeshAgent* agent = AddAgent(kAgentStart);
  EXPECT_FALSE(agent->SetDestination(kAgentGoal));
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Invalid);
  EXPECT_FALSE(agent->hasPath());
  for (int i = 0; i < 30; ++i) world.Step();
  EXPECT_EQ(agent->transform().position(), kAgentStart);
}

TEST_F(AgentTest, RegistryReadsStateAndResetsThePath) {
  ComponentRegistry registry;
  // The type has to be registered before it can be added by name below.
  RegisterNavigation(registry);
  SceneObject* guard = world.CreateObject("Guard");
  guard->transform().SetPosition(kAgentStart);
  auto* agent = static_cast<NavMeshAgent*>(registry.AddComponent(*guard, "NavMeshAgent"));
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(agent->SetDestination(kAgentGoal));
  world.Step();

  EXPECT_EQ(registry.GetField(*agent, "pathStatus"), Json("PathComplete"));
  EXPECT_EQ(registry.GetField(*agent, "hasPath"), Json(true));
  EXPECT_EQ(registry.GetField(*agent, "pathPending"), Json(false));
  // A loose bound: one frame has already been walked off a path of more than 15 m.
  EXPECT_GT(registry.GetField(*agent, "remainingDistance")->get<float>(), 10.0f);
  ASSERT_TRUE(registry.Call(*agent, "ResetPath", nullptr));
  EXPECT_EQ(registry.GetField(*agent, "hasPath"), Json(false));
  const glm::vec3 stood = agent->transform().position();
  world.Step();
  EXPECT_EQ(agent->transform().position(), stood);
}

}  // namespace
}  // namespace lw
