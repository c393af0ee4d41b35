/*
 * Checks that the view and projection matrices, frustum culling and the choice of main camera
 * agree with what a player should see. Matrix tests multiply projection by view, push chosen world
 * points through Project and compare the resulting screen positions and depths with hand-derived
 * values. The culling test feeds the same kind of product to FrustumFromMatrix and tries spheres
 * around its edges. The main camera tests change tags, enabled state and lifetime in a World,
 * asking FindMainCamera again after each change.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace lw {
namespace {

// Normalised device coordinates of a world point, and whether it lies in front of the camera.
struct Projected {
  // Visible points lie between -1 and 1 on each axis, with +x right and +y up.
  glm::vec3 ndc;
  bool inFront;
};
// The divide by w gives perspective but drops the sign of w, so a point behind the camera can land
// on the same x and y as one ahead. The sign is therefore returned separately. Points in the
// camera's own plane have w = 0 and must not be passed.
Projected Project(const glm::mat4& viewProjection, const glm::vec3& p) {
  const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
  return {glm::vec3(clip) / clip.w, clip.w > 0.0f};
}

struct Pose {
  const char* name;
  glm::vec3 position;
  // Degrees. With zero angles the camera looks along +Z.
  glm::vec3 euler;
};

TEST(CameraMatrices, PointsAheadRightAndAboveLandWhereThePlayerSeesThem) {
  const std::vector<Pose> poses = {
      {"at the origin", {0, 0, 0}, {0, 0, 0}},  {"turned to +X", {2, 1, -3}, {0, 90, 0}},
      {"looking down", {0, 10, 0}, {90, 0, 0}}, {"tilted and turned", {-4, 2, 7}, {20, -135, 0}},
      {"rolled", {1, 1, 1}, {0, 30, 45}},
  };
  World world;
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    // No Camera component is needed, since ViewMatrix works from the Transform alone.
    SceneObject* o = world.CreateObject("Camera");
    o->transform().SetPosition(pose.position);
    o->transform().SetEulerAngles(pose.euler);
    const Transform& t = o->transform();
    const glm::mat4 vp = ProjectionMatrix(60.0f, 16.0f / 9.0f, 0.1f, 100.0f) * ViewMatrix(t);
    const glm::vec3 ahead = t.position() + t.forward() * 5.0f;

    const Projected centre = Project(vp, ahead);
    EXPECT_TRUE(centre.inFront);
    EXPECT_NEAR(centre.ndc.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.ndc.y, 0.0f, 1e-4f);

    const Projected right = Project(vp, ahead + t.right());
    // At depth 5 the half width is 5 * tan(30) * 16/9, about 5.13, so one unit right lands near
    // 0.19. The 0.1 bound checks direction and rough scale; a mirrored view would give a negative
    // value.
    EXPECT_GT(right.ndc.x, 0.1f);
    EXPECT_NEAR(right.ndc.y, 0.0f, 1e-4f);

    const Projected up = Project(vp, ahead + t.up());
    EXPECT_GT(up.ndc.y, 0.1f);
    EXPECT_NEAR(up.ndc.x, 0.0f, 1e-4f);

    // Nearer things get smaller depth, so the depth test keeps them.
    const Projected nearer = Project(vp, t.position() + t.forward() * 2.0f);
    EXPECT_LT(nearer.ndc.z, centre.ndc.z);

    // This point also projects to the screen centre, so only the sign of w tells it from the one
    // ahead.
    EXPECT_FALSE(Project(vp, t.position() - t.forward() * 5.0f).inFront);
  }
}

TEST(CameraMatrices, FieldOfViewIsVerticalDegreesAndAspectWidensX) {
  const float aspect = 2.0f;
  for (float fov : {20.0f, 60.0f, 90.0f}) {
    SCOPED_TRACE(fov);
    const glm::mat4 vp = ProjectionMatrix(fov, aspect, 0.1f, 100.0f) *
                         ViewMatrix(glm::vec3(0), glm::quat(1, 0, 0, 0));
    // For 60 degrees the half angle is 30, so at depth 10 the top edge is at 5.77 and, with aspect
    // 2, the side edge at 11.55.
    const float half = glm::radians(fov) / 2.0f;
    // A point at half the field of view above the axis sits on the top edge.
    EXPECT_NEAR(Project(vp, {0, 10.0f * std::tan(half), 10}).ndc.y, 1.0f, 1e-4f);
    // Sideways the edge is `aspect` times further out.
    EXPECT_NEAR(Project(vp, {aspect * 10.0f * std::tan(half), 0, 10}).ndc.x, 1.0f, 1e-4f);
  }
}

TEST(CameraMatrices, NearAndFarPlanesBoundTheDepthRange) {
  const glm::mat4 vp =
      ProjectionMatrix(60.0f, 1.0f, 0.5f, 50.0f) * ViewMatrix(glm::vec3(0), glm::quat(1, 0, 0, 0));
  // Depth runs from -1 at the near plane to 1 at the far plane, the OpenGL convention.
  EXPECT_NEAR(Project(vp, {0, 0, 0.5f}).ndc.z, -1.0f, 1e-4f);
  EXPECT_NEAR(Project(vp, {0, 0, 50.0f}).ndc.z, 1.0f, 1e-3f);
}

TEST(CameraMatrices, DegenerateSettingsStillGiveFiniteMatrices) {
  // Zero field of view, zero aspect and equal planes would each cause a division by zero in a
  // plain perspective formula. Only finiteness is required here, not particular values.
  for (auto [fov, aspect, n, f] : std::vector<std::array<float, 4>>{{0.0f, 1.0f, 0.1f, 10.0f},
                                                                    {60.0f, 0.0f, 0.1f, 10.0f},
                                                                    {60.0f, 1.0f, 0.0f, 0.0f},
                                                                    {200.0f, 1.0f, 5.0f, 1.0f}}) {
    const glm::mat4 p = ProjectionMatrix(fov, aspect, n, f);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r])) << fov << " " << aspect;
    }
  }
}

TEST(FrustumCulling, SpheresAreKeptWhenAnyPartIsInView) {
  // Camera at the origin looking down +Z, 60 degrees high, 16:9, from 0.1 m to 100 m.
  const Frustum f = FrustumFromMatrix(ProjectionMatrix(60.0f, 16.0f / 9.0f, 0.1f, 100.0f) *
                                      ViewMatrix(glm::vec3(0), glm::quat(1, 0, 0, 0)));
  struct Case {
    const char* name;
    glm::vec3 center;
    float radius;
    bool visible;
  };
  // About 10.26. The side plane is slanted, so a centre 2 units past the edge is about 1.4 from
  // it, still more than the radius of 1.
  const float edgeX = 10.0f * std::tan(glm::radians(30.0f)) * 16.0f / 9.0f;  // at z = 10
  const std::vector<Case> cases = {
      {"straight ahead", {0, 0, 10}, 0.5f, true},
      {"behind", {0, 0, -10}, 0.5f, false},
      {"behind but around the camera", {0, 0, -1}, 2.0f, true},
      {"beyond the far plane", {0, 0, 102}, 1.0f, false},
      {"straddling the far plane", {0, 0, 100.5f}, 1.0f, true},
      {"far to the right", {edgeX + 2.0f, 0, 10}, 1.0f, false},
      {"overlapping the right edge", {edgeX + 0.5f, 0, 10}, 1.0f, true},
      {"far to the left", {-edgeX - 2.0f, 0, 10}, 1.0f, false},
      {"above the top", {0, 10.0f, 10}, 1.0f, false},
      {"below the bottom edge, touching", {0, -6.0f, 10}, 1.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SphereInFrustum(f, c.center, c.radius), c.visible) << c.name;
  }
}

TEST(MainCamera, TheTaggedCameraWinsElseTheFirstEnabledOne) {
  World world;
  auto* first = world.CreateObject("First")->AddComponent<Camera>();
  auto* second = world.CreateObject("Second")->AddComponent<Camera>();
  EXPECT_EQ(FindMainCamera(world), first);

  second->gameObject().SetTag("MainCamera");
  EXPECT_EQ(FindMainCamera(world), second);

  // The tag counts only while its camera is enabled.
  second->SetEnabled(false);
  EXPECT_EQ(FindMainCamera(world), first);

  // An inactive object rules out its camera even though the component itself stays enabled.
  first->gameObject().SetActive(false);
  EXPECT_EQ(FindMainCamera(world), nullptr);
}

TEST(MainCamera, ADestroyedCameraLeavesAndAReEnabledOneTakesItsCreationPlace) {
  World world;
  auto* first = world.CreateObject("First")->AddComponent<Camera>();
  auto* second = world.CreateObject("Second")->AddComponent<Camera>();
  first->SetEnabled(false);
  EXPECT_EQ(FindMainCamera(world), second);
  first->SetEnabled(true);
  EXPECT_EQ(FindMainCamera(world), first) << "the first made, not the last switched on";
  world.Destroy(&first->gameObject());
  // The result is checked only after a Step has followed Destroy; DestroyImmediate below must take
  // effect without one.
  world.Step();
  EXPECT_EQ(FindMainCamera(world), second);
  world.DestroyImmediate(second);
  EXPECT_EQ(FindMainCamera(world), nullptr);
}

}  // namespace
}  // namespace lw
