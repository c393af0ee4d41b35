/*
 * Holds the current selection and keeps the buttons' look in step with it, registering with the UI
 * system while enabled.
 */
#include "platform/ui/event_system.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace lw {

void EventSystem::SetSelected(SceneObject* object) {
  SceneObject* old = selected_.get();
  if (old == object) return;
  // Changed before either button refreshes, so a look that depends on the selection sees the new
  // one.
  selected_ = object;
  // The highlight follows the selection at once, not on the next frame.
  if (old) {
    if (auto* b = old->GetComponent<Button>()) b->RefreshLook();
  }
  if (object) {
    if (auto* b = object->GetComponent<Button>()) b->RefreshLook();
  }
}

std::string EventSystem::currentSelectedName() const {
  SceneObject* s = selected_.get();
  return s ? s->name() : std::string();
}

void EventSystem::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
  // A selection kept from before a disable wins over firstSelected.
  if (!selected_ && firstSelected) SetSelected(firstSelected.get());
}

void EventSystem::OnDisable() {
  if (auto* ui = world().FindService<UiSystem>()) ui->Unregister(*this);
}

}  // namespace lw
