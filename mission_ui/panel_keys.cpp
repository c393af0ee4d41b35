/*
 * Turns key presses into clicks on the panels' own buttons or calls to the screens, and holds the
 * gameplay gate while a panel is up. Update holds the gate, handles the keys and then holds it
 * again. The gate is held under one reason string, so both holds and the release in OnDisable must
 * use the same one.
 */
#include "mission_ui/panel_keys.h"

#include "mission_ui/ui_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"

namespace lw {

bool PanelKeys::Shown(const Ref<SceneObject>& object) {
  return object && object->activeInHierarchy();
}

bool PanelKeys::Usable(const Ref<Button>& button) {
  return button && button->gameObject().activeInHierarchy() && button->IsInteractable();
}

bool PanelKeys::AnyPanelOpen() const {
  for (const Ref<SceneObject>& panel : panels) {
    if (Shown(panel)) return true;
  }
  return false;
}

bool PanelKeys::CloseTopPanel() {
  for (const Ref<Button>& button : closeButtons) {
    if (Usable(button)) return button->Click();
  }
  return false;
}

void PanelKeys::OpenPause() {
  if (check_.Require(screens, *this, "PanelKeys.screens", "the pause menu does not open"))
    screens->openPauseMenu();
}

void PanelKeys::HandleKeys() {
  const Input* input = world().FindService<Input>();
  if (!input) return;
  // Read once before any key acts, so a panel that opens or closes below does not change the
  // choice made for this press.
  const bool open = AnyPanelOpen();
  auto pressed = [input](const std::string& action, const std::string& key) {
    return (!action.empty() && input->GetActionDown(action)) ||
           (!key.empty() && input->GetKeyDown(key));
  };
  // The close key is tested first and at most one branch runs, so a key that is also bound to
  // pause acts once per press, as the close key.
  if (!closeKey.empty() && input->GetKeyDown(closeKey)) {
    if (!open)
      OpenPause();
    else
      CloseTopPanel();
  } else if (pressed(objectivesAction, objectivesKey)) {
    if (Shown(objectivesPanel)) {
      if (Usable(objectivesClose)) objectivesClose->Click();
    } else if (!open && check_.Require(objectivesOpen, *this, "PanelKeys.objectivesOpen",
                                       "the objectives key does nothing")) {
      objectivesOpen->Click();
    }
  } else if (pressed(pauseAction, pauseKey)) {
    if (Shown(pausePanel))
      CloseTopPanel();
    else if (!open)
      OpenPause();
  }
}

void PanelKeys::HoldGate() {
  anyOpen = AnyPanelOpen();
  world().GetService<GameplayGate>().Hold(kGateReason, anyOpen);
  if (!anyOpen) return;
  // The panel's buttons need the pointer: a captured mouse would fire the gun instead.
  if (Input* input = world().FindService<Input>()) {
    input->SetCursorLocked(false);
    input->SetCursorVisible(true);
  }
}

// The first hold catches panels that other code switched since the last frame, before the keys are
// read.
void PanelKeys::Update() {
  HoldGate();
  HandleKeys();
  // Whatever the keys opened or closed holds the gate for the rest of this frame.
  HoldGate();
}

void PanelKeys::OnDisable() {
  // Update no longer runs once this is disabled, so a hold left here would keep the game's
  // controls shut.
  if (auto* gate = world().FindService<GameplayGate>()) gate->Hold(kGateReason, false);
  anyOpen = false;
}

}  // namespace lw
