#include "platform/nav/nav_mesh.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "tests/nav/level.h"

namespace lw {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddWall;
using test::SegmentHitsBox;

const glm::vec3 kStart{0.0f, 0.0f, -5.0f};
const glm::vec3 kGoal{0.0f, 0.0f, 5.0f};

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    world.scenes().SetBuildList({"Main", "Other"});
    world.scenes().LoadSceneNow("Main");
  }
  Navigation& nav() { return world.GetService<Navigation>(); }

  LogCapture log;
  World world;
};

void ExpectAvoids(const NavPath& path, const BoxCollider& wall) {
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    EXPECT_FALSE(SegmentHitsBox(path.corners[i - 1], path.corners[i], wall))
        << "segment " << i - 1 << " passes through " << wall.gameObject().name();
  }
}

TEST_F(NavigationTest, PathGoesAroundAWall) {
  AddFloor(world);
  BoxCollider* wall = AddWall(world, "Wall", {0, 0, 0}, {12, 0, 0.5f});
  ASSERT_TRUE(nav().Build());

  const NavPath path = nav().FindPath(kStart, kGoal);
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(test::Flat(path.corners.front(), kStart), 0.0f, 0.05f);
  EXPECT_NEAR(test::Flat(path.corners.back(), kGoal), 0.0f, 0.05f);
  ExpectAvoids(path, *wall);
  // Around the end of a 12 m wall: at least the two legs out to |x| = 6.
  EXPECT_GT(path.Length(), 2.0f * std::hypot(6.0f, 5.0f) - 0.1f);
  for (const glm::vec3& c : path.corners) EXPECT_NEAR(c.y, 0.0f, 0.25f);
}

TEST_F(NavigationTest, WallPlacementFollowsItsWholeTransform) {
  AddFloor(world);
  // Turned a quarter, stretched by its parent and pushed out by its centre, the wall lands
  // across the way at z = 0, x in [-6, 6]. A build that drops any one of these puts it
  // somewhere the path then cuts through.
  SceneObject* parent = world.CreateObject("Turned");
  parent->transform().SetPosition({0.0f, 0.5f, 4.0f});
  parent->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  parent->transform().SetLocalScale({2.0f, 1.0f, 3.0f});
  SceneObject* wallObject = world.CreateObject("Wall", &parent->transform());
  auto* wall = wallObject->AddComponent<BoxCollider>();
  wall->center = {2.0f, 0.0f, 0.0f};
  wall->size = {0.5f, 3.0f, 4.0f};
  ASSERT_TRUE(test::PointInBox({5.5f, 0.0f, 0.0f}, *wall));
  ASSERT_FALSE(test::PointInBox({6.5f, 0.0f, 0.0f}, *wall));
  ASSERT_TRUE(nav().Build());

  const NavPath path = nav().FindPath(kStart, kGoal);
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  ExpectAvoids(path, *wall);
}

struct BlockerCase {
  const char* name;
  std::function<void(BoxCollider&)> setUp;
  bool blocks;
};

class Blockers : public NavigationTest, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(Blockers, OnlySolidBoxesAreGeometry) {
  AddFloor(world);
  BoxCollider* wall = AddWall(world, "Wall", {0, 0, 0}, {12, 0, 0.5f});
  GetParam().setUp(*wall);
  ASSERT_TRUE(nav().Build());

