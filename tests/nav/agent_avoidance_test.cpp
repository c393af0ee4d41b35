// Soldiers walking towards each other, or past one standing in the way, go round instead of
// through; one alone walks the same line with or without avoidance.

#include "platform/nav/agent_avoidance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/nav/level.h"

namespace lw {
namespace {

constexpr float kAvoidanceFrame = 1.0f / 60.0f;

// Each test gets its own world with a floor. Agents have a radius of 0.4, so two bodies touch when
// their centres are 0.8 apart.
class AvoidanceTest : public ::testing::Test {
 protected:
  AvoidanceTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    test::AddFloor(world);
  }
  NavMeshAgent* AddAgent(const std::string& name, const glm::vec3& at, bool avoids = true) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    auto* agent = o->AddComponent<NavMeshAgent>();
    agent->radius = 0.4f;
    agent->speed = 2.0f;
    agent->obstacleAvoidance = avoids;
    return agent;
  }
  static float Apart(const NavMeshAgent& a, const NavMeshAgent& b) {
    const glm::vec3 pa = a.transform().position();
    const glm::vec3 pb = b.transform().position();
    // Measured on the ground plane; a difference in height does not count.
    return std::hypot(pa.x - pb.x, pa.z - pb.z);
  }
  // The closest the two come over `seconds` of walking.
  float ClosestOver(const NavMeshAgent& a, const NavMeshAgent& b, float seconds) {
    float closest = std::numeric_limits<float>::max();
    // Sampled once per frame, so 12 seconds means about 720 samples. The call advances the whole
    // world, so measuring two pairs one after the other would cover different stretches of time.
    for (int i = 0; i < static_cast<int>(seconds / kAvoidanceFrame); ++i) {
      world.Step(kAvoidanceFrame);
      closest = std::min(closest, Apart(a, b));
    }
    return closest;
  }

  World world;
};

TEST_F(AvoidanceTest, TwoWalkingHeadOnPassEachOther) {
  struct Case {
    const char* name;
    bool avoid;
  };
  for (const Case c : {Case{"avoiding", true}, Case{"not avoiding", false}}) {
    SCOPED_TRACE(c.name);
    NavMeshAgent* north = AddAgent("North", {0, 0, 8}, c.avoid);
    // The two lines are just 0.05 apart, so without avoidance the agents pass almost centre to
    // centre, well under the 0.2 limit below.
    NavMeshAgent* south = AddAgent("South", {0.05f, 0, -8}, c.avoid);
    world.Step(kAvoidanceFrame);
    ASSERT_TRUE(north->SetDestination({0, 0, -8}));
    ASSERT_TRUE(south->SetDestination({0.05f, 0, 8}));
    // The straight walk is 16 units at speed 2, or 8 seconds; the rest is room for the detour.
    const float closest = ClosestOver(*north, *south, 12.0f);
    if (c.avoid) {
      // Slightly under the 0.8 at which the bodies touch, so a brief overlap of up to 0.1 is
      // accepted.
      EXPECT_GE(closest, 0.7f) << "two bodies of 0.4 m never overlap much";
      // And both still got where they were going.
      EXPECT_LT(std::abs(north->transform().position().z + 8.0f), 0.5f);
      EXPECT_LT(std::abs(south->transform().position().z - 8.0f), 0.5f);
    } else {
      EXPECT_LT(closest, 0.2f) << "without it they walk through each other";
    }
    // Removed at once, so the next case's pair has nobody else to avoid.
    world.DestroyImmediate(&north->gameObject());
    world.DestroyImmediate(&south->gameObject());
  }
}

TEST_F(AvoidanceTest, OneStandingInTheWayIsWalkedRound) {
  NavMeshAgent* sentry = AddAgent("Sentry", {0, 0, 0});
  NavMeshAgent* walker = AddAgent("Walker", {0, 0, -6});
  world.Step(kAvoidanceFrame);
  ASSERT_TRUE(walker->SetDestination({0, 0, 6}));
  EXPECT_GE(ClosestOver(*sentry, *walker, 10.0f), 0.7f);
  EXPECT_LT(std::abs(walker->transform().position().z - 6.0f), 0.5f);
  // Compared exactly: the sentry has avoidance on too, but with no destination it must not be
  // nudged aside at all.
  EXPECT_EQ(sentry->transform().position(), glm::vec3(0, 0, 0)) << "standing still stays put";
}

// Neighbours are found by where they stand: a crowd made earlier but out of reach takes none of
// the places, and sentries on either side of grid lines along the route are each walked round.
TEST_F(AvoidanceTest, EverySentryAlongTheRouteIsWalkedRoundBesideAFarCrowd) {
  for (int i = 0; i < 24; ++i) {
    // Steps of 0.2618 radians, about 15 degrees, spread the 24 agents round a full circle of
    // radius 15. The nearest stands 3 units behind the walker's start.
    const float angle = static_cast<float>(i) * 0.2618f;
    AddAgent("Far" + std::to_string(i), {15.0f * std::cos(angle), 0, 15.0f * std::sin(angle)});
  }
  // The sideways offsets are at most 0.1, so every post blocks the straight line along x = 0.
  const glm::vec3 posts[] = {{0.1f, 0, -8.1f}, {-0.1f, 0, -3.9f}, {0.05f, 0, 0.1f}, {0, 0, 4.2f}};
  std::vector<NavMeshAgent*> sentries;
  for (const glm::vec3& at : posts) sentries.push_back(AddAgent("Sentry", at));
  NavMeshAgent* walker = AddAgent("Walker", {0, 0, -12});
  world.Step(kAvoidanceFrame);
  ASSERT_TRUE(walker->SetDestination({0, 0, 9}));
  float closest = std::numeric_limits<float>::max();
  // Steps the world here instead of through ClosestOver, because each frame has to be measured
  // against all four sentries. The 21 units take 10.5 seconds at speed 2, which leaves time for
  // four detours.
  for (int i = 0; i < static_cast<int>(16.0f / kAvoidanceFrame); ++i) {
    world.Step(kAvoidanceFrame);
    for (const NavMeshAgent* sentry : sentries)
      closest = std::min(closest, Apart(*sentry, *walker));
  }
  EXPECT_GE(closest, 0.7f);
  EXPECT_LT(std::abs(walker->transform().position().z - 9.0f), 0.5f);
}

TEST_F(AvoidanceTest, OneAloneWalksTheSameLineEitherWay) {
  NavMeshAgent* plain = AddAgent("Plain", {-10, 0, -6}, false);
  // Starts 20 units to the side, too far for the two to affect each other, which is why 20 is
  // added to x in the comparison.
  NavMeshAgent* avoiding = AddAgent("Avoiding", {10, 0, -6}, true);
  world.Step(kAvoidanceFrame);
  ASSERT_TRUE(plain->SetDestination({-10, 0, 6}));
  ASSERT_TRUE(avoiding->SetDestination({10, 0, 6}));
  // 300 frames are 5 seconds, or about 10 of the 12 units, so the lines are compared while both
  // are still walking. ASSERT stops at the first frame where they part.
  for (int i = 0; i < 300; ++i) {
    world.Step(kAvoidanceFrame);
    const glm::vec3 a = plain->transform().position();
    const glm::vec3 b = avoiding->transform().position();
    ASSERT_NEAR(a.z, b.z, 1e-4f) << "frame " << i;
    ASSERT_NEAR(a.x + 20.0f, b.x, 1e-4f) << "frame " << i;
  }
}

}  // namespace
}  // namespace lw
