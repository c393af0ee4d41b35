#include "ads/demo_scene.h"

#include "ads/ads_manager.h"
#include "platform/ui/widgets.h"

namespace lw {

void DemoScene::OnClickInter() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

void DemoScene::OnClickRewarded() {
  if (!AdsManager::Instance) return;
  Ref<Text> label = rewardedTxt;
  AdsManager::Instance->ShowRewarded([label] {
    if (label) label->text = "Reward Granted";
  });
}

void DemoScene::ShowBannerLow() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBannerLow();
}

void DemoScene::ShowBannerMedium() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBannerMedium();
}

}  // namespace lw
