#pragma once

namespace lw {

class ComponentRegistry;

// NavMeshAgent and WaypointGroup.
void RegisterNavigation(ComponentRegistry& registry);

}  // namespace lw
