#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace lw {

glm::vec2 Canvas::screenSize() const {
  return world().GetService<Input>().screenSize();
}

float Canvas::scaleFactor() const {
  const glm::vec2 screen = screenSize();
  const glm::vec2 ref = referenceResolution;
  if (!(ref.x > 0.0f) || !(ref.y > 0.0f) || !std::isfinite(ref.x) || !std::isfinite(ref.y)) {
    return 1.0f;
  }
  return std::min(screen.x / ref.x, screen.y / ref.y);
}

void Canvas::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
}

void Canvas::OnDisable() {
  if (auto* ui = world().FindService<UiSystem>()) ui->Unregister(*this);
}

}  // namespace lw
