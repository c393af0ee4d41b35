#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/media/texture.h"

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
  // Directional lights only: shadows from every MeshRenderer with castShadows, when the graphics
  // quality draws them.
  bool shadows = true;

  // Join and leave the renderer's list (RenderLists).
  void OnEnable() override;
  void OnDisable() override;
};

// Scene-wide look: ambient light, exponential-squared fog, the sky, and how far shadows reach.
// One per scene; the first active one counts.
class RenderSettings : public Component {
 public:
  Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
  // With `sky` on, cameras show the sky where nothing is drawn instead of their background
  // colour. The sky by elevation: `skyTexture` when set (its top row straight up, its middle row
  // the horizon, its bottom row straight down), else a blend from the horizon colour to the zenith
  // colour. With fog on, the sky fades into the fog colour towards the horizon.
  bool sky = false;
  TexturePtr skyTexture;
  Color skyZenithColor{0.22f, 0.42f, 0.72f, 1.0f};
  Color skyHorizonColor{0.72f, 0.80f, 0.86f, 1.0f};
  float shadowDistance = 40.0f;  // metres from the camera that shadows reach; they fade out there
  float shadowStrength = 0.85f;  // share of the directional light a shadow takes away, 0..1

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace lw
