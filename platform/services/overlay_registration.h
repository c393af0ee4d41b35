#pragma once

namespace lw {
class ComponentRegistry;
}  // namespace lw

namespace lw::services {

// AdOverlay, the screen of the simulated adverts, and AdBanner, one banner on it.
void RegisterAdOverlay(ComponentRegistry& registry);

}  // namespace lw::services
