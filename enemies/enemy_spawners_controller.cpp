#include "enemies/enemy_spawners_controller.h"

#include <string>

#include "platform/core/scene_object.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/physics/colliders.h"

namespace lw {

void EnemySpawnersController::Awake() {
  // Entries empty from the start are the designers' mistake; ones that empty later are enemies
  // killed and removed, which the routines pass over quietly.
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    check_.Require(spawners[i], *this, {"EnemySpawnersController.spawners", i},
                   "that entry is passed over");
  }
}

void EnemySpawnersController::InitEnemies() {
  StartRoutine(WaitBeforeInstanitiateEnemy());
}

void EnemySpawnersController::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Player")) StartRoutine(WaitBeforeInstanitiateEnemy());
}

void EnemySpawnersController::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Player")) StartRoutine(WaitBeforedestroyEnemy());
}

Routine EnemySpawnersController::WaitBeforeInstanitiateEnemy() {
  // By position, each entry read afresh after the wait before it: one killed meanwhile reads empty.
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    if (SceneObject* entry = spawners[i].get()) entry->SetActive(true);
    co_await Wait(timeOffset);
  }
}

Routine EnemySpawnersController::WaitBeforedestroyEnemy() {
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    if (SceneObject* entry = spawners[i].get()) {
      // An entry without the kit's AI cannot be attacking, so it goes off like the others.
      const EnemyAI* ai = entry->GetComponent<EnemyAI>();
      if (!ai || !ai->attacking) entry->SetActive(false);
    }
    co_await Wait(timeOffset);
  }
}

}  // namespace lw
