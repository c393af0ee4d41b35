#pragma once

// Keeps keyboard and gamepad input with a selected element: when a touch on empty space clears
// the event system's selection, the element last selected is selected again.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class EventSystem;
class SceneObject;

class MainMenu_KeyboardController : public Component {
 public:
  Ref<EventSystem> eventSystem;
  Ref<SceneObject> currentSelectedGameobject;

  void SetNextSelectedGameobject(Ref<SceneObject> NextGameObject);

  void Start() override;
  void Update() override;
};

}  // namespace lw
