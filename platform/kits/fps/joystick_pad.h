#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class OnScreenJoystick;

// The touch area of a movement stick: hands the user interface's pointer events to the
// OnScreenJoystick on the same object. Give the object an Image (the area the finger lands in)
// on a canvas. A drag that starts here moves the player and does not turn the view.
class JoystickPad : public Component, public PointerTarget {
 public:
  void OnPointerDown(glm::vec2 position) override;
  void OnDrag(glm::vec2 position) override;
  void OnPointerUp(glm::vec2 position) override;
  // The user interface must be running for the pad to hear the pointer, buttons or not.
  void OnEnable() override;
  // A pad switched off with the finger still down must not leave the player walking.
  void OnDisable() override;

 private:
  OnScreenJoystick* Stick();

  DesignerCheck check_;
};

}  // namespace lw
