/*
 * Each frame compares the event system's selection with the remembered one: a new selection is
 * remembered, a cleared one is put back.
 */
#include "frontend/main_menu_keyboard_controller.h"

#include "platform/core/scene_object.h"
#include "platform/ui/event_system.h"

namespace lw {

void MainMenu_KeyboardController::Start() {
  if (eventSystem) currentSelectedGameobject = eventSystem->selected();
}

void MainMenu_KeyboardController::Update() {
  if (!eventSystem) return;
  SceneObject* selected = eventSystem->selected();
  if (selected == currentSelectedGameobject.get()) return;
  if (!selected) {
    eventSystem->SetSelected(currentSelectedGameobject.get());
  } else {
    currentSelectedGameobject = selected;
  }
}

void MainMenu_KeyboardController::SetNextSelectedGameobject(Ref<SceneObject> NextGameObject) {
  if (!NextGameObject) return;
  // Remembered before it is selected, so the next Update finds both equal and does nothing.
  currentSelectedGameobject = NextGameObject;
  if (eventSystem) eventSystem->SetSelected(NextGameObject.get());
}

}  // namespace lw
