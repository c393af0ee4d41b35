#include "mission/my_game_manager.h"

#include "mission/objective_machine.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/media/audio.h"

namespace lw {

namespace {

Animator* AnimatorOf(const Ref<SceneObject>& object) {
  if (!object) return nullptr;
  if (auto* a = object->GetComponent<Animator>()) return a;
  return object->GetComponentInChildren<Animator>(true);
}

void PlaceAt(SceneObject& object, SceneObject& where) {
  object.transform().SetPosition(where.transform().position());
  object.transform().SetRotation(where.transform().rotation());
}

}  // namespace

void myGameManager::RegisterThisMachine(ObjectiveMachine& machine) {
  currentMachine = Ref<ObjectiveMachine>(&machine);
  if (sldr_ObjectiveBar) {
    sldr_ObjectiveBar->SetMaxValue(static_cast<float>(machine.count));
  }
  if (!btn_UnlockSecurity) return;
  Image* picture = btn_UnlockSecurity->GetComponent<Image>();
  if (!picture) picture = btn_UnlockSecurity->targetGraphic.get();
  if (picture) picture->sprite = machine.spr_Objective;
  btn_UnlockSecurity->gameObject().SetActive(true);
}

// Leaving a machine also ends an unlock that was cut short (the player walked out while the view
// was switched), so the player is not left in the third-person view, and it clears the blocked
// latch so the next machine checks its prerequisite afresh.
void myGameManager::UnRegisterThisMachine(ObjectiveMachine& /*machine*/) {
  currentMachine.reset();
  avein = false;
  if (btn_UnlockSecurity) btn_UnlockSecurity->gameObject().SetActive(false);
  if (isSecurityMachineInit) {
    isSecurityMachineInit = false;
    EnableFirstPerson();
    if (sldr_ObjectiveBar) sldr_ObjectiveBar->gameObject().SetActive(false);
  }
  if (sldr_ObjectiveBar) sldr_ObjectiveBar->SetValue(0.0f);
}

void myGameManager::PlayUnlockingSound(bool val) {
  if (!currentMachine) return;
  if (auto* sound = currentMachine->GetComponent<AudioSource>()) sound->SetEnabled(val);
}

void myGameManager::SetSecurityBarStats(bool status, float value) {
  if (!sldr_ObjectiveBar) return;
  sldr_ObjectiveBar->gameObject().SetActive(status);
  sldr_ObjectiveBar->SetValue(value);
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
  Slider& bar = *sldr_ObjectiveBar;
  if (!bar.gameObject().activeSelf()) bar.gameObject().SetActive(true);
  // A fixed step per frame, not scaled by the frame's time.
  bar.SetValue(bar.value() + increasingOffset);
  if (bar.value() >= bar.maxValue() - 0.2f) {
    button.isPressed = false;
    isSecurityMachineInit = false;
    UnLockTheSecurity();
    if (btn_UnlockSecurity) btn_UnlockSecurity->gameObject().SetActive(false);
    SetSecurityBarStats(false, 0.0f);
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
    if (Animator* animator = AnimatorOf(thirdPersonModel)) {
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
    if (Animator* animator = AnimatorOf(thirdPersonModel)) animator->SetFloat("State", 0.0f);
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
