/*
 * Fits a shadow cascade to cameras in several places and attitudes and checks where world points
 * land in its map, then checks the shadow settings chosen for each graphics level. The cascade
 * tests turn a position and angles into a camera-to-world matrix, fit with one shared set of view
 * constants, and project points through the result. They judge the fit by pixels and depth, not by
 * matrix entries.
 */
#include "platform/render/shadows.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/camera.h"

namespace lw {
namespace {

constexpr float kFov = 60.0f;
constexpr float kAspect = 16.0f / 9.0f;
constexpr float kNear = 0.1f;
constexpr float kDistance = 40.0f;
constexpr int kMapSize = 1024;
// Points the way the light travels, downwards, so subtracting it from a point moves that point
// towards the sun.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(0.4f, -1.0f, 0.6f));

glm::mat4 CameraToWorld(glm::vec3 position, glm::vec3 eulerDegrees) {
  const glm::quat rotation(glm::radians(eulerDegrees));
  return glm::inverse(ViewMatrix(position, rotation));
}

ShadowCascade Fit(const glm::mat4& cameraToWorld) {
  return FitShadowCascade(cameraToWorld, kFov, kAspect, kNear, kDistance, kSunDirection, kMapSize);
}

// Where a world point lands in the shadow map, in pixels.
glm::vec3 MapPixel(const ShadowCascade& c, glm::vec3 world) {
  const glm::vec4 clip = c.viewProjection * glm::vec4(world, 1.0f);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  // Brings x and y from -1..1 to 0..1024, so the middle of the map is pixel 512; depth stays in
  // -1..1.
  return glm::vec3((glm::vec2(ndc) * 0.5f + 0.5f) * static_cast<float>(kMapSize), ndc.z);
}

TEST(ShadowCascadeTest, EveryCornerOfTheShadowedSliceOfTheViewIsInsideTheMap) {
  for (const glm::vec3 euler :
       {glm::vec3(0, 0, 0), glm::vec3(-30, 75, 0), glm::vec3(80, 200, 10)}) {
    SCOPED_TRACE(euler.y);
    const glm::mat4 toWorld = CameraToWorld({12, 3, -40}, euler);
    const ShadowCascade c = Fit(toWorld);
    const float tanHalf = std::tan(glm::radians(kFov) * 0.5f);
    for (const float z : {kNear, kDistance}) {
      for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
          // Half the view's height at this depth: 40 m away it is 40 * tan(30°), about 23.1 m, and
          // the aspect makes the half width about 41.1 m.
          const float h = z * tanHalf;
          const glm::vec3 corner =
              glm::vec3(toWorld * glm::vec4(sx * h * kAspect, sy * h, -z, 1.0f));
          const glm::vec3 p = MapPixel(c, corner);
          EXPECT_GE(p.x, 0.0f);
          EXPECT_LE(p.x, static_cast<float>(kMapSize));
          EXPECT_GE(p.y, 0.0f);
          EXPECT_LE(p.y, static_cast<float>(kMapSize));
          EXPECT_GT(p.z, -1.0f);
          EXPECT_LT(p.z, 1.0f);
        }
      }
    }
    // The square map spans the cascade's diameter, so one pixel covers that width divided by 1024.
    EXPECT_NEAR(c.texelSize, 2.0f * c.radius / kMapSize, 1e-6f);
  }
}

TEST(ShadowCascadeTest, CastersTowardsTheLightOutsideTheViewStillLandInTheMap) {
  const glm::mat4 toWorld = CameraToWorld({0, 2, 0}, {0, 0, 0});
  const ShadowCascade c = Fit(toWorld);
  // A point 40 m up the light's ray from the middle of the view, far above the camera.
  const glm::vec3 middle(0, 2, kDistance * 0.5f);
  // Going 40 m against the light raises the point by about 32 m, well outside the view itself.
  const glm::vec3 p = MapPixel(c, middle - kSunDirection * 40.0f);
  EXPECT_GT(p.z, -1.0f);
  // Nearer the light is nearer the map's eye.
  EXPECT_LT(p.z, MapPixel(c, middle).z);
}

TEST(ShadowCascadeTest, TurningKeepsTheSizeAndMovingShiftsByWholePixels) {
  const ShadowCascade a = Fit(CameraToWorld({5, 2, 5}, {0, 10, 0}));
  const ShadowCascade turned = Fit(CameraToWorld({5, 2, 5}, {-20, 130, 0}));
  // Only the angles differ between the two cameras, so the radius must not depend on where the
  // camera looks.
  EXPECT_FLOAT_EQ(a.radius, turned.radius);

  // A fixed point moves across the map by whole pixels as the camera drifts, so edges do not
  // crawl; without snapping the fraction would follow the 0.37 m drift.
  const glm::vec3 post(3.3f, 0.0f, 9.1f);
  const glm::vec3 before = MapPixel(a, post);
  for (const float drift : {0.013f, 0.37f, 2.9f}) {
    SCOPED_TRACE(drift);
    const ShadowCascade moved = Fit(CameraToWorld({5 + drift, 2, 5 - drift * 0.5f}, {0, 10, 0}));
    const glm::vec2 shift = glm::vec2(MapPixel(moved, post)) - glm::vec2(before);
    // The distance to the nearest whole number is what counts; 0.02 px leaves room for float
    // rounding.
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
  }
}

TEST(ShadowQualityTest, GraphicsLevelsTurnShadowsDownToNoneAtLow) {
  struct Case {
    int level;
    ShadowQuality quality;
    int mapSize;
    int taps;
  };
  // Levels -3 and 9 show that values outside 0..2 take the nearest end.
  for (const Case c : {Case{-3, ShadowQuality::Off, 0, 0}, Case{0, ShadowQuality::Off, 0, 0},
                       Case{1, ShadowQuality::Low, 1024, 1}, Case{2, ShadowQuality::High, 2048, 4},
                       Case{9, ShadowQuality::High, 2048, 4}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ShadowQualityForLevel(c.level), c.quality);
    const ShadowSettings s = ShadowSettingsFor(c.quality);
    EXPECT_EQ(s.mapSize, c.mapSize);
    EXPECT_EQ(s.taps, c.taps);
  }
}

}  // namespace
}  // namespace lw
