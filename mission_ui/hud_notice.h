#pragma once

// A short message on screen ("Saved", "Save failed"), gone after `seconds` of real time so it
// also clears while the game is paused. Put it on a canvas named "Notices": the mission screens
// leave that canvas up when they hide the others, so a message shows over any panel.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class SceneObject;
class Text;

class HudNotice : public Component {
 public:
  // Designer data: the object shown with the message, and the label it is written on.
  Ref<SceneObject> notice;
  Ref<Text> label;
  float seconds = 2.0f;

  // Run-time: what Show was given (a key or a text), "" when nothing is shown.
  std::string shownText;

  // `text` is a key of the string table ("mission.notice.saved") or, when it is not one, the
  // text itself.
  void Show(const std::string& text);
  void Hide();

  void Start() override;
  void Update() override;

 private:
  DesignerCheck check_;
  double hideAt_ = 0.0;
};

}  // namespace lw
