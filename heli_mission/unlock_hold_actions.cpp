#include "heli_mission/unlock_hold_actions.h"

#include "mission/unlock_security_button.h"
#include "platform/core/scene_object.h"

namespace lw {

void UnlockHoldActions::Update() {
  UnlockSecurityButton* held = button.get();
  if (!held || !held->isPressed) return;
  // A hidden button cannot be released: its hold ends with it.
  if (!held->gameObject().activeInHierarchy()) {
    held->isPressed = false;
    return;
  }
  whileHeld.Invoke();
}

}  // namespace lw
