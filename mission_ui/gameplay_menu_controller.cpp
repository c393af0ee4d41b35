#include "mission_ui/gameplay_menu_controller.h"

#include "mission_ui/brightness_effect.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw::Lumo {

void GameplayMenuController::Start() {
  GetBrightness();
  GetContrast();
  GetSounds();
}

void GameplayMenuController::Restore(const Ref<Slider>& slider, const char* field,
                                     const char* key) {
  if (!check_.Require(slider, *this, field, "its stored value is not restored")) return;
  const PreferenceStore* prefs = world().FindService<PreferenceStore>();
  // Without notifying: the Set that follows applies it once, whether or not the value moved.
  slider->SetValueWithoutNotify(prefs ? prefs->GetFloat(key, 1.0f) : 1.0f);
}

void GameplayMenuController::Store(const char* key, float value) {
  if (auto* prefs = world().FindService<PreferenceStore>()) prefs->SetFloat(key, value);
}

void GameplayMenuController::GetBrightness() {
  Restore(BrightnessSlider, "Lumo::GameplayMenuController.BrightnessSlider", kBrightnessKey);
  SetBrightness();
}

void GameplayMenuController::GetContrast() {
  Restore(ContrastSlider, "Lumo::GameplayMenuController.ContrastSlider", kContrastKey);
  SetContrast();
}

void GameplayMenuController::GetSounds() {
  Restore(SoundSlider, "Lumo::GameplayMenuController.SoundSlider", kSoundsKey);
  SetSounds();
}

void GameplayMenuController::SetBrightness() {
  if (!check_.Require(BrightnessSlider, *this, "Lumo::GameplayMenuController.BrightnessSlider"))
    return;
  const float value = BrightnessSlider->value();
  if (check_.Require(_BrightnessEffect, *this, "Lumo::GameplayMenuController._BrightnessEffect",
                     "the picture does not change"))
    _BrightnessEffect->SetBrightness(value);
  Store(kBrightnessKey, value);
}

void GameplayMenuController::SetContrast() {
  if (!check_.Require(ContrastSlider, *this, "Lumo::GameplayMenuController.ContrastSlider")) return;
  const float value = ContrastSlider->value();
  if (check_.Require(_BrightnessEffect, *this, "Lumo::GameplayMenuController._BrightnessEffect",
                     "the picture does not change"))
    _BrightnessEffect->SetContrast(value);
  Store(kContrastKey, value);
}

void GameplayMenuController::SetSounds() {
  if (!check_.Require(SoundSlider, *this, "Lumo::GameplayMenuController.SoundSlider")) return;
  EasyAudioUtility* sounds = EasyAudioUtility::Current();
  if (!sounds || &sounds->world() != &world()) return;
  const float value = SoundSlider->value();
  sounds->SetAllVolumes(value);
  Store(kSoundsKey, value);
}

}  // namespace lw::Lumo
