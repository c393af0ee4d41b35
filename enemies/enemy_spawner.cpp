#include "enemies/enemy_spawner.h"

namespace lw {

// Placeholder bodies; the spawner is being written.
void EnemySpawner::InstanitateEnemy() {}
void EnemySpawner::Start() {}

}  // namespace lw
