#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace lw {

enum class LightType { Directional, Point };

// A directional light shines along its object's forward axis; a point light from its position,
// fading to nothing at `range`. The renderer uses the first directional light and up to
// Renderer::kMaxPointLights point lights.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.0f;
  float range = 10.0f;  // point lights only

  // Join and leave the renderer's list (RenderLists).
  void OnEnable() override;
  void OnDisable() override;
};

// Scene-wide look: ambient light and exponential-squared fog. One per scene; the first active
// one counts.
class RenderSettings : public Component {
 public:
  Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace lw
