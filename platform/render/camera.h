#pragma once

#include <array>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace lw {

class Transform;
class World;

// A view into the scene. The main camera (tagged "MainCamera", else the first enabled one) is
// the one the renderer draws; the scope narrows `fieldOfView` while aiming.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // unless the RenderSettings draw a sky
  float depth = 0.0f;  // cameras draw in increasing depth; reserved until a second one draws

  // World to OpenGL eye space for this camera's object.
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix(float aspect) const;

  // Join and leave the renderer's list (RenderLists), which the main camera is picked from.
  void OnEnable() override;
  void OnDisable() override;
};

// Our axes are left-handed (+Z forward) while OpenGL's eye space looks down -Z, so the view
// matrix mirrors Z after undoing the camera's placement. Scale is ignored. The mirror turns
// front faces clockwise on screen; the renderer sets glFrontFace to match.
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);
glm::mat4 ViewMatrix(const Transform& cameraTransform);
// OpenGL clip space (depth -1 at the near plane, +1 at the far one); `fovYDegrees` vertical.
glm::mat4 ProjectionMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane);

// The six planes of a view-projection matrix, normals pointing inwards.
struct Frustum {
  std::array<glm::vec4, 6> planes;  // (normal, distance): dot(n, p) + d >= 0 inside
};
Frustum FrustumFromMatrix(const glm::mat4& viewProjection);
// False only when the sphere lies wholly outside one of the planes.
bool SphereInFrustum(const Frustum& frustum, const glm::vec3& center, float radius);

// The camera tagged "MainCamera" when it is active and enabled, else the first active and
// enabled camera in creation order; null when there is none.
Camera* FindMainCamera(const World& world);

}  // namespace lw
