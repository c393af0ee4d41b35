#include "mission_ui/brightness_effect.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/effects.h"

namespace lw {

void BrightnessEffect::Start() {
  if (shader != kShaderName) {
    Log::Error(
        "BrightnessEffect on \"" + gameObject().name() + "\": " +
        (shader.empty() ? std::string("no shader is set") : "unknown shader \"" + shader + "\"") +
        "; the effect is off");
    SetEnabled(false);
    return;
  }
  pass_ = GetComponent<BrightnessContrast>();
  if (!pass_) pass_ = gameObject().AddComponent<BrightnessContrast>();
  Apply();
}

void BrightnessEffect::LateUpdate() {
  Apply();
}

void BrightnessEffect::OnEnable() {
  if (pass_) pass_->SetEnabled(true);
}

void BrightnessEffect::OnDisable() {
  if (pass_) pass_->SetEnabled(false);
}

void BrightnessEffect::Apply() {
  if (!pass_) return;
  // Set every frame: the sliders may move it at any time, the pass reads it when drawing.
  pass_->brightness = _Brightness;
  pass_->contrast = _Contrast;
  pass_->SetEnabled(true);
}

}  // namespace lw
