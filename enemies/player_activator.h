#pragma once

// A volume that tells anything entering or leaving it, of any tag, through the object's
// ActivationController (ActiveEnemy true on entry, false on leaving). Objects without one are
// left alone.
//
// Main thread only.

#include "platform/core/component.h"

namespace lw {

class PlayerActivator : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace lw
