#pragma once

namespace lw {

class ComponentRegistry;

// The in-mission interface: StatusBar and UIController.
void RegisterMissionUi(ComponentRegistry& registry);

}  // namespace lw
