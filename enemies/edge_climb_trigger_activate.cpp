/*
 * Every entry repeats the enabling call, and an unset reference is skipped.
 */
#include "enemies/edge_climb_trigger_activate.h"

#include "platform/physics/colliders.h"

namespace lw {

void EdgeClimbTriggerActivate::OnTriggerEnter(Collider& /*other*/) {
  if (triggerToActivate) triggerToActivate->SetEnabled(true);
}

}  // namespace lw
