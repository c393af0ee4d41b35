#pragma once

namespace lw {

class ComponentRegistry;

// Registers every component type of the engine and the game, once, at start-up.
void RegisterAllComponents(ComponentRegistry& registry);

}  // namespace lw
