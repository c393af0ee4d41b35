#pragma once

// The display and sound options: three sliders for brightness, contrast and the volume of every
// named sound. Moving a slider applies its value and stores it; a screen with these sliders
// restores and applies the stored values on its first frame (1 when none is stored).
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class BrightnessEffect;
class Slider;

namespace Lumo {

class GameplayMenuController : public Component {
 public:
  static constexpr const char* kBrightnessKey = "_BrightnessValue";
  static constexpr const char* kContrastKey = "_ContrastValue";
  static constexpr const char* kSoundsKey = "_SoundsValue";

  // Designer data.
  Ref<BrightnessEffect> _BrightnessEffect;
  Ref<Slider> BrightnessSlider;
  Ref<Slider> ContrastSlider;
  Ref<Slider> SoundSlider;

  // Each puts its slider at the stored value, then applies it.
  void GetBrightness();
  void GetContrast();
  void GetSounds();
  // The sliders' value-changed actions: apply the slider's value and store it. Without the
  // named-sound player SetSounds does nothing, not even store.
  void SetBrightness();
  void SetContrast();
  void SetSounds();

  void Awake() override { check_.RequireFields(*this); }
  void Start() override;

 private:
  void Restore(const Ref<Slider>& slider, const char* key);
  void Store(const char* key, float value);

  DesignerCheck check_;
};

}  // namespace Lumo
}  // namespace lw
