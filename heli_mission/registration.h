#pragma once

namespace lw {

class ComponentRegistry;

// The helicopter mission's component types.
void RegisterHeliMission(ComponentRegistry& registry);

}  // namespace lw
