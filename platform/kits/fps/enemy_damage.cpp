/*
 * Turns damage into lost hit points and, once they run out, into a single death: the game link is
 * told first, then onDeath, then the body is placed and the object destroyed.
 */
#include "platform/kits/fps/enemy_damage.h"

#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/fps_game_link.h"

namespace lw {

void EnemyDamage::Start() {
  FpsGameLink::EnemyEvent(world(), FpsGameLink::kEnemySpawned, gameObject());
}

void EnemyDamage::ApplyDamage(float amount) {
  // The negated test also refuses a NaN amount, which would otherwise spoil the hit points for
  // good.
  if (isDead || !(amount > 0.0f)) return;
  hitPoints -= amount;
  if (auto* ai = gameObject().GetComponentInParent<EnemyAI>()) ai->Alert();
  if (hitPoints <= 0.0f) Die();
}

void EnemyDamage::HeadShot() {
  if (isDead) return;
  killedByHeadShot = true;
  hitPoints = 0.0f;
  Die();
  // Sent after Die, so listeners get the killed event before the head-shot one.
  FpsGameLink::HeadShotKill(world());
}

void EnemyDamage::Die() {
  isDead = true;
  SceneObject& enemy = gameObject();
  FpsGameLink::EnemyEvent(world(), FpsGameLink::kEnemyKilled, enemy);
  onDeath.Invoke();
  if (bodyTemplate) {
    Instantiate(bodyTemplate, world(), enemy.transform().position(), enemy.transform().rotation());
  }
  world().Destroy(&enemy);
}

}  // namespace lw
