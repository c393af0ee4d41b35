#pragma once

#include <glm/glm.hpp>

namespace lw {

// How the first directional light's shadows are drawn; the graphics quality picks one.
enum class ShadowQuality { Off, Low, High };

struct ShadowSettings {
  int mapSize = 0;  // pixels each way of the shadow map; 0 draws no shadows
  int taps = 0;     // filtered lookups per pixel, each a 2 x 2 comparison by the driver
};
ShadowSettings ShadowSettingsFor(ShadowQuality quality);
// The graphics options' levels (0 Low, 1 Medium, 2 High): Low has no shadows, so it costs least.
ShadowQuality ShadowQualityForLevel(int graphicsLevel);

// The light's view of the part of the camera's view where shadows are drawn.
struct ShadowCascade {
  glm::mat4 viewProjection{1.0f};  // world to the light's clip space
  float radius = 0.0f;             // metres: half the side of the square the map covers
  float texelSize = 0.0f;          // metres one shadow-map pixel covers
};

// Fits one cascade around the camera's view from its near plane out to `distance` metres: a
// square facing along `lightDirection` (where the light shines to), as wide as the sphere around
// that slice of the view so it keeps its size as the camera turns, and moved only in whole
// shadow-map pixels so shadow edges do not crawl as the camera moves. `extraDepth` metres towards
// the light take in casters outside the view (a tower behind the camera).
// `cameraToWorld` is the inverse of the camera's view matrix (eye space looks down -Z).
ShadowCascade FitShadowCascade(const glm::mat4& cameraToWorld, float fovYDegrees, float aspect,
                               float nearPlane, float distance, const glm::vec3& lightDirection,
                               int mapSize, float extraDepth = 60.0f);

}  // namespace lw
