#pragma once

namespace lw {

class ComponentRegistry;

// The first-person kit's components, records and enums.
void RegisterFps(ComponentRegistry& registry);

}  // namespace lw
