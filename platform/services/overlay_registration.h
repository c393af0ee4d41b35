#pragma once

namespace lw {
class ComponentRegistry;
}  // namespace lw

namespace lw::services {

// AdOverlay, the screen of the simulated full-screen adverts.
void RegisterAdOverlay(ComponentRegistry& registry);

}  // namespace lw::services
