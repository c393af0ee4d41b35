#include "platform/render/shadows.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace lw {

ShadowSettings ShadowSettingsFor(ShadowQuality quality) {
  switch (quality) {
    case ShadowQuality::Off:
      return {0, 0};
    case ShadowQuality::Low:
      return {1024, 1};
    case ShadowQuality::High:
      return {2048, 4};
  }
  return {0, 0};
}

ShadowQuality ShadowQualityForLevel(int graphicsLevel) {
  if (graphicsLevel <= 0) return ShadowQuality::Off;
  if (graphicsLevel == 1) return ShadowQuality::Low;
  return ShadowQuality::High;
}

ShadowCascade FitShadowCascade(const glm::mat4& cameraToWorld, float fovYDegrees, float aspect,
                               float nearPlane, float distance, const glm::vec3& lightDirection,
                               int mapSize, float extraDepth) {
  ShadowCascade out;
  const float n = std::max(nearPlane, 1e-3f);
  const float f = std::max(distance, n + 0.1f);
  const float tanHalf = std::tan(glm::radians(std::clamp(fovYDegrees, 0.01f, 179.0f)) * 0.5f);
  const float a = aspect > 1e-6f && std::isfinite(aspect) ? aspect : 1.0f;

  // The slice's corners in eye space, then their centre and the sphere around them.
  glm::vec3 corners[8];
  int i = 0;
  for (const float z : {n, f}) {
    const float h = z * tanHalf;
    const float w = h * a;
    for (const float sx : {-1.0f, 1.0f}) {
      for (const float sy : {-1.0f, 1.0f}) {
        corners[i++] = glm::vec3(cameraToWorld * glm::vec4(sx * w, sy * h, -z, 1.0f));
      }
    }
  }
  glm::vec3 centre(0.0f);
  for (const glm::vec3& c : corners) centre += c;
  centre /= 8.0f;
  float radius = 0.0f;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::distance(c, centre));
  // Rounded up so float noise in the corners does not change the map's scale frame to frame.
  radius = std::ceil(radius * 16.0f) / 16.0f;

  glm::vec3 dir = glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection)
                                                      : glm::vec3(0.0f, -1.0f, 0.0f);
  const glm::vec3 up =
      std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  // The light's axes about the world's origin; the centre is snapped in them.
  const glm::mat4 rotation = glm::lookAt(glm::vec3(0.0f), dir, up);
  const int size = std::max(mapSize, 1);
  const float texel = 2.0f * radius / static_cast<float>(size);
  glm::vec3 c = glm::vec3(rotation * glm::vec4(centre, 1.0f));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const float back = radius + std::max(extraDepth, 0.0f);
  // The eye sits `back` metres towards the light from the centre, looking along -Z.
  const glm::mat4 view =
      glm::translate(glm::mat4(1.0f), -glm::vec3(c.x, c.y, c.z + back)) * rotation;
  const glm::mat4 projection = glm::ortho(-radius, radius, -radius, radius, 0.0f, back + radius);
  out.viewProjection = projection * view;
  out.radius = radius;
  out.texelSize = texel;
  return out;
}

}  // namespace lw
