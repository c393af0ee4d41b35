#pragma once

// Turns its object about the world's vertical axis at 100 degrees a second of game time, keeping
// the x and z angles it had on its first frame. A stopped clock stops it.
//
// Main thread only.

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace lw {

class Rotate : public Component {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  // The world Euler angles written back each frame; taken from the object on its first frame.
  glm::vec3 angle{0.0f};

  void Start() override;
  void Update() override;
};

}  // namespace lw
