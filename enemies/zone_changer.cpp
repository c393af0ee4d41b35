/*
 * Forwards trigger callbacks to the wired events collider by collider, keeping no count of who is
 * inside.
 */
#include "enemies/zone_changer.h"

#include "platform/physics/colliders.h"

namespace lw {

void ZoneChanger::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Player")) OnEnter.Invoke();
}

void ZoneChanger::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Player")) OnExit.Invoke();
}

}  // namespace lw
