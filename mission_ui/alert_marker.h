#pragma once

// Puts an enemy on the minimap only while it hunts the player: the `MinimapMarker` on the same
// object is shown while the enemy's `EnemyAI` is alerted and it is alive, hidden otherwise, so
// the map gives away no patrol the player has not been seen by.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class EnemyAI;
class EnemyDamage;
class MinimapMarker;

class AlertMarker : public Component {
 public:
  // Run-time: the marker is shown.
  bool shown = false;

  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  Ref<MinimapMarker> marker_;
  Ref<EnemyAI> ai_;
  Ref<EnemyDamage> damage_;
};

}  // namespace lw
