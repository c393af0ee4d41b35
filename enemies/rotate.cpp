/*
 * Accumulates the turn in angle without re-reading the transform, so rotations set elsewhere
 * meanwhile are overwritten.
 */
#include "enemies/rotate.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

void Rotate::Start() {
  angle = transform().eulerAngles();
}

void Rotate::Update() {
  angle.y += kDegreesPerSecond * world().clock().deltaTime();
  transform().SetEulerAngles(angle);
}

}  // namespace lw
