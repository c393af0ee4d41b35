#pragma once

// The security machine's controls on screen, driven the same way by both mission managers
// (myGameManager and the helicopter mission's KestrinGameManager): the unlock button showing the
// registered machine's picture, the progress bar the held button fills, the machine's unlocking
// sound, and the third-person view's placement. Each manager keeps its own designer fields and
// operations and passes them in; only the steps live here.
//
// Main thread only.

#include "platform/core/ref.h"

namespace lw {

class Animator;
class Button;
class ObjectiveMachine;
class SceneObject;
class Slider;

namespace unlock_controls {

// The bar counts as full this far below its maximum.
constexpr float kFullMargin = 0.2f;

// Shows the unlock button with the machine's picture; the bar's maximum becomes its count.
void ShowFor(ObjectiveMachine& machine, const Ref<Button>& button, const Ref<Slider>& bar);
// Hides the unlock button and empties the bar (left shown or hidden as it is).
void Hide(const Ref<Button>& button, const Ref<Slider>& bar);
// Switches the machine's own AudioSource on or off; no machine, or none on it, does nothing.
void PlayUnlockingSound(const Ref<ObjectiveMachine>& machine, bool on);
// Shows or hides the bar and sets its value.
void SetBarStats(const Ref<Slider>& bar, bool shown, float value);
// One step of a held unlock: the bar shows and grows by `step` (a fixed step per call, not
// scaled by the frame's time). True once it is full: the caller ends the hold and unlocks, then
// calls HideAfterUnlock.
bool FillStep(Slider& bar, float step);
// After an unlock: the button goes, the bar hides and empties.
void HideAfterUnlock(const Ref<Button>& button, const Ref<Slider>& bar);

// The animator of the third-person model (on it or below it), or null.
Animator* ViewAnimator(const Ref<SceneObject>& model);
// Puts `object` at `where`'s position and rotation.
void PlaceAt(SceneObject& object, const SceneObject& where);

}  // namespace unlock_controls
}  // namespace lw
