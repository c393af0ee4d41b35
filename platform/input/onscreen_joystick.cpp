/*
 * Turns a press, drag and release into two injected axis values, which stay in the Input service
 * until the next send.
 */
#include "platform/input/onscreen_joystick.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {

void OnScreenJoystick::Press(glm::vec2 screenPos) {
  if (!isActiveAndEnabled()) return;
  pressed_ = true;
  centre_ = screenPos;
  Send(glm::vec2(0.0f));
}

void OnScreenJoystick::Drag(glm::vec2 screenPos) {
  if (!pressed_) return;
  const glm::vec2 offset = screenPos - centre_;
  // With radius 80, a 40 pixel drag gives 0.5; 160 pixels give 2, which is cut to length 1 below.
  glm::vec2 v = radius > 0.0f ? offset / radius : offset;
  const float length = glm::length(v);
  if (!std::isfinite(length)) return;
  // A zero radius still steers: any drag is full deflection.
  if (length > 1.0f || (radius <= 0.0f && length > 0.0f)) v /= length;
  Send(v);
}

void OnScreenJoystick::Release() {
  if (!pressed_) return;
  pressed_ = false;
  Send(glm::vec2(0.0f));
}

void OnScreenJoystick::OnDisable() {
  Release();
}

void OnScreenJoystick::Send(glm::vec2 v) {
  Input& input = world().GetService<Input>();
  // If an axis was renamed since the last send, the old one is zeroed first, or it would stay
  // deflected.
  if (!sentX_.empty() && sentX_ != axisX) input.InjectAxis(sentX_, 0.0f);
  if (!sentY_.empty() && sentY_ != axisY) input.InjectAxis(sentY_, 0.0f);
  value_ = v;
  input.InjectAxis(axisX, v.x);
  input.InjectAxis(axisY, v.y);
  sentX_ = axisX;
  sentY_ = axisY;
}

}  // namespace lw
