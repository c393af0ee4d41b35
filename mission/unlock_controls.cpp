/*
 * Stateless steps that show, fill and hide a machine's unlock controls; missing references are
 * skipped, so the remaining controls still update.
 */
#include "mission/unlock_controls.h"

#include "mission/objective_machine.h"
#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"
#include "platform/media/audio.h"
#include "platform/ui/widgets.h"

namespace lw::unlock_controls {

void ShowFor(ObjectiveMachine& machine, const Ref<Button>& button, const Ref<Slider>& bar) {
  // Set before the button check, so the bar gets its range even when there is no button.
  if (bar) bar->SetMaxValue(static_cast<float>(machine.count));
  if (!button) return;
  Image* picture = button->GetComponent<Image>();
  // An Image on the button's own object wins; the target graphic is the fallback.
  if (!picture) picture = button->targetGraphic.get();
  if (picture) picture->sprite = machine.spr_Objective;
  button->gameObject().SetActive(true);
}

void Hide(const Ref<Button>& button, const Ref<Slider>& bar) {
  if (button) button->gameObject().SetActive(false);
  if (bar) bar->SetValue(0.0f);
}

void PlayUnlockingSound(const Ref<ObjectiveMachine>& machine, bool on) {
  if (!machine) return;
  if (auto* sound = machine->GetComponent<AudioSource>()) sound->SetEnabled(on);
}

void SetBarStats(const Ref<Slider>& bar, bool shown, float value) {
  if (!bar) return;
  bar->gameObject().SetActive(shown);
  bar->SetValue(value);
}

bool FillStep(Slider& bar, float step) {
  if (!bar.gameObject().activeSelf()) bar.gameObject().SetActive(true);
  // The value is read back from the slider for the test. With a maximum of 5 and steps of 0.5, 4.5
  // is below 4.8 and returns false; the next step reaches 5 and returns true.
  bar.SetValue(bar.value() + step);
  return bar.value() >= bar.maxValue() - kFullMargin;
}

void HideAfterUnlock(const Ref<Button>& button, const Ref<Slider>& bar) {
  if (button) button->gameObject().SetActive(false);
  SetBarStats(bar, false, 0.0f);
}

// An animator on the model itself is preferred over one below it.
Animator* ViewAnimator(const Ref<SceneObject>& model) {
  if (!model) return nullptr;
  if (auto* animator = model->GetComponent<Animator>()) return animator;
  return model->GetComponentInChildren<Animator>(true);
}

// Scale and parent are left as they are.
void PlaceAt(SceneObject& object, const SceneObject& where) {
  object.transform().SetPosition(where.transform().position());
  object.transform().SetRotation(where.transform().rotation());
}

}  // namespace lw::unlock_controls
