#pragma once

namespace lw {

class ComponentRegistry;

// Enemies and world triggers: EnemySpawner, EnemySpawnersController and DifficultySettings.
void RegisterEnemies(ComponentRegistry& registry);

}  // namespace lw
