/*
 * Looks up the ActivationController on the touching collider afresh at each entry and exit;
 * nothing is remembered between the two calls.
 */
#include "enemies/player_activator.h"

#include "enemies/activation_controller.h"
#include "platform/core/scene_object.h"
#include "platform/physics/colliders.h"

namespace lw {

void PlayerActivator::OnTriggerEnter(Collider& other) {
  if (auto* controller = other.GetComponent<ActivationController>()) controller->ActiveEnemy(true);
}

void PlayerActivator::OnTriggerExit(Collider& other) {
  if (auto* controller = other.GetComponent<ActivationController>()) controller->ActiveEnemy(false);
}

}  // namespace lw
