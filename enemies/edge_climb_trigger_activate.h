#pragma once

// The first collider of any tag to enter this volume switches `triggerToActivate` on; nothing
// switches it off again.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class BoxCollider;

class EdgeClimbTriggerActivate : public Component {
 public:
  Ref<BoxCollider> triggerToActivate;

  void Awake() override { check_.RequireFields(*this); }
  void OnTriggerEnter(Collider& other) override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
