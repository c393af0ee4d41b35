#pragma once

namespace lw {

class ComponentRegistry;

// Registers the Animator with its records and enums.
void RegisterAnimation(ComponentRegistry& registry);

}  // namespace lw
