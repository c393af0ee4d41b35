#pragma once

#include "platform/core/component.h"

namespace lw {

// Full-screen effects, put on the main camera; each is on while its component is enabled.
// The renderer applies them in this order: thermal, night vision, brightness and contrast.

// Green, grainy and brightened, as through an image intensifier.
class NightVisionEffect : public Component {
 public:
  float brightness = 1.6f;
  float noise = 0.08f;  // grain strength, 0 for none
};

// Everything drawn as heat: warm objects (MeshRenderer::warm, or tagged "Player" or "Enemy")
// glow white-yellow, the rest is dark blue.
class ThermalVisionEffect : public Component {};

// out = (in * brightness - 0.5) * contrast + 0.5; both 1 leaves the picture unchanged.
class BrightnessContrast : public Component {
 public:
  float brightness = 1.0f;
  float contrast = 1.0f;
};

}  // namespace lw
