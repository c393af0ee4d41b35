#pragma once

// The maths of turning the view with the mouse: where a point is as view angles, and how many
// pixels of mouse motion turn the view onto it. The game turns the body by the horizontal motion
// and tips the camera by the vertical one; these undo that, so the bot's aim is a player's.

#include <glm/glm.hpp>

#include "platform/input/look_settings.h"

namespace lw::autoplay {

// Heading and pitch in degrees, as the engine's Euler angles have them: yaw 0 looks along +Z,
// +90 along +X; pitch +90 looks straight down.
struct ViewAngles {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The angles of a direction (need not be unit length; a zero one gives zeros).
ViewAngles AnglesOf(const glm::vec3& direction);
// The angles that look from `eye` at `point`.
ViewAngles AnglesTowards(const glm::vec3& eye, const glm::vec3& point);
// `to - from` folded into -180..180.
float AngleBetween(float from, float to);

// How the player's view answers the mouse: the first-person kit's degrees per unit of "Mouse
// X"/"Mouse Y", the stored look settings and the scope's slow-down (`lookScale`).
struct LookResponse {
  float lookSensitivity = 2.0f;
  float lookScale = 1.0f;
  LookSettings settings;

  // Degrees of turn (yaw right, pitch up) that `pixels` of mouse motion (+Y up) give.
  glm::vec2 DegreesFor(glm::vec2 pixels) const;
};

// The mouse motion, in pixels (+Y up), that turns the view from `from` to `to` in one frame.
// Zero when the response cannot turn the view (a sensitivity of zero).
glm::vec2 MouseMotionForTurn(const ViewAngles& from, const ViewAngles& to,
                             const LookResponse& response);

}  // namespace lw::autoplay
