#include "app/autoplay/look_maths.h"

#include <cmath>

#include "platform/input/input.h"

namespace lw::autoplay {

ViewAngles AnglesOf(const glm::vec3& direction) {
  const float across = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (across < 1e-6f && std::abs(direction.y) < 1e-6f) return {};
  ViewAngles angles;
  angles.yaw = across < 1e-6f ? 0.0f : glm::degrees(std::atan2(direction.x, direction.z));
  angles.pitch = glm::degrees(std::atan2(-direction.y, across));
  return angles;
}

ViewAngles AnglesTowards(const glm::vec3& eye, const glm::vec3& point) {
  return AnglesOf(point - eye);
}

float AngleBetween(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

glm::vec2 LookResponse::DegreesFor(glm::vec2 pixels) const {
  return settings.Apply(pixels * Input::kMouseSensitivity * lookSensitivity, lookScale);
}

glm::vec2 MouseMotionForTurn(const ViewAngles& from, const ViewAngles& to,
                             const LookResponse& response) {
  // The turn is linear in the motion on each axis, so one unit pixel tells the gain.
  const glm::vec2 gain = response.DegreesFor({1.0f, 1.0f});
  // A mouse moved up looks up, and looking up lowers the pitch.
  const glm::vec2 wanted(AngleBetween(from.yaw, to.yaw), -(to.pitch - from.pitch));
  glm::vec2 pixels(0.0f);
  if (std::abs(gain.x) > 1e-6f) pixels.x = wanted.x / gain.x;
  if (std::abs(gain.y) > 1e-6f) pixels.y = wanted.y / gain.y;
  return pixels;
}

}  // namespace lw::autoplay
