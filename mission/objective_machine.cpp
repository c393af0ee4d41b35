/*
 * Carries a security machine from the player's entry to the finished unlock. Entering the volume
 * registers the machine with the mission manager, which calls UnlockedSecurity when its bar is
 * full; that call only prepares the state, and Update does the rest. A door slides its parts until
 * the first one arrives and ends in FinishDoor, while any other machine goes straight to
 * FinishMachine. A loaded game skips all this and reaches the unlocked state through
 * UnlockSecurityMachine.
 */
#include "mission/objective_machine.h"

#include <glm/glm.hpp>

#include "mission/my_game_manager.h"
#include "mission/objects_saver.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/media/audio.h"
#include "platform/physics/colliders.h"

namespace lw {

namespace {
// Local units within which the first part counts as arrived, so exact equality of floats is not
// required.
constexpr float kArrivalDistance = 0.01f;
}  // namespace

void ObjectiveMachine::Awake() {
  check_.RequireFields(*this);
  myCollider = GetComponent<BoxCollider>();
  check_.Require(myCollider, *this, "ObjectiveMachine.myCollider (a BoxCollider on its object)",
                 "the volume is not switched off when it unlocks");
  InitMachine();
}

void ObjectiveMachine::InitMachine() {
  isUnLocked = false;
  isRegisteredToGM = false;
  isMoving = false;
  if (!isDoor) return;
  // The part is its own start, so each step in MoveParts continues from where the last one ended.
  // A separate, fixed start object would make every step begin at the same place again.
  for (MovingObjects& part : movingObjects) part.initialPostion = part.movingObject;
}

myGameManager* ObjectiveMachine::Manager() {
  myGameManager* manager = myGameManager::Instance.get();
  check_.Require(manager != nullptr, *this, "myGameManager.Instance",
                 "the security machine needs a mission manager in the scene");
  return manager;
}

bool ObjectiveMachine::ValidObjective(const myGameManager& manager) {
  // Objective numbers are 1-based: with four objectives, 1 to 4 pass, while 0 and 5 are reported
  // and complete nothing.
  return check_.Require(
      objectiveIndex >= 1 && objectiveIndex <= static_cast<int>(manager.objectives.size()), *this,
      "ObjectiveMachine.objectiveIndex", "no objective is completed");
}

void ObjectiveMachine::OnTriggerEnter(Collider& other) {
  // The registered flag makes a repeated entry harmless to the manager's state, and an unlocked
  // machine no longer offers itself.
  if (!other.CompareTag("Player") || isRegisteredToGM || isUnLocked) return;
  myGameManager* manager = Manager();
  if (!manager) return;
  isRegisteredToGM = true;
  manager->RegisterThisMachine(*this);
}

void ObjectiveMachine::OnTriggerExit(Collider& other) {
  if (!other.CompareTag("Player")) return;
  isRegisteredToGM = false;
  // Only this machine's own registration ends: the player may already stand in another one.
  myGameManager* manager = myGameManager::Instance.get();
  if (!manager) return;
  if (!manager->currentMachine || manager->currentMachine == this) {
    manager->UnRegisterThisMachine(*this);
  } else {
    manager->avein = false;  // a new press checks its prerequisite again
  }
}

// Called by the manager once the bar is full. The manager clears its isSecurityMachineInit flag
// before this call, so unregistering as the volume goes off does not restore the first-person view
// while a door is still sliding.
void ObjectiveMachine::UnlockedSecurity() {
  // Switching the volume off tells this machine the player left it, which unregisters it.
  if (myCollider) myCollider->SetEnabled(false);
  isMoving = true;
  if (auto* sound = GetComponent<AudioSource>()) sound->SetEnabled(false);
  isUnLocked = true;
}

// The unlock finishes without a main mission manager too (a helicopter mission registers its
// machines with its own manager); a missing one is reported where registration needs it.
void ObjectiveMachine::AfterUnLockMachine() {
  if (myGameManager* manager = myGameManager::Instance.get()) {
    // Converts the 1-based objective number to a list position: objective 3 uses marker 2.
    const int marker = objectiveIndex - 1;
    const bool valid = marker >= 0 && marker < static_cast<int>(manager->objectiveMarkers.size()) &&
                       manager->objectiveMarkers[static_cast<std::size_t>(marker)];
    if (check_.Require(valid, *this, "myGameManager.objectiveMarkers[objectiveIndex - 1]",
                       "no map marker is hidden")) {
      manager->objectiveMarkers[static_cast<std::size_t>(marker)]->isActive = false;
    }
  }
  // Objects are switched off first and on second, so one that is in both lists leaves this
  // function active.
  for (const Ref<SceneObject>& object : objectsToUnActive) {
    if (object) object->SetActive(false);
  }
  for (const Ref<SceneObject>& object : objectsToActive) {
    if (object) object->SetActive(true);
  }
}

void ObjectiveMachine::Update() {
  if (IsDoorLike()) {
    // A door needs both flags: isUnLocked alone, as SetSecurityMachineStatus can set it, does not
    // start the slide. A plain machine needs only isUnLocked.
    if (!isUnLocked || !isMoving) return;
    MoveParts();
    // Only the first part decides when the door is done; FinishDoor hides the others wherever they
    // are by then.
    if (FirstPartArrived()) FinishDoor();
  } else if (isUnLocked) {
    FinishMachine();
  }
}

void ObjectiveMachine::MoveParts() {
  // Scaled by the frame time to keep the speed independent of the frame rate: speed 1 and a 0.02 s
  // frame give 0.02 units, so a part 1 unit away takes about 50 updates.
  const float step = speed * world().clock().deltaTime();
  for (std::size_t i = 0; i < movingObjects.size(); ++i) {
    const MovingObjects& part = movingObjects[i];
    if (!check_.Require(part.movingObject, *this,
                        {"ObjectiveMachine.movingObjects", i, "movingObject"}, "the part stays") ||
        !check_.Require(part.targetPosition, *this,
                        {"ObjectiveMachine.movingObjects", i, "targetPosition"},
                        "the part stays")) {
      continue;
    }
    // Switches the part's sound on at its first step; later steps find it enabled and leave it
    // alone.
    if (auto* sound = part.movingObject->GetComponent<AudioSource>(); sound && !sound->enabled()) {
      sound->SetEnabled(true);
    }
    Log::Info("moving");
    // A keypad door's part without a start of its own moves from where it stands.
    const SceneObject& from = part.initialPostion ? *part.initialPostion : *part.movingObject;
    part.movingObject->transform().SetLocalPosition(MoveTowards(
        from.transform().localPosition(), part.targetPosition->transform().localPosition(), step));
  }
}

// A door without a usable first part is finished at once, so its objective is not lost.
bool ObjectiveMachine::FirstPartArrived() {
  if (!check_.Require(!movingObjects.empty(), *this, "ObjectiveMachine.movingObjects",
                      "the door opens at once")) {
    return true;
  }
  const MovingObjects& first = movingObjects.front();
  if (!first.movingObject || !first.targetPosition) return true;
  return glm::distance(first.movingObject->transform().localPosition(),
                       first.targetPosition->transform().localPosition()) <= kArrivalDistance;
}

void ObjectiveMachine::FinishDoor() {
  isUnLocked = true;
  for (const MovingObjects& part : movingObjects) {
    if (part.movingObject) part.movingObject->SetActive(false);
  }
  AfterUnLockMachine();
  if (myGameManager* manager = myGameManager::Instance.get()) {
    // This must come before unregistering: EnableFirstPerson may fall back on currentMachine to
    // tell a keypad close-up from the third-person view, and UnRegisterThisMachine clears it.
    manager->EnableFirstPerson();
    if (isObjectiveMachine && ValidObjective(*manager)) manager->CompleteObjective(objectiveIndex);
    if (isSpawnEnemy &&
        check_.Require(
            spawnerIndex >= 0 && spawnerIndex < static_cast<int>(manager->spawners.size()), *this,
            "ObjectiveMachine.spawnerIndex", "no enemy group starts")) {
      manager->InitializeSpawnerController(spawnerIndex);
    }
    // The player may have entered another machine while the door was sliding, and that
    // registration has to survive.
    if (!manager->currentMachine || manager->currentMachine == this) {
      manager->UnRegisterThisMachine(*this);
    }
  }
  // isUnLocked and isMoving both stay true, so disabling the component is what ends the updates
  // and keeps the objective from being completed again.
  SetEnabled(false);
  // The door's object is not destroyed here, so its record is set directly instead of waiting for
  // the saver's OnDestroy.
  if (auto* saver = GetComponent<ObjectsSaver>()) saver->RecordDestroyed();
}

void ObjectiveMachine::FinishMachine() {
  AfterUnLockMachine();
  if (myGameManager* manager = myGameManager::Instance.get()) {
    manager->EnableFirstPerson();
    if (isObjectiveMachine && ValidObjective(*manager)) manager->CompleteObjective(objectiveIndex);
    if (!manager->currentMachine || manager->currentMachine == this) {
      manager->UnRegisterThisMachine(*this);
    }
  }
  // Unlike a door, which hides only its parts, a plain machine switches off its whole object.
  gameObject().SetActive(false);
  SetEnabled(false);
}

// Restores the unlocked state at once: parts are hidden without sliding, the view is not switched
// and no enemy group is started.
void ObjectiveMachine::UnlockSecurityMachine(ObjectsSaver& /*saver*/) {
  Log::Info("load destroy func");
  isUnLocked = true;
  for (const MovingObjects& part : movingObjects) {
    Log::Info("destroy gate");
    if (part.movingObject) part.movingObject->SetActive(false);
  }
  AfterUnLockMachine();
  myGameManager* manager = Manager();
  if (isObjectiveMachine && manager) {
    // SetObjectStatus is given the 0-based position, whereas CompleteObjective is given the
    // 1-based number.
    if (ValidObjective(*manager)) manager->SetObjectStatus(objectiveIndex - 1);
    for (const Ref<SceneObject>& object : objectsToUnActive) {
      if (object) object->SetActive(false);
    }
  }
  if (manager && (!manager->currentMachine || manager->currentMachine == this)) {
    manager->UnRegisterThisMachine(*this);
  }
  gameObject().SetActive(false);
  SetEnabled(false);
}

}  // namespace lw
