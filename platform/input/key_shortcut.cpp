/*
 * Polls a key or an action each update and turns it into one press and one release event, with
 * `held_` remembering whether a press counted.
 */
#include "platform/input/key_shortcut.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"

namespace lw {

void KeyShortcut::Update() {
  const Input& input = world().GetService<Input>();
  const bool useAction = !action.empty();
  const bool down = useAction ? input.GetActionDown(action) : input.GetKeyDown(key);
  const bool stillHeld = useAction ? input.GetAction(action) : input.GetKey(key);
  if (!held_ && down) {
    // A refused press leaves `held_` false, so no release follows it.
    if (whileShown && !whileShown->activeInHierarchy()) return;
    if (gameplayOnly && !GameplayAllowed(world())) return;
    held_ = true;
    onPress.Invoke();
  } else if (held_ && !stillHeld) {
    // The press conditions aren't checked again here, so onRelease follows even when they no
    // longer hold.
    held_ = false;
    onRelease.Invoke();
  }
}

// A control switched off with its key held must not stay pressed.
void KeyShortcut::OnDisable() {
  if (!held_) return;
  held_ = false;
  onRelease.Invoke();
}

}  // namespace lw
