/*
 * Works out how many screen pixels a reference pixel takes, from the window size, the reference
 * resolution and the player's UiScale. Inside a UiRectPass both getters go through Measure, which
 * reads once per pass; outside one they work the values out anew.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace lw {

void UiScale::Set(float value) {
  if (!std::isfinite(value)) {
    Log::Warning("The UI scale must be a number from 0.75 to 1.5; the UI is drawn at 1");
    value_ = kDefault;
    return;
  }
  value_ = std::clamp(value, kMin, kMax);
}

glm::vec2 Canvas::ReadScreenSize() const {
  return world().GetService<Input>().screenSize();
}

float Canvas::WorkOutScale(glm::vec2 screen) const {
  const glm::vec2 ref = referenceResolution;
  const UiScale* player = world().FindService<UiScale>();
  const float wanted = player ? player->value() : 1.0f;
  // Negated comparisons also catch NaN, and a zero size would divide by zero below.
  if (!(ref.x > 0.0f) || !(ref.y > 0.0f) || !std::isfinite(ref.x) || !std::isfinite(ref.y)) {
    return wanted;
  }
  // The tighter axis decides, so the whole reference area fits: 1920x720 over 1280x720 gives
  // min(1.5, 1) = 1.
  return std::min(screen.x / ref.x, screen.y / ref.y) * wanted;
}

const Canvas::Measured& Canvas::Measure() const {
  const std::uint64_t pass = UiRectPass::current();
  if (measured_.pass != pass) {
    measured_.pass = pass;
    measured_.screen = ReadScreenSize();
    measured_.scale = WorkOutScale(measured_.screen);
  }
  return measured_;
}

glm::vec2 Canvas::screenSize() const {
  // Measure must not run here: its initial pass is also 0, so it would return the unset zero size.
  if (UiRectPass::current() == 0) return ReadScreenSize();
  return Measure().screen;
}

float Canvas::scaleFactor() const {
  if (UiRectPass::current() == 0) return WorkOutScale(ReadScreenSize());
  return Measure().scale;
}

void Canvas::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
}

void Canvas::OnDisable() {
  if (auto* ui = world().FindService<UiSystem>()) ui->Unregister(*this);
}

}  // namespace lw
