/*
 * Tests PathFollower, which takes a list of corners and is then told each frame where the walker
 * stands. From that it answers which corner comes next, how far is left, and whether the walker
 * has arrived or is stuck. The fixture builds a floor with a wall and a nav mesh over them, and
 * its tests follow paths found on that mesh. The last test gives corners by hand and needs no
 * world.
 */
#include "app/autoplay/path_follower.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/colliders.h"

namespace lw::autoplay {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A 30 m floor with a wall across the middle and a gap at one end: the way from one side to
// the other bends round the wall's end.
class PathFollowerTest : public ::testing::Test {
 protected:
  // The floor's top lies at y = 0. The wall is centred on x = -3 and 24 m long, so it runs from
  // -15 to 9 and leaves a gap from 9 to the floor's edge at 15. Both boxes must stand before the
  // mesh is built.
  PathFollowerTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    Box("Floor", {0, -0.5f, 0}, {30, 1, 30});
    wall = Box("Wall", {-3, 1.5f, 0}, {24, 3, 0.6f});
    EXPECT_TRUE(nav.Build());
  }
  BoxCollider* Box(const char* name, const glm::vec3& at, const glm::vec3& size) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  // The numbers are half the wall's length and thickness, so they must change together with the
  // box made in the constructor.
  bool InsideWall(const glm::vec3& p) const {
    return std::abs(p.x + 3.0f) < 12.0f && std::abs(p.z) < 0.3f;
  }
  // Walks at `speed` straight for the follower's next corner each frame, as the bot's keys do.
  int Walk(PathFollower& follower, glm::vec3& at, float speed, int maxFrames) {
    int frames = 0;
    for (; frames < maxFrames && !follower.arrived(); ++frames) {
      follower.Advance(at, kFrame);
      // Advance may just have noticed the arrival, and then there is no next corner to head for.
      if (follower.arrived()) break;
      glm::vec3 to = follower.nextCorner() - at;
      to.y = 0.0f;
      const float length = glm::length(to);
      // The step is capped at the distance left, so the walker lands on a corner and does not
      // swing past it. The check before it avoids dividing by zero when the walker already stands
      // there.
      if (length > 1e-4f) at += to / length * std::min(length, speed * kFrame);
      EXPECT_FALSE(InsideWall(at)) << "walked into the wall at " << at.x << ", " << at.z;
    }
    return frames;
  }

  World world;
  // Built from `world`, so it must be declared after it.
  Navigation nav{world};
  BoxCollider* wall = nullptr;
};

TEST_F(PathFollowerTest, WalksRoundTheWallAndArrivesWithinItsRadius) {
  struct Case {
    const char* what;
    glm::vec3 from, to;
    float arriveRadius;
  };
  const Case cases[] = {
      {"across the wall", {-6, 0, -5}, {-6, 0, 5}, 0.8f},
      {"back again, a wide arrival", {-10, 0, 6}, {-4, 0, -6}, 2.0f},
      {"along one side, no bend", {-10, 0, -4}, {6, 0, -4}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NavPath path = nav.FindPath(c.from, c.to);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    PathFollower follower;
    follower.Follow(path.corners, c.arriveRadius);
    // Starting on the path's own first corner makes the distance left comparable with the path's
    // length.
    glm::vec3 at = path.corners.front();
    const float expected = path.Length();
    EXPECT_NEAR(follower.Remaining(at), expected, 0.3f);
    // Thirty seconds at 4 m/s is 120 m, far more than these paths need, so running out of frames
    // means that the follower failed.
    Walk(follower, at, 4.0f, 60 * 30);
    EXPECT_TRUE(follower.arrived());
    EXPECT_FALSE(follower.hasPath());
    EXPECT_LE(FlatDistance(at, path.corners.back()), c.arriveRadius + 1e-3f);
    EXPECT_FALSE(follower.stuck());
  }
}

TEST_F(PathFollowerTest, AWalkerHeldInPlaceIsStuckAfterTheWatchAndFreeOnceItMoves) {
  const NavPath path = nav.FindPath({-6, 0, -5}, {-6, 0, 5});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  PathFollower follower;
  follower.Follow(path.corners, 0.8f);
  glm::vec3 at = path.corners.front();
  const int watch = static_cast<int>(PathFollower::kStuckSeconds / kFrame);
  // Stops two frames short of the limit, so rounding in the summed frame times cannot tip it over.
  // The ten frames that follow go clearly past it.
  for (int i = 0; i < watch - 2; ++i) follower.Advance(at, kFrame);
  EXPECT_FALSE(follower.stuck()) << "not before the watch is up";
  for (int i = 0; i < 10; ++i) follower.Advance(at, kFrame);
  EXPECT_TRUE(follower.stuck());
  // Shuffling on the spot is no headway; a real step towards the corner is.
  at.x += 0.1f;
  follower.Advance(at, kFrame);
  EXPECT_TRUE(follower.stuck());
  const glm::vec3 corner = follower.nextCorner();
  at += (corner - at) * 0.5f;
  follower.Advance(at, kFrame);
  EXPECT_FALSE(follower.stuck());
}

TEST(PathFollower, NoCornersIsArrivedAndOneCornerIsTheGoal) {
  PathFollower follower;
  // An empty path leaves nothing to walk and so counts as arrived. After Clear there is no path
  // either, but arrived is false, so the two states can be told apart.
  follower.Follow({}, 1.0f);
  EXPECT_TRUE(follower.arrived());
  EXPECT_FALSE(follower.hasPath());
  follower.Follow({{3, 0, 0}}, 1.0f);
  EXPECT_FALSE(follower.arrived());
  follower.Advance({0, 0, 0}, kFrame);
  EXPECT_FALSE(follower.arrived());
  // The goal at 3 is half a metre away, inside the radius of 1. From the origin it was 3 m away.
  follower.Advance({2.5f, 0, 0}, kFrame);
  EXPECT_TRUE(follower.arrived());
  follower.Clear();
  EXPECT_FALSE(follower.arrived());
  EXPECT_FALSE(follower.hasPath());
}

}  // namespace
}  // namespace lw::autoplay
