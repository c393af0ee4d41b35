/*
 * Carries three settings between the preference store and their sliders and passes them on to the
 * picture effect and the sound player. Each Get method goes through Restore and then its Set
 * counterpart, which reads the value back from the slider, so loading and moving a slider share
 * one path. A setting whose slider is unset is neither applied nor stored.
 */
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

void GameplayMenuController::Restore(const Ref<Slider>& slider, const char* key) {
  if (!slider) return;
  const PreferenceStore* prefs = world().FindService<PreferenceStore>();
  // Without notifying: the Set that follows applies it once, whether or not the value moved.
  slider->SetValueWithoutNotify(prefs ? prefs->GetFloat(key, 1.0f) : 1.0f);
}

void GameplayMenuController::Store(const char* key, float value) {
  if (auto* prefs = world().FindService<PreferenceStore>()) prefs->SetFloat(key, value);
}

void GameplayMenuController::GetBrightness() {
  Restore(BrightnessSlider, kBrightnessKey);
  SetBrightness();
}

void GameplayMenuController::GetContrast() {
  Restore(ContrastSlider, kContrastKey);
  SetContrast();
}

void GameplayMenuController::GetSounds() {
  Restore(SoundSlider, kSoundsKey);
  SetSounds();
}

void GameplayMenuController::SetBrightness() {
  if (!BrightnessSlider) return;
  const float value = BrightnessSlider->value();
  // The effect may be unset; the value is stored all the same, so the choice is kept for the next
  // start.
  if (_BrightnessEffect) _BrightnessEffect->SetBrightness(value);
  Store(kBrightnessKey, value);
}

void GameplayMenuController::SetContrast() {
  if (!ContrastSlider) return;
  const float value = ContrastSlider->value();
  if (_BrightnessEffect) _BrightnessEffect->SetContrast(value);
  Store(kContrastKey, value);
}

void GameplayMenuController::SetSounds() {
  if (!SoundSlider) return;
  EasyAudioUtility* sounds = EasyAudioUtility::Current();
  // The current player can belong to another world, whose volumes this screen must not change.
  // Returning before Store also keeps a volume that was never applied out of the preferences.
  if (!sounds || &sounds->world() != &world()) return;
  const float value = SoundSlider->value();
  sounds->SetAllVolumes(value);
  Store(kSoundsKey, value);
}

}  // namespace lw::Lumo
