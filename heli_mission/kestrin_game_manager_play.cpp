/*
 * Runs three parts of the mission's play: the change from the landing to the first-person player,
 * the scope view, and the unlocking of a security machine. Landing and focus start routines that
 * wait between their steps. ZoomToggle alternates between DisableMesh and EnableMesh, which hide
 * and restore the weapon model, controls and map. A machine has to be registered before
 * UpdateUnlockSecurityBar can work; repeated calls then fill the bar, the first one swapping the
 * player for a third-person view and the last one unlocking the machine. Going back to first
 * person is a separate call, EnableFirstPerson.
 */
#include "heli_mission/kestrin_game_manager.h"

#include "mission/objective_machine.h"
#include "mission/unlock_controls.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/fps/bullet_time.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {
namespace {

constexpr float kFocusBulletSeconds = 0.9f;
// Keep this longer than kFocusBulletSeconds, or the clock reset in WaitBeforeSetTimeScale could
// cut the slow motion short.
constexpr double kFocusWaitSeconds = 1.0;
constexpr float kScopeInDelay = 0.05f;
using unlock_controls::PlaceAt;
using unlock_controls::ViewAnimator;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Landing

void KestrinGameManager::PlayerLand(bool val) {
  if (val) {
    StartRoutine(SwitchController());
  } else {
    GameOver();
  }
}

// The landing scenery goes after 1 second, and the player gets control 1.5 seconds later, 2.5 in
// all. Objective 1 completes only then, once the first-person player and its UI are on.
Routine KestrinGameManager::SwitchController() {
  co_await Wait(1.0);
  Switch(obj_HeliMission, false);
  Switch(obj_CutScene, false);
  SwitchAll(skyDiverObjects, false);
  co_await Wait(1.5);
  SwitchUI(true, false);
  SetFPSPlayer(true);
  Switch(obj_crossHair, true);
  CompleteObjective(1);
  EnableMap(true);
}

// ---------------------------------------------------------------------------------------------
// Scope

SceneObject* KestrinGameManager::CurrentWeaponModel() const {
  if (!curr_Weapon) return nullptr;
  // Weapon numbers count from 1: with four weapons, number 3 gives weapons[2], while 0 and 5 give
  // null. Callers must expect null for an empty slot too.
  const int number = curr_Weapon->currentWeaponNumber();
  if (number < 1 || number > static_cast<int>(curr_Weapon->weapons.size())) return nullptr;
  return curr_Weapon->weapons[static_cast<std::size_t>(number - 1)].model.get();
}

// The flag flips at once in both directions, but the view goes in only after kScopeInDelay, while
// it comes out immediately.
void KestrinGameManager::ZoomToggle() {
  const bool wasZoomed = isZoomed;
  isZoomed = !isZoomed;
  if (wasZoomed) {
    EnableMesh();
  } else {
    Invoke("DisableMesh", kScopeInDelay);
  }
}

void KestrinGameManager::DisableMesh() {
  if (curr_Weapon) {
    if (SceneObject* model = CurrentWeaponModel()) model->SetActive(false);
  }
  // Starts each scope view from 0, so the zoom of the last one, such as the maximum set by
  // OnFocus, does not carry over.
  if (sldr_Zoom) sldr_Zoom->SetValue(0.0f);
  Switch(scrn_scope, true);
  // The scope view has its own reticle, as the first-person kit's scope has.
  if (obj_crossHair && obj_crossHair->activeSelf()) {
    obj_crossHair->SetActive(false);
    // Lets EnableMesh tell this case from a crosshair that was already off before the scope, which
    // must stay off.
    crossHairHiddenByScope_ = true;
  }
  Switch(playerControls, false);
  EnableMap(false);
}

void KestrinGameManager::EnableMesh() {
  Switch(scrn_scope, false);
  // Only what the scope took away comes back: a game over in the scope keeps it hidden.
  if (crossHairHiddenByScope_ && !isGameOver) Switch(obj_crossHair, true);
  crossHairHiddenByScope_ = false;
  if (SceneObject* model = CurrentWeaponModel()) model->SetActive(true);
  Switch(playerControls, true);
  EnableMap(true);
}

void KestrinGameManager::InitSliderValue() {
  if (sldr_Zoom) sldr_Zoom->SetValue(0.0f);
}

void KestrinGameManager::SetCurrentWeapon(WeaponManager& weapon) {
  curr_Weapon = &weapon;
}

void KestrinGameManager::OnFocus() {
  StartRoutine(WaitBeforeSetTimeScale(0.0f));
  if (sldr_Zoom) {
    sldr_Zoom->SetValue(sldr_Zoom->maxValue());
  }
}

// Without a BulletTime in the scene only the slow motion is skipped; the wait and the clock reset
// still run.
Routine KestrinGameManager::WaitBeforeSetTimeScale(float /*sec*/) {
  BulletTime* slowMotion = world().FindFirst<BulletTime>();
  if (Need(slowMotion != nullptr, "KestrinGameManager.BulletTime (scene)",
           "the focus does not slow the game")) {
    slowMotion->Activate(kFocusBulletSeconds);
  }
  co_await Wait(kFocusWaitSeconds);
  SetClockSpeed(1.0f);
}

// ---------------------------------------------------------------------------------------------
// Security machine

void KestrinGameManager::RegisterThisMachine(ObjectiveMachine& machine) {
  // The unlocking methods below all work on this one machine, so a new registration replaces the
  // previous one.
  currentMachine = &machine;
  unlock_controls::ShowFor(machine, btn_UnlockSecurity, sldr_ObjectiveBar);
}

void KestrinGameManager::UnRegisterThisMachine(ObjectiveMachine& /*machine*/) {
  currentMachine.reset();
  unlock_controls::Hide(btn_UnlockSecurity, sldr_ObjectiveBar);
}

void KestrinGameManager::PlayUnlockingSound(bool val) {
  unlock_controls::PlayUnlockingSound(currentMachine, val);
}

void KestrinGameManager::SetSecurityBarStats(bool status, float value) {
  unlock_controls::SetBarStats(sldr_ObjectiveBar, status, value);
}

void KestrinGameManager::AveinDelay() {
  avein = false;
}

// Makes one fill step per call, so the caller repeats it for as long as the button is held.
void KestrinGameManager::UpdateUnlockSecurityBar(UnlockSecurityButton& btn) {
  // The wiring should register the machine first; a held button without one does nothing.
  ObjectiveMachine* machine = currentMachine.get();
  if (!Need(machine != nullptr, "KestrinGameManager.currentMachine",
            "the security bar does not fill"))
    return;

  if (machine->isObjectivesToComplete && !avein) {
    // An index of 3 checks objectives[2]. An index of 0 gives p = -1, which fails the range test,
    // and the bar then fills without a prerequisite check.
    const int p = machine->completedObjectIndex - 1;
    const bool valid = p >= 0 && p < static_cast<int>(objectives.size());
    if (Need(valid, "KestrinGameManager.objectives[ObjectiveMachine.completedObjectIndex - 1]",
             "the machine's prerequisite is not checked")) {
      if (!objectives[static_cast<std::size_t>(p)].status) {
        // Latches the refusal: later calls skip the check and return at the test below until
        // AveinDelay clears the flag.
        avein = true;
        Log::Info("Abc");
        return;
      }
      avein = false;
    }
  }
  Log::Info("beforeAvein");
  if (avein) return;
  Log::Info("afterAvein");

  if (!sldr_ObjectiveBar) return;
  // Swaps the view on the first step only; the flag is cleared when the bar is full, so the next
  // unlock swaps again.
  if (!isSecurityMachineInit) {
    EnableSecondaryCamAndPlayer();
    isSecurityMachineInit = true;
  }
  if (unlock_controls::FillStep(*sldr_ObjectiveBar, increasingOffset)) {
    // Ends the hold, so that UnlockHoldActions stops calling this method on its next update.
    btn.isPressed = false;
    isSecurityMachineInit = false;
    UnLockTheSecurity();
    unlock_controls::HideAfterUnlock(btn_UnlockSecurity, sldr_ObjectiveBar);
  }
}

// Model and camera move to the machine's markers before they are shown; one without a marker
// appears where it already stands.
void KestrinGameManager::EnableSecondaryCamAndPlayer() {
  SetFPSPlayer(false);
  ObjectiveMachine* machine = currentMachine.get();
  if (!machine) return;
  if (thirdPersonModel) {
    if (machine->thirdPersonPos) PlaceAt(*thirdPersonModel, *machine->thirdPersonPos);
    thirdPersonModel->SetActive(true);
    if (Animator* animator = ViewAnimator(thirdPersonModel)) {
      animator->SetFloat("State", machine->animOffset);
    }
  }
  if (thirdPersonCam) {
    if (machine->cameraPos) PlaceAt(*thirdPersonCam, *machine->cameraPos);
    thirdPersonCam->SetActive(true);
  }
}

void KestrinGameManager::UnLockTheSecurity() {
  // Takes the model out of the pose that EnableSecondaryCamAndPlayer chose with animOffset.
  if (Animator* animator = ViewAnimator(thirdPersonModel)) animator->SetFloat("State", 0.0f);
  if (ObjectiveMachine* machine = currentMachine.get()) machine->UnlockedSecurity();
}

void KestrinGameManager::EnableFirstPerson() {
  Switch(thirdPersonModel, false);
  Switch(thirdPersonCam, false);
  SetFPSPlayer(true);
}

}  // namespace lw
