#pragma once

// A keyboard shortcut for an on-screen control, so a desktop player need not free the mouse to
// press it: the key's press and release raise the same designer actions the control's pointer
// down and up do.
//
//   {"type": "KeyShortcut", "fields": {"key": "F", "whileShown": {"ref": "unlockButton"},
//     "onPress":   [{"target": "unlockButton", "method": "SetPressed"}],
//     "onRelease": [{"target": "unlockButton", "method": "SetIsPressed", "arg": false}]}}
//
// With `action` set (a name from the binding table, "Objectives") the shortcut follows that
// action's bindings instead of `key`, so a rebind in the options moves it too.
//
// With `gameplayOnly`, a press counts only while no panel holds the GameplayGate.
//
// With `whileShown` set, a press counts only while that object is shown (the control is on
// screen); a release always follows a press that counted, even if the control has gone since.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"

namespace lw {

class KeyShortcut : public Component {
 public:
  std::string key;
  std::string action;  // when set, the action's bindings and not `key`
  Ref<SceneObject> whileShown;
  // A game control (scope, thermal, auto fire): while a panel shuts the gameplay gate a press
  // does nothing, as for the game's own keys.
  bool gameplayOnly = false;
  ActionEvent onPress;
  ActionEvent onRelease;

  bool held() const { return held_; }

  void Update() override;
  void OnDisable() override;

 private:
  bool held_ = false;
};

}  // namespace lw
