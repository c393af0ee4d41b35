#pragma once

// The hold-to-unlock button of security machines. The designer binds its pointer down to
// SetPressed and its pointer up to SetIsPressed(false); while held it fills the mission
// manager's security bar one step per frame.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/data/designer_check.h"

namespace lw {

class UnlockSecurityButton : public Component {
 public:
  bool isPressed = false;  // run-time: the player holds the button

  void SetPressed();
  // A release also clears the manager's blocked latch, so the next press checks the
  // prerequisite again.
  void SetIsPressed(bool val);
  void StartUnLocking();

  void Update() override;
  // A hidden button cannot be held: its release may never arrive.
  void OnDisable() override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
