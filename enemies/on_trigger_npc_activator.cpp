/*
 * Routes both trigger callbacks through one helper that takes the new state as a flag, so entry
 * and exit apply the same tag test and child lookup.
 */
#include "enemies/on_trigger_npc_activator.h"

#include "platform/core/scene_object.h"
#include "platform/physics/colliders.h"

namespace lw {
namespace {

void SwitchFirstChild(Collider& other, bool on) {
  if (!other.CompareTag(OnTriggerNpcActivator::kSpawnTag)) return;
  if (Transform* child = other.transform().GetChild(0)) child->gameObject().SetActive(on);
}

}  // namespace

void OnTriggerNpcActivator::OnTriggerEnter(Collider& other) {
  SwitchFirstChild(other, true);
}

void OnTriggerNpcActivator::OnTriggerExit(Collider& other) {
  SwitchFirstChild(other, false);
}

}  // namespace lw
