#include "enemies/edge_climb_trigger_activate.h"

#include "platform/physics/colliders.h"

namespace lw {

void EdgeClimbTriggerActivate::OnTriggerEnter(Collider& /*other*/) {
  if (check_.Require(triggerToActivate, *this, "EdgeClimbTriggerActivate.triggerToActivate",
                     "no trigger is switched on"))
    triggerToActivate->SetEnabled(true);
}

}  // namespace lw
