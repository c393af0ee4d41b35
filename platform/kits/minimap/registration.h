#pragma once

namespace lw {

class ComponentRegistry;

// Minimap and MinimapMarker.
void RegisterMinimap(ComponentRegistry& registry);

}  // namespace lw
