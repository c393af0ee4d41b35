/*
 * Checks debug drawing in three stages: shapes become coloured world-space lines, segments are
 * projected to screen pixels, and a whole scene is collected into lines layer by layer. The shape
 * and projection tests use geometry worked out by hand; the last one builds a scene with a wall, a
 * trigger, a switched-off box and a guard, and tells the layers apart by line colour.
 */
#include "platform/debug/debug_lines.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/nav_mesh.h"
#include "platform/render/camera.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// A colour without lines has no entry, and at() would throw for it, so callers ask count() first.
std::map<DebugColour, int> CountByColour(const std::vector<DebugLine>& lines) {
  std::map<DebugColour, int> counts;
  for (const DebugLine& line : lines) ++counts[line.colour];
  return counts;
}

TEST(DebugShapes, ABoxHasTwelveEdgesThroughItsCorners) {
  std::vector<DebugLine> lines;
  const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  // The size is the full extent, not half of it: x runs from 10 - 1 to 10 + 1.
  AddBox(lines, placed, glm::vec3(0, 1, 0), glm::vec3(2, 2, 2), kSolidColour);
  ASSERT_EQ(lines.size(), 12u);
  // A length of 2 between two corners rules out diagonals, which would measure at least 2.83.
  for (const DebugLine& line : lines) {
    // Every edge is 2 m long and both ends are corners of the box from (9,0,-1) to (11,2,1).
    EXPECT_NEAR(glm::length(line.b - line.a), 2.0f, 1e-5f);
    for (const glm::vec3& p : {line.a, line.b}) {
      EXPECT_TRUE(std::abs(p.x - 9.0f) < 1e-5f || std::abs(p.x - 11.0f) < 1e-5f);
      EXPECT_TRUE(std::abs(p.y) < 1e-5f || std::abs(p.y - 2.0f) < 1e-5f);
      EXPECT_TRUE(std::abs(std::abs(p.z) - 1.0f) < 1e-5f);
    }
  }
}

TEST(DebugShapes, ASightConeOpensAroundWhereTheSoldierFaces) {
  std::vector<DebugLine> lines;
  // Facing +X (90 degrees of yaw), 90 degrees across, 10 m deep.
  const glm::quat facing = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  AddSightCone(lines, glm::vec3(0, 1.6f, 0), facing, 10.0f, 90.0f, kSightColour);
  ASSERT_GE(lines.size(), 3u);
  for (const DebugLine& line : lines) {
    for (const glm::vec3& p : {line.a, line.b}) {
      EXPECT_NEAR(p.y, 1.6f, 1e-5f) << "flat, at eye height";
      EXPECT_GE(p.x, -1e-4f) << "nothing behind the soldier";
      EXPECT_LE(glm::length(glm::vec2(p.x, p.z)), 10.0f + 1e-4f);
    }
  }
  // The two edges run at 45 degrees either side of +X.
  const glm::vec3 first = lines.front().b;
  // Relies on AddSightCone adding one side edge first and the other last, each with its far end in
  // b. Half of the 90 degrees lies on either side, so x is 10 * cos 45 = 7.07.
  const glm::vec3 last = lines.back().b;
  EXPECT_NEAR(first.x, last.x, 1e-4f);
  EXPECT_NEAR(first.z, -last.z, 1e-4f);
  EXPECT_NEAR(first.x, 10.0f * std::sqrt(0.5f), 1e-3f);
}

