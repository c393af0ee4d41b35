#include "enemies/enemy_spawner.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/waypoint_group.h"

namespace lw {

void EnemySpawner::Start() {
  InstanitateEnemy();
}

void EnemySpawner::InstanitateEnemy() {
  if (spawned_) return;
  spawned_ = true;

  if ((patrolOnce || walkOnPatrol) && !waypoints) {
    Log::Error(kNoRouteError);
    world().Destroy(&gameObject());
    return;
  }
  if (!enemy) return;  // reported at Awake

  SceneObject* instance = Instantiate(enemy, world(), transform().position(),
                                      glm::quat(1.0f, 0.0f, 0.0f, 0.0f), nullptr);
  if (!instance) return;  // the loader has logged why

  Transform* first = instance->transform().GetChild(0);
  EnemyAI* ai = first ? first->gameObject().GetComponent<EnemyAI>() : nullptr;
  if (!check_.Require(ai != nullptr, *this, "EnemySpawner.enemy (EnemyAI on its first child)",
                      "the placed enemy is not set up"))
    return;

  // The kit replaces the hit points of soldiers with the difficulty's on the enemy's first frame.
  ai->Setup(waypoints, walkOnPatrol, standWatch, huntPlayer, patrolOnce, hitPoints, damage,
            enemyName, isSniper, gameObject().name());
}

}  // namespace lw
