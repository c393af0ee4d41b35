/*
 * Keeps one line of text in step with the binding table and the device in use. Update checks both
 * each frame but calls Rebuild only when one has changed, then copies the line to the Text if
 * there is one.
 */
#include "platform/kits/menu/control_hints.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {

void ControlHints::Start() {
  if (!text) text = GetComponent<Text>();
  const Input& input = world().GetService<Input>();
  for (const std::string& action : actions) {
    if (!input.bindings().Find(action)) {
      Log::Warning("ControlHints on " + gameObject().name() + ": no action \"" + action +
                   "\"; it is left out");
    }
  }
}

void ControlHints::Update() {
  const Input& input = world().GetService<Input>();
  const int device = !input.touches().empty() ? 2 : input.lastInputFromGamepad() ? 1 : 0;
  // device_ starts at -1, so the first Update gets past this test. Editing actions or separator
  // alone does not, and shows only at the next rebind or device change.
  if (device == device_ && input.bindings().revision() == revision_) return;
  device_ = device;
  revision_ = input.bindings().revision();
  if (device == 2) {
    line_.clear();
  } else {
    Rebuild(device == 1);
  }
  if (Text* t = text.get()) t->text = line_;
}

void ControlHints::Rebuild(bool gamepad) {
  const Input& input = world().GetService<Input>();
  line_.clear();
  for (const std::string& name : actions) {
    const InputAction* action = input.bindings().Find(name);
    if (!action) continue;
    const std::string key = input.bindings().MainLabel(name, gamepad);
    if (key.empty()) continue;
    if (!line_.empty()) line_ += separator;
    line_ += key + " " + action->label;
  }
}

}  // namespace lw
