/*
 * Grows the announcement panel to full size and then has its message typed. InitPanel stores the
 * text and activates the object; OnEnable arms the animation, Update runs it frame by frame, and
 * arrival at full size starts the typing. The manager's TypeText routine later deactivates the
 * object, which leads to OnDisable.
 */
#include "mission/interaction_panel.h"

#include <cmath>
#include <string>

#include "mission/my_game_manager.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/media/audio.h"

namespace lw {

void InteractionPanel::InitPanel(int index) {
  message = "Congratulation Soldier! \nYour Objective " + std::to_string(index) + " is completed.";
  // Already showing: the new message waits for the next showing, the scale-in is not restarted.
  gameObject().SetActive(true);
}

void InteractionPanel::ResetPanel() {
  if (description) description->text.clear();
}

bool InteractionPanel::IsApproximately(float a, float b, float tolerance) {
  return std::fabs(a - b) < tolerance;
}

void InteractionPanel::OnEnable() {
  targetScale = 1.0f;
  isScaling = true;
  auto* sound = GetComponent<AudioSource>();
  if (check_.Require(sound != nullptr, *this, "InteractionPanel (AudioSource)",
                     "the panel opens silently")) {
    sound->Play();
  }
}

void InteractionPanel::OnDisable() {
  targetScale = 0.0f;
  isScaling = false;
  ResetPanel();
}

void InteractionPanel::Update() {
  if (isScaling) ScaleAnimation();
}

void InteractionPanel::ScaleAnimation() {
  Transform& t = transform();
  // The speed carries over between frames in currentVelocity. Being closer than 0.01 counts as
  // arrived: 0.993 snaps to 1 and typing starts once, because isScaling then goes off.
  currentScale = SmoothDamp(t.localScale().x, targetScale, currentVelocity, timeToScale,
                            world().clock().deltaTime());
  t.SetLocalScale(glm::vec3(currentScale));
  if (!IsApproximately(t.localScale().x, targetScale, 0.01f)) return;
  t.SetLocalScale(glm::vec3(targetScale));
  isScaling = false;
  StartTyping();
  if (targetScale == 0.0f) ResetPanel();
}

void InteractionPanel::StartTyping() {
  myGameManager* manager = myGameManager::Instance.get();
  if (!check_.Require(manager != nullptr, *this, "myGameManager.Instance",
                      "the panel stays up without text")) {
    return;
  }
  // TypeText takes the message by value, so a later InitPanel does not change text already being
  // typed.
  StartRoutine(manager->TypeText(description, message, typeCharacterOffset));
}

}  // namespace lw
