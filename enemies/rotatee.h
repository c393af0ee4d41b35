#pragma once

// Turns its object by `speed` degrees each frame about one of its own axes. The turn is per
// frame, not per second: the rate follows the frame rate, and a stopped clock does not stop it.
//
// Main thread only.

#include "platform/core/component.h"

namespace lw {

enum class Axis { X_axis = 0, Y_axis = 1, Z_axis = 2 };

class Rotatee : public Component {
 public:
  Axis axis = Axis::X_axis;
  float speed = 0.0f;  // degrees per frame

  void Update() override;
};

}  // namespace lw
