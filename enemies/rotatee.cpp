/*
 * Builds a one-axis turn, for example (0, 5, 0) for Y_axis at speed 5, and applies it in local
 * space.
 */
#include "enemies/rotatee.h"

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"

namespace lw {

void Rotatee::Update() {
  glm::vec3 turn(0.0f);
  switch (axis) {
    case Axis::X_axis:
      turn.x = speed;
      break;
    case Axis::Y_axis:
      turn.y = speed;
      break;
    case Axis::Z_axis:
      turn.z = speed;
      break;
  }
  transform().Rotate(turn, true);
}

}  // namespace lw
