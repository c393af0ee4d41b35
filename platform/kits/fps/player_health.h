#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"
#include "platform/media/audio.h"

namespace lw {

// The player's hit points. Dying (hit points at 0) raises onDeath once. Each hit taken plays
// `hurtSound` through the player's AudioSource.
class PlayerHealth : public Component {
 public:
  float hitPoints = 100.0f;
  float maxHitPoints = 100.0f;
  bool invulnerable = false;
  AudioClipPtr hurtSound;
  bool isDead = false;
  ActionEvent onDeath;

  // Ignored while invulnerable or dead, and for amounts of zero or less.
  void ApplyDamage(float amount);
  // The same, from something at world position `from` (the HUD points towards it).
  void ApplyDamageFrom(float amount, const glm::vec3& from);
  // Capped at maxHitPoints; nothing for the dead.
  void Heal(float amount);

  // A mission scene starts at normal speed whatever the last scene left behind, and takes a
  // waiting health bonus once.
  void Start() override;

  static constexpr float kHealthBonus = 30.0f;

 private:
  void TakeHit(float amount, const glm::vec3& from, bool fromKnown);

  DesignerCheck check_;
};

}  // namespace lw
