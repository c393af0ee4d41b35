/*
 * Binds text names to members of the advertising components, so that they can be reached through
 * the registry. The enums go in first, then AdsManager, BannerManager, ConsentManagementSystem and
 * DemoScene, each as one chained expression. Field takes the values a designer sets, ReadOnly the
 * run-time flags and Op the methods. The text is independent of the C++ identifier beside it, so a
 * renamed member keeps its old text until that is changed too.
 */
#include "ads/registration.h"

#include "ads/ads_manager.h"
#include "ads/banner_manager.h"
#include "ads/consent_management_system.h"
#include "ads/demo_scene.h"
#include "platform/data/registry.h"
#include "platform/services/level_play.h"
#include "platform/services/mobile_ads.h"
#include "platform/ui/widgets.h"

namespace lw {

void RegisterAds(ComponentRegistry& registry) {
  using services::AdPosition;
  // Serves two AdsManager fields, bannerPosition and largeBannerPosition, and the argument of
  // ShowLargeBanner. These names begin with a small letter, unlike those of AppState below.
  registry.RegisterEnum<AdPosition>("AdPosition", {{"top", AdPosition::Top},
                                                   {"bottom", AdPosition::Bottom},
                                                   {"topLeft", AdPosition::TopLeft},
                                                   {"topRight", AdPosition::TopRight},
                                                   {"bottomLeft", AdPosition::BottomLeft},
                                                   {"bottomRight", AdPosition::BottomRight},
                                                   {"center", AdPosition::Center}});
  // The registered name differs from the C++ type, so a search for LevelPlayBannerPosition in text
  // data finds nothing. It offers two places only; an AdPosition name such as "center" has no
  // counterpart.
  registry.RegisterEnum<services::LevelPlayBannerPosition>(
      "IronSourceBannerPosition", {{"top", services::LevelPlayBannerPosition::Top},
                                   {"bottom", services::LevelPlayBannerPosition::Bottom}});
  // Serves the argument of OnAppStateChanged; no field registered here has this type.
  registry.RegisterEnum<services::AppState>("AppState",
                                            {{"Foreground", services::AppState::Foreground},
                                             {"Background", services::AppState::Background}});

  // The Field entries match the header's designer fields, and the ReadOnly entries its public bool
  // flags of run-time state. The operations return nothing, and only ShowLargeBanner and
  // OnAppStateChanged take an argument. Methods that need a reward callback, such as ShowRewarded
  // and ShowISRewarded, are absent, as are the handlers that take a network's event data. The
  // operation names copy the C++ spelling letter for letter, "LoadUnityInterstital" and
  // "AddISListerners" among them, so respelling a method means changing its text, and whatever
  // looks it up, in step.
  registry.Register<AdsManager>("AdsManager")
      .Field("bannerPosition", &AdsManager::bannerPosition)
      .Field("largeBannerPosition", &AdsManager::largeBannerPosition)
      .Field("isTestMode", &AdsManager::isTestMode)
      .Field("isChildDirected", &AdsManager::isChildDirected)
      .Field("loadScene", &AdsManager::loadScene)
      .Field("bannerIdLow", &AdsManager::bannerIdLow)
      .Field("bannerIdMedium", &AdsManager::bannerIdMedium)
      .Field("interId", &AdsManager::interId)
      .Field("rewardedId", &AdsManager::rewardedId)
      .Field("appOpenId", &AdsManager::appOpenId)
      .Field("largeBannerId", &AdsManager::largeBannerId)
      .Field("rewardedInterId", &AdsManager::rewardedInterId)
      .Field("UnityId", &AdsManager::UnityId)
      .Field("unityInterId", &AdsManager::unityInterId)
      .Field("unityRewardedId", &AdsManager::unityRewardedId)
      .Field("ironsourceId", &AdsManager::ironsourceId)
      .Field("ironsourceBannerPosition", &AdsManager::ironsourceBannerPosition)
      .ReadOnly("showAd", &AdsManager::showAd)
      .ReadOnly("canShow", &AdsManager::canShow)
      .ReadOnly("isShownAd", &AdsManager::isShownAd)
      .ReadOnly("lowBannerAvailable", &AdsManager::lowBannerAvailable)
      .ReadOnly("mediumBannerAvailable", &AdsManager::mediumBannerAvailable)
      .ReadOnly("adAvailable", &AdsManager::adAvailable)
      .ReadOnly("isAdShown", &AdsManager::isAdShown)
      .ReadOnly("isReadyInter", &AdsManager::isReadyInter)
      .ReadOnly("isReadyRewarded", &AdsManager::isReadyRewarded)
      .ReadOnly("isISBannerAvailable", &AdsManager::isISBannerAvailable)
      .Op("ShowInterstitial", &AdsManager::ShowInterstitial)
      .Op("ShowBanner", &AdsManager::ShowBanner)
      .Op("HideBanner", &AdsManager::HideBanner)
      .Op("ShowLargeBanner", &AdsManager::ShowLargeBanner)
      .Op("HideLargeBanner", &AdsManager::HideLargeBanner)
      .Op("ShowBannerLow", &AdsManager::ShowBannerLow)
      .Op("ShowBannerMedium", &AdsManager::ShowBannerMedium)
      .Op("HideBannerLow", &AdsManager::HideBannerLow)
      .Op("HideBannerMedium", &AdsManager::HideBannerMedium)
      .Op("InitializeSDKs", &AdsManager::InitializeSDKs)
      .Op("LoadAllAds", &AdsManager::LoadAllAds)
      .Op("LoadScene", &AdsManager::LoadScene)
      .Op("Uncheck_AdShown", &AdsManager::Uncheck_AdShown)
      .Op("OnAppStateChanged", &AdsManager::OnAppStateChanged)
      .Op("LoadAppOpenAd", &AdsManager::LoadAppOpenAd)
      .Op("ShowAppOpenAd", &AdsManager::ShowAppOpenAd)
      .Op("LoadAdmobInterstitial", &AdsManager::LoadAdmobInterstitial)
      .Op("LoadAdmobRewardedVideo", &AdsManager::LoadAdmobRewardedVideo)
      .Op("LoadRewardedInterstitialAd", &AdsManager::LoadRewardedInterstitialAd)
      .Op("LoadUnityInterstital", &AdsManager::LoadUnityInterstital)
      .Op("LoadUnityRewarded", &AdsManager::LoadUnityRewarded)
      .Op("ShowUnityInterstitalDefault", &AdsManager::ShowUnityInterstitalDefault)
      .Op("LoadISInterstitial", &AdsManager::LoadISInterstitial)
      .Op("LoadISRewarded", &AdsManager::LoadISRewarded)
      .Op("ShowISInterstitial", &AdsManager::ShowISInterstitial)
      .Op("RequestBannerLow", &AdsManager::RequestBannerLow)
      .Op("RequestBannerMedium", &AdsManager::RequestBannerMedium)
      .Op("RequestLargeBanner", &AdsManager::RequestLargeBanner)
      .Op("ListenToBannerLowAdEvents", &AdsManager::ListenToBannerLowAdEvents)
      .Op("ListenToBannerMediumAdEvents", &AdsManager::ListenToBannerMediumAdEvents)
      .Op("ListenToLargeBannerAdEvents", &AdsManager::ListenToLargeBannerAdEvents)
      .Op("LoadISBanner", &AdsManager::LoadISBanner)
      .Op("ShowISBanner", &AdsManager::ShowISBanner)
      .Op("HideISBanner", &AdsManager::HideISBanner)
      .Op("AddISListerners", &AdsManager::AddISListerners);
  // Unlike the AdsManager operation of the same name, ShowLargeBanner takes no position here,
  // since BannerManager passes the bottom left itself.
  registry.Register<BannerManager>("BannerManager")
      .Op("ShowLargeBanner", &BannerManager::ShowLargeBanner)
      .Op("HideLargeBanner", &BannerManager::HideLargeBanner);
  // ChangeScene called by name asks for build index 1 at once, without waiting for the consent
  // steps that Start began.
  registry.Register<ConsentManagementSystem>("ConsentManagementSystem")
      .Op("ChangeScene", &ConsentManagementSystem::ChangeScene);
  // OnClickRewarded makes a rewarded advert reachable by name without an argument, because it
  // builds the reward callback itself. With no label in rewardedTxt the advert still runs, but its
  // reward shows nowhere.
  registry.Register<DemoScene>("DemoScene")
      .Field("rewardedTxt", &DemoScene::rewardedTxt)
      .Op("OnClickInter", &DemoScene::OnClickInter)
      .Op("OnClickRewarded", &DemoScene::OnClickRewarded)
      .Op("ShowBannerLow", &DemoScene::ShowBannerLow)
      .Op("ShowBannerMedium", &DemoScene::ShowBannerMedium);
}

}  // namespace lw
