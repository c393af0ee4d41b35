#include "ads/ads_manager.h"

#include <utility>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

void AdsManager::Awake() {
  if (Instance) return;  // the first manager keeps the role
  Instance = Ref<AdsManager>(this);
  world().DontDestroyOnLoad(&gameObject());
}

void AdsManager::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void AdsManager::ShowInterstitial() {
  ++requests_.interstitial;
  Log::Info("AdsManager: interstitial requested");
}

void AdsManager::ShowRewarded(std::function<void()> successCallBack) {
  ++requests_.rewarded;
  Log::Info("AdsManager: rewarded video requested; none ready");
  // No network has a video ready, so no reward is ever reported for this request.
  (void)std::move(successCallBack);
}

bool AdsManager::IsRewardedAvailable() const {
  return false;
}

void AdsManager::ShowBanner() {
  ++requests_.bannerShown;
  Log::Info("AdsManager: banner shown");
}

void AdsManager::HideBanner() {
  ++requests_.bannerHidden;
  Log::Info("AdsManager: banner hidden");
}

void AdsManager::ShowLargeBanner(services::AdPosition adPosition) {
  ++requests_.largeBannerShown;
  largeBannerPosition_ = adPosition;
  Log::Info("AdsManager: large banner shown");
}

void AdsManager::HideLargeBanner() {
  ++requests_.largeBannerHidden;
  Log::Info("AdsManager: large banner hidden");
}

}  // namespace lw
