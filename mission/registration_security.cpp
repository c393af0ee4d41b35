/*
 * Describes security machines, their unlock button and the security cameras to the component
 * registry. Registered names repeat the members' own spelling, odd spellings included, so a
 * renamed member needs its text looked at too. Supporting types come before the components that
 * use them: MovingObjects ahead of ObjectiveMachine, and CameraType ahead of CameraController.
 * Required texts describe what goes missing on screen when the reference just before them is
 * unset.
 */
#include "mission/camera_controller.h"
#include "mission/camera_event_handler.h"
#include "mission/objective_machine.h"
#include "mission/registration.h"
#include "mission/unlock_security_button.h"
#include "platform/anim/animator.h"
#include "platform/data/registry.h"
#include "platform/media/audio.h"
#include "platform/physics/colliders.h"

namespace lw {

void RegisterMissionSecurity(ComponentRegistry& registry) {
  // One moving part of a machine: the object together with its target and initial positions.
  // ObjectiveMachine exposes these through movingObjects.
  registry.RegisterRecord<MovingObjects>("MovingObjects")
      .Field("movingObject", &MovingObjects::movingObject)
      .Field("targetPosition", &MovingObjects::targetPosition)
      .Field("initialPostion", &MovingObjects::initialPostion);

  // Two of these fields feed the on-screen controls in unlock_controls: count becomes the progress
  // bar's maximum, so a larger count means a longer hold, and spr_Objective becomes the unlock
  // button's picture. cameraPos and thirdPersonPos are the two references with a stated loss;
  // without one, the matching third-person object is not moved. The lock, registration and
  // movement flags are run-time state, so they are read-only here.
  registry.Register<ObjectiveMachine>("ObjectiveMachine")
      .Requires<BoxCollider>()
      .Field("ThirdPrsnKeyPadModel", &ObjectiveMachine::ThirdPrsnKeyPadModel)
      .Field("isObjectiveMachine", &ObjectiveMachine::isObjectiveMachine)
      .Field("isKeypadDoor", &ObjectiveMachine::isKeypadDoor)
      .Field("isDoor", &ObjectiveMachine::isDoor)
      .Field("objectiveIndex", &ObjectiveMachine::objectiveIndex)
      .Field("count", &ObjectiveMachine::count)
      .Field("speed", &ObjectiveMachine::speed)
      .Field("animOffset", &ObjectiveMachine::animOffset)
      .Field("movingObjects", &ObjectiveMachine::movingObjects)
      .Field("objectsToUnActive", &ObjectiveMachine::objectsToUnActive)
      .Field("objectsToActive", &ObjectiveMachine::objectsToActive)
      .Field("cameraPos", &ObjectiveMachine::cameraPos)
      .Required("the third-person camera stays where it is")
      .Field("thirdPersonPos", &ObjectiveMachine::thirdPersonPos)
      .Required("the third-person model stays where it is")
      .Field("spr_Objective", &ObjectiveMachine::spr_Objective)
      .Field("initialPosition", &ObjectiveMachine::initialPosition)
      .Field("isSpawnEnemy", &ObjectiveMachine::isSpawnEnemy)
      .Field("spawnerIndex", &ObjectiveMachine::spawnerIndex)
      .Field("isObjectivesToComplete", &ObjectiveMachine::isObjectivesToComplete)
      .Field("completedObjectIndex", &ObjectiveMachine::completedObjectIndex)
      .ReadOnly("isUnLocked", &ObjectiveMachine::isUnLocked)
      .ReadOnly("isRegisteredToGM", &ObjectiveMachine::isRegisteredToGM)
      .ReadOnly("isMoving", &ObjectiveMachine::isMoving)
      .ReadOnly("myCollider", &ObjectiveMachine::myCollider)
      .Op("InitMachine", &ObjectiveMachine::InitMachine)
      .Op("UnlockedSecurity", &ObjectiveMachine::UnlockedSecurity)
      .Op("AfterUnLockMachine", &ObjectiveMachine::AfterUnLockMachine)
      .Op("SetSecurityMachineStatus", &ObjectiveMachine::SetSecurityMachineStatus);

  // The press and release methods are operations so that pointer events can be bound to them by
  // name. isPressed is read-only because those methods set it and disabling the button clears it.
  registry.Register<UnlockSecurityButton>("UnlockSecurityButton")
      .ReadOnly("isPressed", &UnlockSecurityButton::isPressed)
      .Op("SetPressed", &UnlockSecurityButton::SetPressed)
      .Op("SetIsPressed", &UnlockSecurityButton::SetIsPressed)
      .Op("StartUnLocking", &UnlockSecurityButton::StartUnLocking);

  // Gives each listed enumerator the text it goes by in data. A new camera type needs its own pair
  // here before it can be named.
  registry.RegisterEnum<CameraType>(
      "CameraType",
      {{"none", CameraType::none}, {"simple", CameraType::simple}, {"moving", CameraType::moving}});

  using HitOnce = void (CameraController::*)();
  // The cast picks the DestroyCamera overload that takes no arguments and returns nothing, since a
  // bare member pointer to an overloaded method would not say which one is meant. obj_Camera and
  // destroyedCamera are the two halves of one swap, the intact model and the wreck, so a camera
  // needs both to look right when destroyed.
  registry.Register<CameraController>("CameraController")
      .Field("enemies", &CameraController::enemies)
      .Field("cameraType", &CameraController::cameraType)
      .Field("obj_Camera", &CameraController::obj_Camera)
      .Required("the intact model stays drawn when it is destroyed")
      .Field("haloRed", &CameraController::haloRed)
      .Required("the red light is not switched")
      .Field("haloGreen", &CameraController::haloGreen)
      .Required("the green light is not switched")
      .Field("eventHandler", &CameraController::eventHandler)
      .Required("the camera raises no alerts")
      .Field("particleEffect", &CameraController::particleEffect)
      .Required("no smoke when it is destroyed")
      .Field("destroyedCamera", &CameraController::destroyedCamera)
      .Required("no wreck is shown")
      .Field("isMoving", &CameraController::isMoving)
      .Field("isAlerted", &CameraController::isAlerted)
      .Field("hitPoints", &CameraController::hitPoints)
      .Field("camNum", &CameraController::camNum)
      .ReadOnly("anim", &CameraController::anim)
      .ReadOnly("isDestroyed", &CameraController::isDestroyed)
      .Op("DestroyCamera", static_cast<HitOnce>(&CameraController::DestroyCamera))
      .Op("AlertEnemies", &CameraController::AlertEnemies);

  // Nothing here can be set from data: both entries are read-only, and the AudioSource is declared
  // as a dependency instead of a field.
  registry.Register<CameraEventHandler>("CameraEventHandler")
      .Requires<AudioSource>()
      .ReadOnly("alertFX", &CameraEventHandler::alertFX)
      .ReadOnly("myController", &CameraEventHandler::myController);
}

}  // namespace lw