TEST(DebugShapes, SegmentsProjectToPixelsAndAreCutAtTheNearPlane) {
  // A camera at the origin looking along +Z, as our cameras do.
  const glm::mat4 view = ViewMatrix(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  const glm::mat4 projection = ProjectionMatrix(60.0f, 16.0f / 9.0f, 0.1f, 100.0f);
  const glm::mat4 vp = projection * view;
  const glm::vec2 screen(1280, 720);

  // Both ends lie on the view axis, so they land in the middle of the 1280 by 720 screen, at (640,
  // 360).
  const auto ahead = ProjectSegment(vp, screen, {0, 0, 5}, {0, 0, 10});
  ASSERT_TRUE(ahead);
  EXPECT_NEAR(ahead->first.x, 640.0f, 0.5f);
  EXPECT_NEAR(ahead->first.y, 360.0f, 0.5f);

  const auto up = ProjectSegment(vp, screen, {0, 1, 5}, {1, 0, 5});
  ASSERT_TRUE(up);
  EXPECT_LT(up->first.y, 360.0f) << "up is towards the top of the screen";
  EXPECT_GT(up->second.x, 640.0f) << "+X is to the right";

  EXPECT_FALSE(ProjectSegment(vp, screen, {0, 0, -5}, {1, 0, -2})) << "wholly behind";

  // From behind the camera to in front of it: the front end stays where it was.
  const auto across = ProjectSegment(vp, screen, {0.5f, 0, -5}, {0.5f, 0, 5});
  ASSERT_TRUE(across);
  const auto front = ProjectSegment(vp, screen, {0.5f, 0, 5}, {0.5f, 0, 6});
  EXPECT_NEAR(across->second.x, front->first.x, 0.5f);
  // Uncut, the segment would cross the camera's own plane, where the perspective divide is by
  // zero; cutting at the near plane keeps the first end finite.
  EXPECT_TRUE(std::isfinite(across->first.x) && std::isfinite(across->first.y));
}

using DebugWorld = test::FpsScene;

TEST_F(DebugWorld, EachLayerCollectsItsOwnShapesAndOnlyFromLiveObjects) {
  AddBox("Wall", {0, 1, 5}, {4, 2, 0.2f});
  BoxCollider* zone = AddBox("Zone", {5, 1, 0}, {2, 2, 2});
  zone->isTrigger = true;
  BoxCollider* hidden = AddBox("Hidden", {-5, 1, 0}, {1, 1, 1});
  hidden->gameObject().SetActive(false);
  test::Enemy guard = AddEnemy("Guard", {0, 0, 10}, 180.0f);
  world.Step(1.0f / 60.0f);
  ASSERT_TRUE(world.GetService<Navigation>().Build());

  DebugLayers all;
  // The other layers stay at their defaults, which the solid, trigger and sight counts below show
  // to be on.
  all.navMesh = true;
  const std::vector<DebugLine> lines = CollectDebugLines(world, all);
  // Floor and wall alone give 2 * 12 = 24 solid lines, so a count above 24 needs the guard's
  // shapes as well.
  const auto counts = CountByColour(lines);
  // Floor, wall and the guard's body and head; the switched-off box is not drawn.
  EXPECT_GT(counts.count(kSolidColour) ? counts.at(kSolidColour) : 0, 24);
  // The hidden box spans x from -5.5 to -4.5 and z from -0.5 to 0.5, inside the area where no
  // solid line may start.
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const DebugLine& l) {
    return l.colour == kSolidColour && l.a.x < -4.0f && l.a.x > -6.0f && std::abs(l.a.z) < 1.0f;
  }));
  EXPECT_EQ(counts.count(kTriggerColour) ? counts.at(kTriggerColour) : 0, 12);
  EXPECT_GT(counts.count(kCalmSightColour) ? counts.at(kCalmSightColour) : 0, 0);
  EXPECT_GT(counts.count(kNavColour) ? counts.at(kNavColour) : 0, 0) << "the mesh was baked";

  // The lines are collected again without a step in between, so the AI gets no update that could
  // change the flag.
  guard.ai->alerted = true;
  const auto alerted = CountByColour(CollectDebugLines(world, all));
  EXPECT_EQ(alerted.count(kCalmSightColour), 0u);
  EXPECT_GT(alerted.count(kSightColour) ? alerted.at(kSightColour) : 0, 0);

  DebugLayers none{false, false, false, false, false};
  EXPECT_TRUE(CollectDebugLines(world, none).empty());
}

}  // namespace
}  // namespace lw
