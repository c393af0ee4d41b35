#include "enemies/registration.h"

#include "enemies/difficulty_settings.h"
#include "enemies/enemy_spawner.h"
#include "enemies/enemy_spawners_controller.h"
#include "platform/data/registry.h"
#include "platform/nav/waypoint_group.h"
#include "platform/ui/widgets.h"

namespace lw {

void RegisterEnemies(ComponentRegistry& registry) {
  registry.Register<EnemySpawner>("EnemySpawner")
      .Field("enemy", &EnemySpawner::enemy)
      .Field("waypoints", &EnemySpawner::waypoints)
      .Field("enemyName", &EnemySpawner::enemyName)
      .Field("walkOnPatrol", &EnemySpawner::walkOnPatrol)
      .Field("standWatch", &EnemySpawner::standWatch)
      .Field("huntPlayer", &EnemySpawner::huntPlayer)
      .Field("patrolOnce", &EnemySpawner::patrolOnce)
      .Field("isSniper", &EnemySpawner::isSniper)
      .Field("hitPoints", &EnemySpawner::hitPoints)
      .Field("damage", &EnemySpawner::damage)
      .Op("InstanitateEnemy", &EnemySpawner::InstanitateEnemy);

  registry.Register<EnemySpawnersController>("EnemySpawnersController")
      .Field("spawners", &EnemySpawnersController::spawners)
      .Field("timeOffset", &EnemySpawnersController::timeOffset)
      .Op("InitEnemies", &EnemySpawnersController::InitEnemies);

  using Row = DifficultySettings::difficulty;
  registry.RegisterRecord<Row>("difficulty")
      .Field("Level", &Row::Level)
      .Field("_button", &Row::_button)
      .Field("enemySoldierHealth", &Row::enemySoldierHealth)
      .Field("enemySoldierAttackRange", &Row::enemySoldierAttackRange)
      .Field("enemySoldierListenRange", &Row::enemySoldierListenRange)
      .Field("enemySoldierDamage", &Row::enemySoldierDamage);
  registry.Register<DifficultySettings>("DifficultySettings")
      .Field("gameDifficulty", &DifficultySettings::gameDifficulty)
      .Op("setDifficulty", &DifficultySettings::setDifficulty);
}

}  // namespace lw
