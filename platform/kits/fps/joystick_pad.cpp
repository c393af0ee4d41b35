/*
 * Relays pointer presses, drags and releases to the OnScreenJoystick beside it, looking the stick
 * up on each event, so no pointer to it is kept that could go stale.
 */
#include "platform/kits/fps/joystick_pad.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/ui/ui_system.h"

namespace lw {

OnScreenJoystick* JoystickPad::Stick() {
  auto* stick = GetComponent<OnScreenJoystick>();
  check_.Require(stick != nullptr, *this, "JoystickPad's OnScreenJoystick",
                 "the pad moves nothing");
  return stick;
}

void JoystickPad::OnPointerDown(glm::vec2 position) {
  if (OnScreenJoystick* stick = Stick()) stick->Press(position);
}

void JoystickPad::OnDrag(glm::vec2 position) {
  if (OnScreenJoystick* stick = Stick()) stick->Drag(position);
}

void JoystickPad::OnPointerUp(glm::vec2 /*position*/) {
  if (OnScreenJoystick* stick = Stick()) stick->Release();
}

void JoystickPad::OnEnable() {
  world().GetService<UiSystem>();
}

void JoystickPad::OnDisable() {
  // Looked up directly and not through Stick(), so switching off a pad without a stick logs no
  // designer error.
  if (auto* stick = GetComponent<OnScreenJoystick>()) stick->Release();
}

}  // namespace lw
