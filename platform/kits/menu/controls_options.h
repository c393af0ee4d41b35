#pragma once

// The Controls panel of the options: the look settings and the key bindings.
//
// The panel builds its own widgets under its object when it wakes: one row per action of the
// binding table (its name and a button showing its keys and gamepad buttons), sliders for the
// look sensitivity, the scoped sensitivity and the field of view, an invert-Y switch, "Reset to
// defaults" and a message line. A scene needs only the panel object (with its background, title
// and back button) and this component.
//
// Rebinding: click an action's button, then press the key, mouse button or gamepad button to use.
// Escape cancels. A key another action has is swapped (the message says with what); a key the
// game keeps (F11) is refused. Every change is stored at once: the bindings under
// "inputBindings", the look settings under the keys PlayerMovement reads.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace lw {

class ControlsOptions : public Component {
 public:
  // Designer data (all optional).
  float rowHeight = 34.0f;
  int fontSize = 16;

  // Run time.
  const std::string& waitingFor() const { return waitingFor_; }  // the action being rebound
  const std::string& message() const { return message_; }

  // Shows or hides the panel (its own object), for menus with nothing else to switch panels.
  void Open();
  void Close();
  // The row buttons call this; the next key pressed is bound to the action.
  void StartRebind(const std::string& action);
  void CancelRebind();
  void ResetToDefaults();
  void ToggleInvertY();
  void SetSensitivity(float value);
  void SetScopedSensitivity(float value);
  void SetFieldOfView(float degrees);
  // Labels and sliders from the binding table and the store; runs when the panel is shown and
  // after every change.
  void Refresh();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Row {
    std::string action;
    Ref<Text> label;
    Ref<Text> binding;
  };
  void Build();
  void ShowMessage(std::string text);
  void Store(std::string_view key, float value);

  std::vector<Row> rows_;
  Ref<Slider> sensitivity_;
  Ref<Slider> scopedSensitivity_;
  Ref<Slider> fieldOfView_;
  Ref<Text> sensitivityValue_;
  Ref<Text> scopedSensitivityValue_;
  Ref<Text> fieldOfViewValue_;
  Ref<Text> invertY_;
  Ref<Text> message_text_;
  std::string waitingFor_;
  std::string message_;
  std::uint64_t startedOnFrame_ = 0;
  std::uint64_t finishedOnFrame_ = 0;
  bool built_ = false;
  bool refreshing_ = false;
};

}  // namespace lw