  const NavPath path = nav().FindPath(kStart, kGoal);
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  if (GetParam().blocks) {
    EXPECT_EQ(nav().sourceBoxCount(), 2u);
    EXPECT_GE(path.corners.size(), 3u);
    ExpectAvoids(path, *wall);
  } else {
    EXPECT_EQ(nav().sourceBoxCount(), 1u);
    EXPECT_EQ(path.corners.size(), 2u) << "a straight line when nothing is in the way";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, Blockers,
    ::testing::Values(BlockerCase{"Solid", [](BoxCollider&) {}, true},
                      BlockerCase{"Trigger", [](BoxCollider& b) { b.isTrigger = true; }, false},
                      BlockerCase{"Disabled", [](BoxCollider& b) { b.SetEnabled(false); }, false},
                      BlockerCase{"OnInactiveObject",
                                  [](BoxCollider& b) { b.gameObject().SetActive(false); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

struct LedgeCase {
  const char* name;
  float height;
  bool climbable;
};

class Ledges : public NavigationTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(Ledges, LowStepsAreWalkedOverAndHighOnesAround) {
  AddFloor(world);
  // A platform across the way, its top at `height`.
  const float h = GetParam().height;
  BoxCollider* platform = AddBox(world, "Platform", {0, h / 2, 0}, {12, h, 2});
  ASSERT_TRUE(nav().Build());

  const NavPath path = nav().FindPath(kStart, kGoal);
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  const auto onTop = nav().SamplePosition({0, h + 0.5f, 0}, 0.7f);
  if (GetParam().climbable) {
    ASSERT_TRUE(onTop.has_value());
    EXPECT_NEAR(onTop->y, h, 0.2f);
    EXPECT_LT(path.Length(), 10.5f) << "straight over";
  } else {
    EXPECT_GE(path.corners.size(), 3u);
    ExpectAvoids(path, *platform);
  }
}

INSTANTIATE_TEST_SUITE_P(Navigation, Ledges,
                         ::testing::Values(LedgeCase{"Kerb", 0.3f, true},
                                           LedgeCase{"Crate", 0.7f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavigationTest, GoalShutInAWallPenGivesPartialPathToItsEdge) {
  AddFloor(world);
  const glm::vec3 pen{8.0f, 0.0f, 8.0f};
  AddWall(world, "North", pen + glm::vec3(0, 0, 2.25f), {5, 0, 0.5f});
  AddWall(world, "South", pen + glm::vec3(0, 0, -2.25f), {5, 0, 0.5f});
  AddWall(world, "East", pen + glm::vec3(2.25f, 0, 0), {0.5f, 0, 5});
  AddWall(world, "West", pen + glm::vec3(-2.25f, 0, 0), {0.5f, 0, 5});
  ASSERT_TRUE(nav().Build());

  const NavPath path = nav().FindPath(kStart, pen);
  ASSERT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  const glm::vec3 end = path.corners.back();
  // Outside the pen, against its wall: not inside, and not somewhere far away.
  EXPECT_TRUE(std::abs(end.x - pen.x) > 2.5f || std::abs(end.z - pen.z) > 2.5f);
  EXPECT_LT(test::Flat(end, pen), 4.5f);
}

struct SampleCase {
  const char* name;
  glm::vec3 point;
  float maxDistance;
  // Mesh edges land on the voxel grid: compared within a cell across and two cells up.
  std::optional<glm::vec3> expected;
};

class Samples : public NavigationTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(Samples, SamplePositionFindsTheNearestMeshPoint) {
  AddFloor(world);
  AddWall(world, "Wall", {0, 0, 0}, {12, 0, 0.5f});
  ASSERT_TRUE(nav().Build());
  const SampleCase& c = GetParam();
  const auto found = nav().SamplePosition(c.point, c.maxDistance);
  ASSERT_EQ(found.has_value(), c.expected.has_value());
  if (!found) return;
  EXPECT_NEAR(found->x, c.expected->x, 0.2f);
  EXPECT_NEAR(found->y, c.expected->y, 0.2f);
  EXPECT_NEAR(found->z, c.expected->z, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, Samples,
    ::testing::Values(
        SampleCase{"AboveTheFloor", {3, 1.5f, 7}, 2.0f, glm::vec3(3, 0, 7)},
        SampleCase{"TooHighAbove", {3, 3.0f, 7}, 2.0f, std::nullopt},
        // The wall is 0.25 m either side of z = 0 and agents keep 0.4 m off it.
        SampleCase{"BesideTheWall", {2, 0, 0.3f}, 1.0f, glm::vec3(2, 0, 0.65f)},
        SampleCase{"OffTheEdgeOfTheWorld", {30, 0, 0}, 2.0f, std::nullopt},
        // Past the floor edge (about x = 19.6), up and out: inside the search box, not the sphere.
        SampleCase{"WithinTheBoxButNotTheSphere", {20.8f, 1.2f, 7}, 1.5f, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavigationTest, NoGeometryMeansInvalidPaths) {
  AddBox(world, "Sensor", {0, 0, 0}, {40, 1, 40})->isTrigger = true;
  EXPECT_FALSE(nav().Build());
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no solid box colliders"));
  const NavPath path = nav().FindPath(kStart, kGoal);
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
  EXPECT_FALSE(nav().SamplePosition(kStart, 5.0f));
}

// A box blown up past what one mesh tile holds, in any direction: refused with an error, no mesh,
// nothing read past the voxel grid (the cell count once wrapped round through int).
struct OversizeCase {
  const char* name;
  glm::vec3 scale;
};
class Oversize : public NavigationTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(Oversize, LevelTooLargeForOneTileIsRefused) {
  AddFloor(world);
  BoxCollider* huge = AddBox(world, "Huge", {0, 0, 0}, {1, 1, 1});
  huge->transform().SetLocalScale(GetParam().scale);
  EXPECT_FALSE(nav().Build());
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "too large for one mesh tile"));
  EXPECT_EQ(nav().FindPath(kStart, kGoal).status, NavPathStatus::Invalid);
}

INSTANTIATE_TEST_SUITE_P(Navigation, Oversize,
                         ::testing::Values(OversizeCase{"AllRound", glm::vec3(1e10f)},
                                           OversizeCase{"Wide", {1e10f, 1, 1}},
                                           OversizeCase{"Deep", {1, 1, 1e10f}},
                                           OversizeCase{"Tall", {1, 1e10f, 1}},
                                           OversizeCase{"JustPastTheCellLimit", {401, 1, 1}},
                                           OversizeCase{"NearFloatMax", glm::vec3(1e37f)}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavigationTest, PointsFarOffTheMeshGiveInvalidPaths) {
  AddFloor(world);
  ASSERT_TRUE(nav().Build());
  EXPECT_EQ(nav().FindPath({0, 20, 0}, kGoal).status, NavPathStatus::Invalid);
  EXPECT_EQ(nav().FindPath(kStart, {60, 0, 0}).status, NavPathStatus::Invalid);
}

TEST_F(NavigationTest, RebuildsForANewSceneButNotForAMovedWall) {
  AddFloor(world);
  BoxCollider* wall = AddWall(world, "Wall", {0, 0, 0}, {12, 0, 0.5f});
  nav().BuildIfNeeded();
  nav().BuildIfNeeded();
  EXPECT_EQ(nav().buildCount(), 1u);
  EXPECT_GE(nav().FindPath(kStart, kGoal).corners.size(), 3u);

  // Nothing watches colliders: the old wall still bends paths until someone builds again.
  wall->transform().SetPosition({0.0f, 0.5f, 15.0f});
  nav().BuildIfNeeded();
  EXPECT_EQ(nav().buildCount(), 1u);
  EXPECT_GE(nav().FindPath(kStart, kGoal).corners.size(), 3u);
  ASSERT_TRUE(nav().Build());
  EXPECT_EQ(nav().FindPath(kStart, kGoal).corners.size(), 2u);

  ASSERT_TRUE(world.scenes().LoadSceneNow("Other"));
  AddFloor(world);
  AddWall(world, "OtherWall", {0, 0, 0}, {12, 0, 0.5f});
  nav().BuildIfNeeded();
  EXPECT_EQ(nav().buildCount(), 3u);
  EXPECT_GE(nav().FindPath(kStart, kGoal).corners.size(), 3u);

  // The same scene again, possibly at the old scene's address: still a new level.
  ASSERT_TRUE(world.scenes().LoadSceneNow("Other"));
  AddFloor(world);
  world.Step();
  nav().BuildIfNeeded();
  EXPECT_EQ(nav().buildCount(), 4u);
  EXPECT_EQ(nav().FindPath(kStart, kGoal).corners.size(), 2u);
}

// Points standing on the mesh get a quick nearest-polygon lookup; it must answer exactly as
// Detour's full search, where polygons meet, where a kerb (within the climb) sits on the floor,
// on a slope, beside a crate too high to climb, and off the mesh.
TEST_F(NavigationTest, QuickLookupsAnswerAsTheFullSearch) {
  AddFloor(world);
  AddBox(world, "Kerb", {-4.0f, 0.15f, 0.0f}, {3.0f, 0.3f, 6.0f});
  AddBox(world, "Slab", {-4.0f, 0.35f, 0.0f}, {1.0f, 0.1f, 1.0f});  // on the kerb, 0.4 up
  AddBox(world, "Crate", {4.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f});
  BoxCollider* ramp = AddBox(world, "Ramp", {0.0f, 0.0f, 6.0f}, {3.0f, 0.2f, 6.0f});
  ramp->transform().SetEulerAngles({-8.0f, 0.0f, 0.0f});
  AddWall(world, "Wall", {0, 0, -6}, {12, 0, 0.5f});
  nav().SetVerifyLookups(true);
  ASSERT_TRUE(nav().Build());

  int onMesh = 0;
  for (float x = -9.0f; x <= 9.0f; x += 0.37f) {
    for (float z = -9.0f; z <= 11.0f; z += 0.41f) {
      const auto ground = nav().SamplePosition({x, 0.5f, z}, 2.0f);
      if (!ground) continue;
      ++onMesh;
      // On the mesh, a little above or below it, about the climb away, and well clear of it.
      for (const float dy : {0.0f, 0.05f, -0.05f, 0.39f, -0.39f, 0.41f, 0.8f, -1.5f}) {
        const glm::vec3 p = *ground + glm::vec3(0.0f, dy, 0.0f);
        nav().SamplePosition(p, 2.0f);
        nav().MoveAlongSurface(p, p + glm::vec3(0.6f, 0.0f, -0.45f));
      }
      nav().FindPath(*ground, kGoal);
    }
  }
  // Where polygons meet, several stand under the point: the first in Detour's order wins.
  const std::vector<glm::vec3> edges = nav().PolygonEdges();
  ASSERT_FALSE(edges.empty());
  for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
    for (const glm::vec3& p : {edges[i], (edges[i] + edges[i + 1]) * 0.5f}) {
      nav().SamplePosition(p, 2.0f);
      nav().MoveAlongSurface(p, p + glm::vec3(-0.3f, 0.0f, 0.5f));
    }
  }
  EXPECT_GT(onMesh, 500);
  EXPECT_EQ(nav().lookupMismatches(), 0u);
  EXPECT_FALSE(log.Contains(LogLevel::Error, "differs from the full search"));
}

}  // namespace
}  // namespace lw
