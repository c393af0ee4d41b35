#include "enemies/enemy_spawners_controller.h"

namespace lw {

// Placeholder bodies; the controller is being written.
void EnemySpawnersController::InitEnemies() {}
Routine EnemySpawnersController::WaitBeforeInstanitiateEnemy() {
  co_return;
}
Routine EnemySpawnersController::WaitBeforedestroyEnemy() {
  co_return;
}
void EnemySpawnersController::OnTriggerEnter(Collider&) {}
void EnemySpawnersController::OnTriggerExit(Collider&) {}

}  // namespace lw
