/*
 * Keeps the player's hit points: both damage calls meet in TakeHit, which is also where death is
 * decided, and Heal works against the maximum.
 */
#include "platform/kits/fps/player_health.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/fps_sound.h"
#include "platform/prefs/preference_store.h"

namespace lw {

void PlayerHealth::Start() {
  world().clock().SetSpeed(1.0f);
  if (auto* prefs = world().FindService<PreferenceStore>();
      prefs && prefs->GetInt("doubleHealth") == 1) {
    // Cleared as it is used, so one purchase of 30 points, 100 to 130, is not given again at the
    // next start.
    prefs->SetInt("doubleHealth", 0);
    // A flat bonus on top of the current hit points, even past the maximum.
    hitPoints += kHealthBonus;
  }
}

void PlayerHealth::ApplyDamage(float amount) {
  TakeHit(amount, glm::vec3(0.0f), false);
}

void PlayerHealth::ApplyDamageFrom(float amount, const glm::vec3& from) {
  TakeHit(amount, from, true);
}

void PlayerHealth::TakeHit(float amount, const glm::vec3& from, bool fromKnown) {
  if (invulnerable || isDead || !(amount > 0.0f)) return;
  hitPoints -= amount;
  CombatEffects::PlayerHurt(world(), from, fromKnown, amount);
  PlayFpsSound(*this, nullptr, hurtSound, check_, "PlayerHealth's AudioSource");
  if (hitPoints <= 0.0f) {
    hitPoints = 0.0f;
    // Set before onDeath, so damage dealt by a listener is ignored and cannot raise it again.
    isDead = true;
    onDeath.Invoke();
  }
}

void PlayerHealth::Heal(float amount) {
  if (isDead || !(amount > 0.0f)) return;
  // The outer max protects a bonus: at 130 of 100, healing 30 gives min(100, 160) = 100, and 130
  // is kept.
  hitPoints = std::max(hitPoints, std::min(maxHitPoints, hitPoints + amount));
}

}  // namespace lw
