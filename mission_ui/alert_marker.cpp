/*
 * Copies the enemy's alert state to its minimap marker every frame.
 */
#include "mission_ui/alert_marker.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/minimap/minimap_marker.h"

namespace lw {

void AlertMarker::Start() {
  marker_ = GetComponent<MinimapMarker>();
  ai_ = GetComponent<EnemyAI>();
  damage_ = GetComponent<EnemyDamage>();
  if (!marker_ || !ai_) {
    Log::Error("Designer error: \"" + name() + "\": AlertMarker needs a MinimapMarker and an " +
               "EnemyAI on its object; the enemy is not shown on the map");
  }
  // Sets the marker at once instead of leaving the scene's setting until the next update.
  Update();
}

void AlertMarker::Update() {
  if (!marker_) return;
  // An enemy without an EnemyDamage counts as alive. A missing EnemyAI keeps the marker hidden.
  const bool alive = !damage_ || !damage_->isDead;
  shown = ai_ && ai_->alerted && alive;
  marker_->isActive = shown;
}

void AlertMarker::OnDisable() {
  if (marker_) marker_->isActive = false;
  shown = false;
}

}  // namespace lw
