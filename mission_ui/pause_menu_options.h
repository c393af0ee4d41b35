#pragma once

// The pause menu's caption and description of the highlighted entry; highlighting "Options"
// shows the display and sound options. The in-mission screens reset it each time the pause menu
// opens.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class SceneObject;
class Text;

class PauseMenuOptions : public Component {
 public:
  // Designer data.
  Ref<Text> SelectedItemText;      // the highlighted entry's name
  Ref<Text> SelectedItemInfoText;  // its description
  Ref<SceneObject> OptionsContainer;

  // Back to "Resume" with the options hidden.
  void Init();
  // A pause-menu entry is highlighted, `name` its caption. Known captions also set the
  // description and the options' visibility; others change only the caption.
  void OnHoverTextChange(const std::string& name);

  void Awake() override { check_.RequireFields(*this); }

 private:
  void SetText(const Ref<Text>& label, const std::string& text);
  void ShowOptions(bool shown);

  DesignerCheck check_;
};

}  // namespace lw
