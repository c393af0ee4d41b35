#pragma once

namespace lw {

class ComponentRegistry;

// The in-mission interface: heads-up display, screens, intro and display and sound options.
void RegisterMissionUi(ComponentRegistry& registry);

}  // namespace lw
