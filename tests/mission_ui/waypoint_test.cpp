/*
 * Checks the arithmetic that turns a place in clip space into a marker position on the screen,
 * with no scene involved. PlaceWaypoint gives the position, whether the place is on screen and a
 * direction, which EdgeArrow turns into an arrow. The tests cover worked positions, degenerate
 * input and a clip vector made by real camera matrices.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "mission_ui/waypoint_marker.h"
#include "platform/render/camera.h"

namespace lw {
namespace {

// With the 40 margin, markers stay within x 40 to 1240 and y 40 to 680. Y grows upwards, so the
// top border is 680.
constexpr glm::vec2 kScreen{1280.0f, 720.0f};
constexpr float kMargin = 40.0f;

TEST(WaypointPlacement, OnScreenStaysAndOffScreenClampsToTheEdgeTowardsThePlace) {
  struct Case {
    const char* name;
    glm::vec4 clip;
    bool onScreen;
    glm::vec2 position;
    const char* arrow;  // off screen only
  };
  // On screen, x / w and y / w scale half the screen: {5, 5, 5, 10} gives 640 + 0.5 * 640 = 960
  // and 360 + 0.5 * 360 = 540. Clip x of 9.9 gives 1273.6, pulled in to 1240. Behind the camera w
  // is negative, and the side follows the sign of x itself, as -8 / -10 would point right. With no
  // sideways offset at all the marker goes to the bottom.
  const Case cases[] = {
      {"straight ahead", {0, 0, 5, 10}, true, {640, 360}, ""},
      {"on screen, up and right", {5, 5, 5, 10}, true, {960, 540}, ""},
      {"on screen inside the margin: pulled in, still on screen",
       {9.9f, 0, 5, 10},
       true,
       {1240, 360},
       ""},
      {"far right in front: on the right border, at the height of its line",
       {30, 6, 5, 10},
       false,
       {1240, 360 + 600 * (6.0f * 360) / (30 * 640)},
       ">"},
      {"far above: on the top border", {0, 50, 5, 10}, false, {640, 680}, "^"},
      {"behind, to the left: on the left border", {-8, 0, 5, -10}, false, {40, 360}, "<"},
      {"right behind: bottom centre", {0, 0, 5, -10}, false, {640, 40}, "v"},
      {"behind and up: the top, not the bottom", {0, 4, 5, -10}, false, {640, 680}, "^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WaypointPlacement p = PlaceWaypoint(c.clip, kScreen, kMargin);
    EXPECT_EQ(p.onScreen, c.onScreen);
    EXPECT_NEAR(p.position.x, c.position.x, 0.01f);
    EXPECT_NEAR(p.position.y, c.position.y, 0.01f);
    if (!c.onScreen) {
      EXPECT_STREQ(EdgeArrow(p.direction), c.arrow);
      EXPECT_NEAR(glm::length(p.direction), 1.0f, 1e-4f);
    }
  }
}

TEST(WaypointPlacement, AlwaysInsideTheMarginWhateverComesIn) {
  // Dividing these plainly would overflow to infinity (1e30 / 1e-30), give NaN (0 / 0) or carry
  // NaN and infinity through; the last is an ordinary off-screen place. Just the position is
  // checked, since a direction means little here.
  const glm::vec4 odd[] = {{1e30f, -1e30f, 0, 1e-30f},
                           {NAN, 0, 0, 1},
                           {0, 0, 0, 0},
                           {INFINITY, 1, 1, 1},
                           {-3, -2, 1, 0.5f}};
  for (const glm::vec4& clip : odd) {
    const WaypointPlacement p = PlaceWaypoint(clip, kScreen, kMargin);
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
    EXPECT_GE(p.position.x, kMargin - 0.01f);
    EXPECT_LE(p.position.x, kScreen.x - kMargin + 0.01f);
    EXPECT_GE(p.position.y, kMargin - 0.01f);
    EXPECT_LE(p.position.y, kScreen.y - kMargin + 0.01f);
  }
}

TEST(WaypointPlacement, ACameraTurnedAwaySeesThePlaceOnTheSideToTurnTo) {
  // A camera at the origin looking down +Z; a place to its right and slightly behind must put
  // the marker on the right edge, so the player turns right.
  const glm::mat4 view = ViewMatrix(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  const glm::mat4 projection = ProjectionMatrix(60.0f, kScreen.x / kScreen.y, 0.1f, 500.0f);
  // Two units behind the camera w is negative, so a plain divide would mirror the place to the
  // left edge.
  const glm::vec4 clip = projection * view * glm::vec4(10.0f, 0.0f, -2.0f, 1.0f);
  const WaypointPlacement p = PlaceWaypoint(clip, kScreen, kMargin);
  EXPECT_FALSE(p.onScreen);
  EXPECT_STREQ(EdgeArrow(p.direction), ">");
  EXPECT_NEAR(p.position.x, kScreen.x - kMargin, 0.01f);
}

}  // namespace
}  // namespace lw
