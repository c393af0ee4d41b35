#include "mission/camera_event_handler.h"

#include "mission/camera_controller.h"
#include "platform/media/audio.h"
#include "platform/physics/colliders.h"

namespace lw {

void CameraEventHandler::Init(CameraController& controller) {
  myController = Ref<CameraController>(&controller);
}

void CameraEventHandler::Awake() {
  alertFX = GetComponent<AudioSource>();
  // The alarm waits for the player.
  if (alertFX) alertFX->SetEnabled(false);
}

void CameraEventHandler::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  CameraController* controller = myController.get();
  if (controller && controller->isDestroyed) return;
  check_.Require(controller != nullptr, *this, "CameraEventHandler.myController",
                 "no camera's eventHandler names this view cone, so only the alarm sounds");
  if (controller) controller->SwitchHalo(true, false);
  // An alarm already sounding goes on; enabling it again would not restart it anyway.
  if (alertFX && !alertFX->enabled()) alertFX->SetEnabled(true);
  if (controller) controller->AlertEnemies();
}

}  // namespace lw
