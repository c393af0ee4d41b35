#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace lw {

// A touch stick: where the finger lands is the centre, and the offset from there over `radius`
// (kept inside the unit circle) is injected into the Input service as two axes. Letting go, or
// switching the stick off, puts both back to 0. The pointer wiring comes from the user interface.
class OnScreenJoystick : public Component {
 public:
  std::string axisX = "Horizontal";
  std::string axisY = "Vertical";
  float radius = 80.0f;  // pixels of drag for full deflection

  void Press(glm::vec2 screenPos);
  void Drag(glm::vec2 screenPos);
  void Release();

  bool pressed() const { return pressed_; }
  glm::vec2 value() const { return value_; }

  void OnDisable() override;

 private:
  void Send(glm::vec2 value);

  bool pressed_ = false;
  glm::vec2 centre_{0.0f};
  glm::vec2 value_{0.0f};
  // The axes last written, so renaming them while held still releases the right ones.
  std::string sentX_;
  std::string sentY_;
};

}  // namespace lw
