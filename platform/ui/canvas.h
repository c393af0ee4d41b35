#pragma once

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"

namespace lw {

class World;

// How large the player wants the UI, a world service: every canvas's scale factor is multiplied by
// it. Without the service canvases scale as their reference resolution says.
class UiScale {
 public:
  static constexpr float kMin = 0.75f;
  static constexpr float kMax = 1.5f;
  static constexpr float kDefault = 1.0f;
  static constexpr std::string_view kPreferenceKey = "uiScale";

  UiScale() = default;
  explicit UiScale(World& /*world*/) {}
  float value() const { return value_; }
  // Kept in kMin..kMax; a value that is no number is logged and the default used.
  void Set(float value);

 private:
  float value_ = kDefault;
};

// The root of a piece of screen UI. Its rect is the whole screen; everything below it is laid out
// in reference pixels and scaled so that layouts keep their proportions in any window.
// Shown and hidden with its object.
class Canvas : public Component {
 public:
  int sortingOrder = 0;  // higher draws on top and is hit first
  glm::vec2 referenceResolution{1280.0f, 720.0f};

  glm::vec2 screenSize() const;
  // min(screen.x / ref.x, screen.y / ref.y) (1 when the reference size is unusable), times the
  // player's UiScale.
  float scaleFactor() const;
  UiRect ScreenRect() const { return {{0.0f, 0.0f}, screenSize()}; }
  // Switched on and enabled: its widgets are drawn and get events.
  bool IsShown() const { return isActiveAndEnabled(); }

  // Join and leave the UI system's list of shown canvases.
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Inside a UiRectPass the screen and the scale are read once.
  struct Measured {
    std::uint64_t pass = 0;
    glm::vec2 screen{0.0f};
    float scale = 1.0f;
  };
  const Measured& Measure() const;
  glm::vec2 ReadScreenSize() const;
  float WorkOutScale(glm::vec2 screen) const;

  mutable Measured measured_;
};

}  // namespace lw
