#pragma once

// "E: take the blueprint": a prompt on the heads-up display while the player stands within
// `reach` metres of this object, and the key that then runs `onUse`. Nothing is taken by walking
// into it, so furniture in the way (a table under the blueprint) is only furniture.
//
// The prompt is hidden while a panel has the game's keys (`GameplayGate`) and when this object
// goes (taken, switched off or destroyed).
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"

namespace lw {

class SceneObject;
class Text;

class InteractPrompt : public Component {
 public:
  // Designer data.
  std::string prompt = "E: use";
  std::string key = "E";
  float reach = 2.5f;             // metres from the player's position to this object's
  Ref<SceneObject> promptObject;  // shown while in reach
  Ref<Text> promptLabel;          // gets `prompt`
  ActionEvent onUse;

  // Run-time.
  bool inReach = false;

  // Runs `onUse` when the player is in reach (the key, or a touch button's click).
  void Use();

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool PlayerInReach() const;
  void ShowPrompt(bool shown);

  DesignerCheck check_;
  bool showing_ = false;
};

}  // namespace lw
