/*
 * Hands each button press to the live advertising manager; only the rewarded advert needs a
 * callback.
 */
#include "ads/demo_scene.h"

#include "ads/ads_manager.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/ui/widgets.h"

namespace lw {

void DemoScene::OnClickInter() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

void DemoScene::OnClickRewarded() {
  if (!AdsManager::Instance) return;
  // The label and its text are captured by value, without `this`, because the reward can arrive
  // after this component has gone; the label is tested again then.
  Ref<Text> label = rewardedTxt;
  const std::string granted = world().GetService<Strings>().Get("ads.demo.rewardGranted");
  AdsManager::Instance->ShowRewarded([label, granted] {
    if (label) label->text = granted;
  });
}

void DemoScene::ShowBannerLow() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBannerLow();
}

void DemoScene::ShowBannerMedium() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBannerMedium();
}

}  // namespace lw
