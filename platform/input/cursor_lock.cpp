/*
 * Switches the world's cursor between locked and hidden and free and visible, with at most one
 * switch per update because the unlock and lock tests are two branches of one chain.
 */
#include "platform/input/cursor_lock.h"

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {

void CursorLock::Start() {
  if (lockOnStart) {
    Input& input = world().GetService<Input>();
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
  }
}

void CursorLock::Update() {
  Input& input = world().GetService<Input>();
  if (input.cursorLocked() && input.GetKeyDown("Escape")) {
    input.SetCursorLocked(false);
    input.SetCursorVisible(true);
  } else if (!input.cursorLocked() && input.GetPointerDown() && !input.pointerPressClaimed()) {
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
  }
}

// Frees the cursor whoever locked it, so a disabled component cannot leave it captured.
void CursorLock::OnDisable() {
  Input& input = world().GetService<Input>();
  input.SetCursorLocked(false);
  input.SetCursorVisible(true);
}

}  // namespace lw
