#pragma once

// A security machine: a trigger volume the player walks into to unlock something by holding the
// unlock button while the mission manager's security bar fills. A plain machine disappears once
// unlocked; a door or keypad door first slides its moving parts to their targets. Unlocking can
// complete an objective, start an enemy group and switch designer-chosen objects on and off.
//
// Main thread only.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class BoxCollider;
class Collider;
class ObjectsSaver;
class SceneObject;
class myGameManager;

// One moving part of a door.
struct MovingObjects {
  Ref<SceneObject> movingObject;
  Ref<SceneObject> targetPosition;  // its local position is the destination
  Ref<SceneObject> initialPostion;  // its local position is taken as the part's current one
};

class ObjectiveMachine : public Component {
 public:
  // Designer data (the run-time fields are marked). Transforms are given by their objects.
  Ref<SceneObject> ThirdPrsnKeyPadModel;
  bool isObjectiveMachine = false;
  bool isKeypadDoor = false;
  bool isDoor = false;
  int objectiveIndex = 1;  // 1-based; also the map marker hidden on unlock
  int count = 10;          // the security bar's maximum for this machine
  float speed = 1.0f;      // moving parts, local units per second
  float animOffset = 0.0f;
  std::vector<MovingObjects> movingObjects;
  std::vector<Ref<SceneObject>> objectsToUnActive;
  std::vector<Ref<SceneObject>> objectsToActive;
  Ref<SceneObject> cameraPos;
  Ref<SceneObject> thirdPersonPos;
  PictureRef spr_Objective;
  Ref<SceneObject> initialPosition;  // not used
  bool isUnLocked = false;           // run-time
  bool isRegisteredToGM = false;     // run-time
  bool isMoving = false;             // run-time
  Ref<BoxCollider> myCollider;       // run-time: found at creation
  bool isSpawnEnemy = false;
  int spawnerIndex = 0;  // 0-based position in the manager's spawners
  bool isObjectivesToComplete = false;
  int completedObjectIndex = 1;  // prerequisite objective number (1-based)

  void InitMachine();
  // The bar is full: the machine starts its own unlocking.
  void UnlockedSecurity();
  void AfterUnLockMachine();
  // A saved game says this machine was unlocked.
  void UnlockSecurityMachine(ObjectsSaver& saver);
  bool IsSecurityUnlocked() const { return isUnLocked; }
  void SetSecurityMachineStatus(bool status) { isUnLocked = status; }

  bool IsDoorLike() const { return isDoor || isKeypadDoor; }

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  friend class myGameManager;  // reports this machine's designer errors

  myGameManager* Manager();
  bool ValidObjective(const myGameManager& manager);
  void MoveParts();
  bool FirstPartArrived();
  void FinishDoor();
  void FinishMachine();

  DesignerCheck check_;
};

}  // namespace lw
