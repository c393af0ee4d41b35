#pragma once

// The panel that announces a completed objective: it scales in from zero when shown, has the
// mission manager type the message into its label, and hides itself (back to scale zero) once
// the text has stood for a second.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class InteractionPanel : public Component {
 public:
  // Designer data.
  Ref<Text> description;              // where the message is typed
  float typeCharacterOffset = 0.05f;  // seconds between typed characters

  // Run-time.
  std::string message;
  bool isScaling = false;
  float targetScale = 0.0f;
  float currentScale = 0.0f;
  float currentVelocity = 0.0f;
  float timeToScale = 0.15f;  // designer may override

  // Sets the message for objective number `index` and shows the panel.
  void InitPanel(int index);
  // Empties the label.
  void ResetPanel();
  // One frame of the scale animation.
  void ScaleAnimation();
  static bool IsApproximately(float a, float b, float tolerance);

  void Awake() override { check_.RequireFields(*this); }
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void StartTyping();

  DesignerCheck check_;
};

}  // namespace lw
