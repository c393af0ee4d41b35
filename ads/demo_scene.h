#pragma once

// The ad test scene's buttons: an interstitial, a rewarded advert that reports its reward on a
// label, and the two AdMob banners. Each does nothing without an advertising manager.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Text;

class DemoScene : public Component {
 public:
  Ref<Text> rewardedTxt;

  void OnClickInter();
  void OnClickRewarded();
  void ShowBannerLow();
  void ShowBannerMedium();
};

}  // namespace lw
