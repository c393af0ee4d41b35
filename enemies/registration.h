#pragma once

namespace lw {

class ComponentRegistry;

// Enemies and world triggers: EnemySpawner and EnemySpawnersController.
void RegisterEnemies(ComponentRegistry& registry);

}  // namespace lw
