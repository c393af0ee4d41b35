#pragma once

// Runs designer actions every frame while an unlock button is held: the helicopter mission's
// way to fill its manager's security bar (`KestrinGameManager.UpdateUnlockSecurityBar` with the
// button as argument) without the unlock button reaching for the main mission manager. Give the
// `UnlockSecurityButton` `"enabled": false` so that it only keeps the held flag; its pointer
// down and up bindings still set and clear it.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"

namespace lw {

class UnlockSecurityButton;

class UnlockHoldActions : public Component {
 public:
  Ref<UnlockSecurityButton> button;
  ActionEvent whileHeld;

  void Update() override;
};

}  // namespace lw
