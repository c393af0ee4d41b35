#include "ads/registration.h"

#include "ads/ads_manager.h"
#include "ads/banner_manager.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterAds(ComponentRegistry& registry) {
  registry.Register<AdsManager>("AdsManager")
      .Op("ShowInterstitial", &AdsManager::ShowInterstitial)
      .Op("ShowBanner", &AdsManager::ShowBanner)
      .Op("HideBanner", &AdsManager::HideBanner)
      .Op("HideLargeBanner", &AdsManager::HideLargeBanner);
  registry.Register<BannerManager>("BannerManager")
      .Op("ShowLargeBanner", &BannerManager::ShowLargeBanner)
      .Op("HideLargeBanner", &BannerManager::HideLargeBanner);
}

}  // namespace lw
