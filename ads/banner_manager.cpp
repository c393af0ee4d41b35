/*
 * Passes large-banner calls on to whichever advertising manager is live at that moment.
 */
#include "ads/banner_manager.h"

#include "ads/ads_manager.h"

namespace lw {

void BannerManager::Start() {
  instance = Ref<BannerManager>(this);
}

void BannerManager::OnDestroy() {
  // A banner manager started later may have taken `instance` over; that one must stay registered.
  if (instance.get() == this) instance = {};
}

void BannerManager::ShowLargeBanner() {
  if (AdsManager::Instance) AdsManager::Instance->ShowLargeBanner(services::AdPosition::BottomLeft);
}

void BannerManager::HideLargeBanner() {
  if (AdsManager::Instance) AdsManager::Instance->HideLargeBanner();
}

}  // namespace lw
