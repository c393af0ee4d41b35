#include "mission/objective_trigger.h"

#include "mission/my_game_manager.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/physics/colliders.h"

namespace lw {

myGameManager* ObjectiveTrigger::Manager() {
  myGameManager* manager = myGameManager::Instance.get();
  check_.Require(manager != nullptr, *this, "myGameManager.Instance",
                 "the trigger cannot reach the mission");
  return manager;
}

ObjectiveAction ObjectiveTrigger::ButtonAction() {
  return {Ref<Component>(this), [self = Ref<ObjectiveTrigger>(this)] {
            if (self) self->Action();
          }};
}

void ObjectiveTrigger::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (myGameManager* manager = Manager()) manager->ObjectiveButtonAction(true, ButtonAction());
  if (lastObjective) Over();
}

void ObjectiveTrigger::OnTriggerExit(Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (myGameManager* manager = Manager()) manager->ObjectiveButtonAction(false, ButtonAction());
}

void ObjectiveTrigger::Action() {
  myGameManager* manager = Manager();
  // An unset uIController is reported by the manager when it wakes.
  if (manager && manager->uIController) {
    manager->uIController->openObjective();
  }
  if (manager) manager->ObjectiveButtonAction(false, ButtonAction());
  if (objective) objective->SetActive(true);
  // The place is used up: the player cannot walk back in for a second showing.
  Collider* volume = GetComponent<BoxCollider>();
  if (!volume) volume = GetComponent<Collider>();
  if (volume) volume->SetEnabled(false);
  // The objective screen paused the game; the mission keeps running while it shows.
  world().clock().SetSpeed(1.0f);
  Invoke("Over", kShowSeconds);
}

void ObjectiveTrigger::Over() {
  if (objective) objective->SetActive(false);
  myGameManager* manager = Manager();
  if (manager && manager->uIController) {
    manager->uIController->closeObjective();
  }
  if (!once) {
    if (check_.Require(StatusBar::instance, *this, "StatusBar.instance",
                       "the task is not counted")) {
      StatusBar::instance->GameEvent(EventNamee::TaskCompleted);
    }
    once = true;
  }
  world().clock().SetSpeed(1.0f);
  // A second Over (a last-objective trigger that was also pressed) finds the marker gone.
  if (auto* marker = GetComponent<MinimapMarker>()) marker->RemoveAfter(kMarkerLingerSeconds);
}

}  // namespace lw
