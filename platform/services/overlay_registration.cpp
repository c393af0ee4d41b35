#include "platform/services/overlay_registration.h"

#include "platform/data/registry.h"
#include "platform/services/ad_overlay.h"

namespace lw::services {

void RegisterAdOverlay(ComponentRegistry& registry) {
  registry.Register<AdOverlay>("AdOverlay")
      .Field("screen", &AdOverlay::screen)
      .Field("title", &AdOverlay::title)
      .Field("countdown", &AdOverlay::countdown)
      .Field("closeButton", &AdOverlay::closeButton)
      .Op("CloseAdvert", &AdOverlay::CloseAdvert);
}

}  // namespace lw::services
