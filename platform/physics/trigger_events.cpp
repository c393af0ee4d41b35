/*
 * Counts the colliders that pass the tag filter as they enter and leave, and invokes the
 * scene-wired events.
 */
#include "platform/physics/trigger_events.h"

#include "platform/core/scene_object.h"
#include "platform/physics/colliders.h"

namespace lw {

bool TriggerEvents::Accepts(const Collider& other) const {
  return tagFilter.empty() || other.gameObject().CompareTag(tagFilter);
}

void TriggerEvents::OnTriggerEnter(Collider& other) {
  if (!Accepts(other)) return;
  ++inside_;
  ++enterCount_;
  // Later entries are still counted; only the event is held back.
  if (once && enterCount_ > 1) return;
  onEnter.Invoke();
}

void TriggerEvents::OnTriggerExit(Collider& other) {
  if (!Accepts(other)) return;
  if (inside_ > 0) --inside_;
  onExit.Invoke();
}

}  // namespace lw
