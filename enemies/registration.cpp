#include "enemies/registration.h"

#include "enemies/enemy_spawner.h"
#include "enemies/enemy_spawners_controller.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterEnemies(ComponentRegistry& registry) {
  registry.Register<EnemySpawner>("EnemySpawner");
  registry.Register<EnemySpawnersController>("EnemySpawnersController");
}

}  // namespace lw
