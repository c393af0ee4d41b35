#pragma once

// A place of interest. Inside its volume the objective button is shown; pressing it shows the
// objective screen and a designer-chosen object for five seconds, after which the place counts as
// one completed task on the status bar.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class Collider;
class SceneObject;
class myGameManager;
struct ObjectiveAction;

class ObjectiveTrigger : public Component {
 public:
  static constexpr float kShowSeconds = 5.0f;
  static constexpr float kMarkerLingerSeconds = 1.0f;

  // Designer data.
  Ref<SceneObject> objective;  // shown while the objective screen is up; may be empty
  bool lastObjective = false;  // the task counts on entry, without a press

  bool once = false;  // run-time: the task has been counted

  // The objective button's click action while the player stands inside.
  void Action();
  // Ends the display; also called by name 5 s after Action.
  void Over();

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  myGameManager* Manager();
  ObjectiveAction ButtonAction();

  DesignerCheck check_;
};

}  // namespace lw
