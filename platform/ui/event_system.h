#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/data/action_event.h"
#include "platform/ui/widgets.h"

namespace lw {

// Owns the keyboard and gamepad selection. Only the first enabled one counts; the UI system reads
// the keys and calls it.
class EventSystem : public Component {
 public:
  Ref<SceneObject> firstSelected;

  SceneObject* selected() const { return selected_.get(); }
  // null clears the selection.
  void SetSelected(SceneObject* object);
  // The selected object's name, or "" when none.
  std::string currentSelectedName() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<SceneObject> selected_;
};

// Designer actions on the first frame of its object and each time the object is shown: a menu
// that brings its labels and music in line with the settings when it opens, say.
class LifecycleEvents : public Component {
 public:
  ActionEvent onStart;
  ActionEvent onEnable;

  void Start() override { onStart.Invoke(); }
  void OnEnable() override { onEnable.Invoke(); }
};

// Raw pointer events for designers, e.g. hold-to-act buttons that act between down and up.
class EventTrigger : public Component, public PointerTarget {
 public:
  ActionEvent onPointerDown;
  ActionEvent onPointerUp;
  ActionEvent onPointerEnter;
  ActionEvent onPointerExit;

  void OnPointerEnter() override { onPointerEnter.Invoke(); }
  void OnPointerExit() override { onPointerExit.Invoke(); }
  void OnPointerDown(glm::vec2) override { onPointerDown.Invoke(); }
  void OnPointerUp(glm::vec2) override { onPointerUp.Invoke(); }
};

}  // namespace lw
