#include "platform/services/ad_overlay.h"

#include <cmath>
#include <string>

#include "platform/core/world.h"
#include "platform/services/ad_services.h"
#include "platform/ui/widgets.h"

namespace lw::services {
namespace {

std::string FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "advert";
    case AdFormat::Rewarded:
      return "rewarded video";
    case AdFormat::RewardedInterstitial:
      return "rewarded advert";
    case AdFormat::AppOpen:
      return "app-open advert";
  }
  return "advert";
}

}  // namespace

void AdOverlay::Start() {
  if (closeButton && !listening_) {
    closeButton->onClick.AddListener([this] { CloseAdvert(); });
    listening_ = true;
  }
  if (screen) screen->SetActive(false);
}

void AdOverlay::CloseAdvert() {
  if (auto* ads = world().FindService<AdServices>()) ads->screen().CloseEarly();
}

void AdOverlay::LateUpdate() {
  auto* ads = world().FindService<AdServices>();
  const auto showing = ads ? ads->screen().Current() : std::nullopt;
  if (screen && screen->activeSelf() != showing.has_value()) screen->SetActive(showing.has_value());
  if (!showing) return;
  if (title) {
    title->text = std::string(DisplayName(showing->network)) + " " + FormatName(showing->format);
  }
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, showing->secondsLeft)));
  if (countdown) {
    countdown->text = showing->rewarded && !showing->canCloseEarly
                          ? "Reward in " + std::to_string(seconds)
                          : std::to_string(seconds);
  }
  if (closeButton) closeButton->gameObject().SetActive(showing->canCloseEarly);
}

}  // namespace lw::services
