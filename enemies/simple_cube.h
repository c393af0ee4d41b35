#pragma once

// Moves its object along its own x and z axes by the "Horizontal" and "Vertical" axes, at
// `moveSpeed` units a second at full input: read from the menu kit's input layer when there is
// one, else from the touch-input kit.
//
// Main thread only.

#include "platform/core/component.h"

namespace lw {

class SimpleCube : public Component {
 public:
  float moveSpeed = 5.0f;

  void Update() override;
};

}  // namespace lw
