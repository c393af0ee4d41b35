#include "mission_ui/touch_controls.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"

namespace lw {

void TouchControls::Start() {
  Refresh();
  // Whatever the scene left on, the group follows the rule from the first frame.
  if (group) group->SetActive(shown);
}

void TouchControls::Update() {
  Refresh();
}

void TouchControls::Refresh() {
  if (const Input* input = world().FindService<Input>(); input && !input->touches().empty())
    touchSeen = true;
  const auto* prefs = world().FindService<PreferenceStore>();
  const bool always = prefs && !alwaysShowKey.empty() && prefs->GetInt(alwaysShowKey) == 1;
  const bool show = touchSeen || always;
  if (show != shown && group) group->SetActive(show);
  shown = show;
}

}  // namespace lw
