#pragma once

// The keys of a mission's panels, and the rule that a panel on screen has the keyboard and the
// pointer to itself.
//
// - While any of `panels` is shown, the game's own controls (fire, grenade, moving, looking,
//   picking up) are shut through the `GameplayGate`, and the cursor is free for the panel's
//   buttons. The gate stays shut after the last panel goes until the pointer is up, so the click
//   on a CLOSE button never becomes a shot.
// - The key that opens a panel closes it again: the "Objectives" action (O) the objectives,
//   the "Pause" action (P) the pause menu.
// - `closeKey` (Escape) closes the top panel by clicking the first shown, usable button of
//   `closeButtons` (list them top first); with no panel up it opens the pause menu. A panel
//   without a close button (the results) stays.
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class SceneObject;
class UIController;

class PanelKeys : public Component {
 public:
  static constexpr const char* kGateReason = "panels";

  // Designer data.
  Ref<UIController> screens;
  std::vector<Ref<SceneObject>> panels;
  std::vector<Ref<Button>> closeButtons;
  std::string closeKey = "Escape";
  // The pause and objectives keys are the binding table's actions, so a rebind moves them; a
  // key named here works as well.
  std::string pauseAction = "Pause";
  std::string pauseKey;
  Ref<SceneObject> pausePanel;
  std::string objectivesAction = "Objectives";
  std::string objectivesKey;
  Ref<SceneObject> objectivesPanel;
  Ref<Button> objectivesOpen;
  Ref<Button> objectivesClose;

  // Run-time: a panel was shown at the end of the last frame.
  bool anyOpen = false;

  bool AnyPanelOpen() const;
  // Clicks the top panel's close button; false when no shown panel has one.
  bool CloseTopPanel();

  void Update() override;
  void OnDisable() override;

 private:
  static bool Shown(const Ref<SceneObject>& object);
  static bool Usable(const Ref<Button>& button);
  void OpenPause();
  void HandleKeys();
  void HoldGate();

  DesignerCheck check_;
};

}  // namespace lw
