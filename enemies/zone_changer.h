#pragma once

// A volume with two designer-wired action lists: `OnEnter` when a collider tagged "Player"
// comes in, `OnExit` when one leaves. Other tags are ignored.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/data/action_event.h"

namespace lw {

class ZoneChanger : public Component {
 public:
  ActionEvent OnEnter;
  ActionEvent OnExit;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace lw
