#pragma once

namespace lw {

class ComponentRegistry;

// Enemies and world triggers: spawners, difficulty, activation volumes and small scene
// behaviours.
void RegisterEnemies(ComponentRegistry& registry);

}  // namespace lw
