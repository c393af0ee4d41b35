/*
 * Tracks whether the button is held and, while it is, passes itself to the manager each frame to
 * fill the bar.
 */
#include "mission/unlock_security_button.h"

#include "mission/my_game_manager.h"

namespace lw {

void UnlockSecurityButton::SetPressed() {
  isPressed = true;
  if (myGameManager* manager = myGameManager::Instance.get()) manager->PlayUnlockingSound(true);
}

void UnlockSecurityButton::SetIsPressed(bool val) {
  isPressed = val;
  // Only a release goes on to clear the latch; passing true just sets the flag and starts no
  // sound.
  if (val) return;
  if (myGameManager* manager = myGameManager::Instance.get()) manager->avein = false;
}

void UnlockSecurityButton::StartUnLocking() {
  myGameManager* manager = myGameManager::Instance.get();
  if (!check_.Require(manager != nullptr, *this, "myGameManager.Instance",
                      "the security bar does not fill")) {
    return;
  }
  manager->UpdateUnlockSecurityBar(*this);
}

void UnlockSecurityButton::Update() {
  if (isPressed) StartUnLocking();
}

void UnlockSecurityButton::OnDisable() {
  isPressed = false;
}

}  // namespace lw
