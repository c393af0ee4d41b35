/*
 * Tests on each frame whether the player is close enough and the game's controls are open, then
 * updates the prompt and lets the key run the action. Update sets inReach before the prompt and
 * the key read it; Use tests it again because a button can call it outside Update.
 */
#include "mission_ui/interact_prompt.h"

#include <cmath>

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace lw {

bool InteractPrompt::PlayerInReach() const {
  const SceneObject* player = world().FindWithTag("Player");
  if (!player || !player->activeInHierarchy()) return false;
  const float distance = glm::length(player->transform().position() - transform().position());
  // An infinite reach is refused, as it would match at any distance. The limit itself counts: with
  // a reach of 2.5, a player at 2.5 is in and one at 2.6 is out.
  return std::isfinite(reach) && distance <= reach;
}

void InteractPrompt::ShowPrompt(bool shown) {
  if (shown && promptLabel) promptLabel->text = prompt;
  // The object is switched only on a change, while the label is rewritten on each shown frame, so
  // an edited prompt appears at once.
  if (shown != showing_ && promptObject) promptObject->SetActive(shown);
  showing_ = shown;
}

void InteractPrompt::Use() {
  if (!inReach) return;
  onUse.Invoke();
}

void InteractPrompt::Update() {
  inReach = PlayerInReach() && GameplayAllowed(world());
  if (inReach) {
    check_.Require(promptObject, *this, "InteractPrompt.promptObject", "no prompt is shown");
  }
  ShowPrompt(inReach);
  const Input* input = world().FindService<Input>();
  if (inReach && input && !key.empty() && input->GetKeyDown(key)) Use();
}

void InteractPrompt::OnDisable() {
  inReach = false;
  ShowPrompt(false);
}

void InteractPrompt::OnDestroy() {
  ShowPrompt(false);
}

}  // namespace lw
