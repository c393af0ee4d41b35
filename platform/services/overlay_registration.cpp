/*
 * Registers two component types under string names, with their fields, read-only values and one
 * operation.
 */
#include "platform/services/overlay_registration.h"

#include "platform/data/registry.h"
#include "platform/services/ad_overlay.h"

namespace lw::services {

// Renaming a C++ member does not change its registered string.
void RegisterAdOverlay(ComponentRegistry& registry) {
  registry.Register<AdOverlay>("AdOverlay")
      .Field("screen", &AdOverlay::screen)
      .Field("title", &AdOverlay::title)
      .Field("countdown", &AdOverlay::countdown)
      .Field("closeButton", &AdOverlay::closeButton)
      .Field("banners", &AdOverlay::banners)
      .Field("bannerTemplate", &AdOverlay::bannerTemplate)
      .Op("CloseAdvert", &AdOverlay::CloseAdvert);
  // The label is a plain field, while what describes the banner (network, size, position) is
  // registered read only.
  registry.Register<AdBanner>("AdBanner")
      .Field("label", &AdBanner::label)
      .ReadOnly("network", &AdBanner::network)
      .ReadOnly("sizeName", &AdBanner::sizeName)
      .ReadOnly("size", &AdBanner::size)
      .ReadOnly("position", &AdBanner::position);
}

}  // namespace lw::services
