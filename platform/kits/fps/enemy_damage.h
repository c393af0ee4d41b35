#pragma once

#include "platform/core/component.h"
#include "platform/data/action_event.h"
#include "platform/data/scene_loader.h"

namespace lw {

// An enemy's hit points. Reports the enemy to the game when it starts and when it dies; a dead
// enemy's object is removed and `bodyTemplate` (when set) is placed where it stood.
class EnemyDamage : public Component {
 public:
  float hitPoints = 100.0f;
  TemplateRef bodyTemplate;
  bool isDead = false;
  bool killedByHeadShot = false;
  ActionEvent onDeath;

  // Being hurt also puts the enemy's AI on the player's trail.
  void ApplyDamage(float amount);
  // Kills outright and counts as a head-shot kill.
  void HeadShot();

  void Start() override;

 private:
  void Die();
};

}  // namespace lw
