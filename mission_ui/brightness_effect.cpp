#include "mission_ui/brightness_effect.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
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
  // On the camera itself, or on the object above it (the player, whose view is a child).
  Camera* camera = GetComponent<Camera>();
  if (!camera) camera = GetComponentInChildren<Camera>(true);
  if (!camera) {
    Log::Error("BrightnessEffect on \"" + gameObject().name() +
               "\": no camera on the object or below it; the effect is off");
    SetEnabled(false);
    return;
  }
  pass_ = camera->GetComponent<BrightnessContrast>();
  if (!pass_) pass_ = camera->gameObject().AddComponent<BrightnessContrast>();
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
