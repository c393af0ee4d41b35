#pragma once

// Places one enemy where its scene object stands: on its first frame it creates the enemy from a
// template and configures it through the first-person kit's set-up call.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/data/scene_loader.h"

namespace lw {

class WaypointGroup;

class EnemySpawner : public Component {
 public:
  static constexpr std::string_view kNoRouteError =
      "Enemy Type is patrolling so you should assign Waypoints group.";

  // Designer data, all of it; the template's first child carries the kit's EnemyAI.
  TemplateRef enemy;
  Ref<WaypointGroup> waypoints;
  std::string enemyName;
  bool walkOnPatrol = false;
  bool standWatch = false;
  bool huntPlayer = false;
  bool patrolOnce = false;
  bool isSniper = false;
  float hitPoints = 0.0f;
  float damage = 0.0f;

  // Places the enemy; a spawner places at most one in its life, so later calls do nothing.
  void InstanitateEnemy();

  void Awake() override { check_.RequireFields(*this); }
  void Start() override;

 private:
  DesignerCheck check_;
  bool spawned_ = false;  // had its turn: placed its enemy or gave up
};

}  // namespace lw
