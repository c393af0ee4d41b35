#pragma once

// The display options' picture effect on a camera: every frame of that camera goes through the
// brightness and contrast pass with `_Brightness` and `_Contrast` (1 and 1 leave it unchanged).
// `shader` names the pass; a missing or unknown one switches the effect off at start (logged),
// and the values set on it are then kept but not drawn.
//
// The values reach the renderer through the engine's BrightnessContrast on the camera (this
// object's, else the first below it, as on the player), which this component adds when the camera
// has none and keeps in step each frame.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class BrightnessContrast;

class BrightnessEffect : public Component {
 public:
  static constexpr const char* kShaderName = "BrightnessContrast";

  // Designer data.
  std::string shader = kShaderName;
  float _Brightness = 1.0f;
  float _Contrast = 1.0f;

  void SetBrightness(float value) { _Brightness = value; }
  void SetContrast(float value) { _Contrast = value; }

  void Start() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Apply();

  Ref<BrightnessContrast> pass_;
};

}  // namespace lw
