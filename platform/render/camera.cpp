/*
 * Builds the matrices a camera is drawn with, turns a combined matrix into six culling planes, and
 * picks the camera to draw. The Camera methods hand their transform and fields to the free
 * functions, which keep no state. FrustumFromMatrix feeds SphereInFrustum, and its planes are in
 * whatever space the matrix maps from.
 */
#include "platform/render/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/render_lists.h"

namespace lw {

glm::mat4 Camera::viewMatrix() const {
  return ViewMatrix(transform());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  return ProjectionMatrix(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
  // The conjugate undoes the rotation only for a unit quaternion. The translation, rightmost, acts
  // first.
  const glm::mat4 worldToCamera =
      glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(glm::mat4(1.0f), -position);
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 ViewMatrix(const Transform& cameraTransform) {
  return ViewMatrix(cameraTransform.position(), cameraTransform.rotation());
}

glm::mat4 ProjectionMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  // Keep degenerate settings from a scene (or a scope at zero zoom) from producing NaNs.
  const float fov = glm::clamp(fovYDegrees, 0.01f, 179.0f);
  const float n = nearPlane > 1e-5f ? nearPlane : 1e-5f;
  // Keeps the depth range above zero, since the projection divides by it: near 0.1 with far 0.05
  // gives far 0.1001. A NaN fails the comparison and takes the fallback too.
  const float f = farPlane > n * 1.001f ? farPlane : n * 1.001f;
  const float a = aspect > 1e-6f && std::isfinite(aspect) ? aspect : 1.0f;
  return glm::perspective(glm::radians(fov), a, n, f);
}

Frustum FrustumFromMatrix(const glm::mat4& m) {
  // Rows of the matrix (glm stores columns): clip = m * p, inside when -w <= x, y, z <= w.
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f;
  // For example, -w <= x means w + x >= 0, which is r3 + r0.
  f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (glm::vec4& p : f.planes) {
    const float len = glm::length(glm::vec3(p));
    // Scaling all four components makes the plane test a true distance, comparable with a radius.
    if (len > 0.0f) p /= len;
  }
  return f;
}

bool SphereInFrustum(const Frustum& frustum, const glm::vec3& center, float radius) {
  for (const glm::vec4& p : frustum.planes) {
    // With radius 2, a centre 1.5 outside a plane passes and one 2.5 outside fails.
    if (glm::dot(glm::vec3(p), center) + p.w < -radius) return false;
  }
  return true;
}

Camera* FindMainCamera(const World& world) {
  Camera* first = nullptr;
  const auto* lists = world.FindService<RenderLists>();
  if (!lists) return nullptr;
  for (Camera* camera : lists->cameras.items()) {
    if (!camera->isActiveAndEnabled()) continue;
    if (camera->CompareTag("MainCamera")) return camera;
    if (!first) first = camera;
  }
  return first;
}

}  // namespace lw
