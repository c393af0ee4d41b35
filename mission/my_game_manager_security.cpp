#include "mission/my_game_manager.h"

#include "mission/objective_machine.h"
#include "mission/unlock_controls.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {

using unlock_controls::PlaceAt;
using unlock_controls::ViewAnimator;

void myGameManager::RegisterThisMachine(ObjectiveMachine& machine) {
  currentMachine = Ref<ObjectiveMachine>(&machine);
  unlock_controls::ShowFor(machine, btn_UnlockSecurity, sldr_ObjectiveBar);
}

// Leaving a machine also ends an unlock that was cut short (the player walked out while the view
// was switched), so the player is not left in the third-person view, and it clears the blocked
// latch so the next machine checks its prerequisite afresh.
void myGameManager::UnRegisterThisMachine(ObjectiveMachine& /*machine*/) {
  currentMachine.reset();
  avein = false;
  unlock_controls::Hide(btn_UnlockSecurity, sldr_ObjectiveBar);
  if (isSecurityMachineInit) {
    isSecurityMachineInit = false;
    EnableFirstPerson();
    if (sldr_ObjectiveBar) sldr_ObjectiveBar->gameObject().SetActive(false);
  }
}

void myGameManager::PlayUnlockingSound(bool val) {
  unlock_controls::PlayUnlockingSound(currentMachine, val);
}

void myGameManager::SetSecurityBarStats(bool status, float value) {
  unlock_controls::SetBarStats(sldr_ObjectiveBar, status, value);
}

void myGameManager::UpdateUnlockSecurityBar(UnlockSecurityButton& button) {
  // A held button with no machine registered does nothing; it is hidden then anyway.
  ObjectiveMachine* machine = currentMachine.get();
  if (!machine) return;

  if (machine->isObjectivesToComplete) {
    if (avein) return;
    const int needed = machine->completedObjectIndex;
    const bool valid = needed >= 1 && needed <= static_cast<int>(objectives.size());
    if (machine->check_.Require(valid, *machine, "ObjectiveMachine.completedObjectIndex",
                                "its prerequisite is not checked") &&
        !GetStatusOfObjective(needed)) {
      avein = true;
      return;
    }
  } else if (avein) {
    return;
  }

  if (!sldr_ObjectiveBar) return;
  if (!isSecurityMachineInit) {
    EnableSecondaryCamAndPlayer();
    isSecurityMachineInit = true;
  }
  if (unlock_controls::FillStep(*sldr_ObjectiveBar, increasingOffset)) {
    button.isPressed = false;
    isSecurityMachineInit = false;
    UnLockTheSecurity();
    unlock_controls::HideAfterUnlock(btn_UnlockSecurity, sldr_ObjectiveBar);
  }
}

void myGameManager::EnableSecondaryCamAndPlayer() {
  ObjectiveMachine* machine = currentMachine.get();
  if (!machine) return;
  SetFPSPlayer(false);
  unlockViewMachine_ = Ref<ObjectiveMachine>(machine);
  if (machine->isKeypadDoor) {
    if (machine->check_.Require(machine->ThirdPrsnKeyPadModel, *machine,
                                "ObjectiveMachine.ThirdPrsnKeyPadModel",
                                "no keypad close-up is shown")) {
      machine->ThirdPrsnKeyPadModel->SetActive(true);
    }
    return;
  }
  if (thirdPersonModel) {
    if (machine->thirdPersonPos) {
      PlaceAt(*thirdPersonModel, *machine->thirdPersonPos);
    }
    thirdPersonModel->SetActive(true);
    if (Animator* animator = ViewAnimator(thirdPersonModel)) {
      animator->SetFloat("State", machine->animOffset);
    }
  }
  if (thirdPersonCam) {
    if (machine->cameraPos) {
      PlaceAt(*thirdPersonCam, *machine->cameraPos);
    }
    thirdPersonCam->SetActive(true);
  }
}

void myGameManager::UnLockTheSecurity() {
  ObjectiveMachine* machine = currentMachine.get();
  if (!machine) return;
  if (!machine->isKeypadDoor) {
    if (Animator* animator = ViewAnimator(thirdPersonModel)) animator->SetFloat("State", 0.0f);
  }
  machine->UnlockedSecurity();
}

// Restores the view of the machine whose unlock switched it, which may no longer be the
// registered one: a door finishes after the player may have walked away from it.
void myGameManager::EnableFirstPerson() {
  ObjectiveMachine* machine = unlockViewMachine_ ? unlockViewMachine_.get() : currentMachine.get();
  unlockViewMachine_.reset();
  if (machine && machine->isKeypadDoor) {
    if (machine->ThirdPrsnKeyPadModel) machine->ThirdPrsnKeyPadModel->SetActive(false);
  } else {
    if (thirdPersonModel) thirdPersonModel->SetActive(false);
    if (thirdPersonCam) thirdPersonCam->SetActive(false);
  }
  SetFPSPlayer(true);
}

void myGameManager::SetFPSPlayer(bool val) {
  for (const Ref<SceneObject>& part : mainFPS) {
    if (part) part->SetActive(val);
  }
  if (!val) return;
  // Draw the gun in hand again: hiding the player put it away.
  WeaponManager* weapons = nullptr;
  if (player) weapons = player->gameObject().GetComponentInChildren<WeaponManager>(true);
  if (!weapons) weapons = playerWeapon.get();
  if (!check_.Require(weapons != nullptr, *this, "myGameManager.player",
                      "the gun in hand is not drawn again")) {
    return;
  }
  const int number = weapons->currentWeaponNumber();
  if (number > 0 && weapons->isActiveAndEnabled()) weapons->SelectWeaponNumber(number);
}

}  // namespace lw
