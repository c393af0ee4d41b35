#pragma once

// The advertising manager: the one place the game asks for adverts. Every caller checks
// `AdsManager::Instance` first, so every mission and menu runs without one.
//
// This first slice keeps the public operations and the single instance; each request is written
// to the debug log and counted. The networks behind it come with the manager's own flows.
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/services/mobile_ads.h"

namespace lw {

class AdsManager : public Component {
 public:
  // The live manager. A second manager is left unregistered and stays inert.
  static inline Ref<AdsManager> Instance;

  // How often each request came, for the designer's debug overlay and for tests.
  struct Requests {
    int interstitial = 0;
    int rewarded = 0;
    int bannerShown = 0;
    int bannerHidden = 0;
    int largeBannerShown = 0;
    int largeBannerHidden = 0;
  };

  void ShowInterstitial();
  // `successCallBack` runs at most once, on the main thread, and only when a network reports the
  // reward earned; nothing is reported when no advert is shown.
  void ShowRewarded(std::function<void()> successCallBack);
  bool IsRewardedAvailable() const;
  void ShowBanner();
  void HideBanner();
  void ShowLargeBanner(services::AdPosition adPosition);
  void HideLargeBanner();

  const Requests& requests() const { return requests_; }
  services::AdPosition largeBannerPosition() const { return largeBannerPosition_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  Requests requests_;
  services::AdPosition largeBannerPosition_ = services::AdPosition::Bottom;
};

}  // namespace lw
