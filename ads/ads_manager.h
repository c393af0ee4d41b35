#pragma once

// The advertising manager: the one place the game asks for adverts, over three networks (AdMob,
// ironSource, Unity Ads) and the analytics service. Every caller checks `AdsManager::Instance`
// first, so every mission and menu runs without one.
//
// Threads: everything here runs on the main thread. AdMob work is handed to the AdMob client's
// main-thread queue and runs at its next drain (the next frame). What a network reports on one of
// its own threads (a load finished, a reward earned) is handed to the main thread the same way
// before it touches any state, so a reward callback always runs on the main thread. The app-open
// flags are also guarded by the two locks the hand-over was designed with.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/services/advertisement.h"
#include "platform/services/level_play.h"
#include "platform/services/mobile_ads.h"

namespace lw {

namespace services {
class AdServices;
}

class AdsManager : public Component {
 public:
  // The live manager. A second manager is left unregistered and stays inert.
  static inline Ref<AdsManager> Instance;

  // AdMob's published test unit ids, written over the designer's in test mode.
  static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";
  static constexpr const char* kTestAppOpenId = "ca-app-pub-3940256099942544/9257395921";
  static constexpr const char* kTestRewardedInterId = "ca-app-pub-3940256099942544/5354046379";

  // A failed AdMob banner is asked for again after this many seconds, doubling with each
  // failure in a row up to the ceiling.
  static constexpr float kBannerRetryFirstSeconds = 1.0f;
  static constexpr float kBannerRetryMaxSeconds = 60.0f;

  // Designer fields.
  services::AdPosition bannerPosition = services::AdPosition::Bottom;
  services::AdPosition largeBannerPosition = services::AdPosition::BottomLeft;
  bool isTestMode = false;
  bool isChildDirected = false;
  bool loadScene = false;
  std::string bannerIdLow;
  std::string bannerIdMedium;
  std::string interId;
  std::string rewardedId;
  std::string appOpenId;
  std::string largeBannerId;
  std::string rewardedInterId;
  std::string UnityId;
  std::string unityInterId;
  std::string unityRewardedId;
  std::string ironsourceId;
  services::LevelPlayBannerPosition ironsourceBannerPosition =
      services::LevelPlayBannerPosition::Bottom;

  // Run-time state: handles to the networks' adverts.
  std::shared_ptr<services::BannerView> bannerViewLow;
  std::shared_ptr<services::BannerView> bannerViewMed;
  std::shared_ptr<services::BannerView> largeBannerView;
  std::shared_ptr<services::InterstitialAd> interstitial;
  std::shared_ptr<services::RewardedAd> rewardedAd;
  std::shared_ptr<services::AppOpenAd> appOpenAd;
  std::shared_ptr<services::RewardedInterstitialAd> rewardedInterstitialAd;

  std::mutex threadLock;   // guards showAd, canShow and isShownAd in the hand-over
  std::mutex threadLock1;  // held while canShow is set
  bool showAd = false;     // an app-open advert has loaded and waits to be shown at start
  bool canShow = false;    // build index 1 has been active
  bool isShownAd = false;  // the automatic app-open showing has happened in this run
  bool lowBannerAvailable = false;
  bool mediumBannerAvailable = false;
  bool adAvailable = false;  // a rewarded interstitial has loaded at least once; never cleared
  bool isAdShown = true;
  bool isReadyInter = false;
  bool isReadyRewarded = false;
  bool isISBannerAvailable = false;

  // How often each public request came, for the designer's debug overlay and for tests.
  struct Requests {
    int interstitial = 0;
    int rewarded = 0;
    int bannerShown = 0;
    int bannerHidden = 0;
    int largeBannerShown = 0;
    int largeBannerHidden = 0;
  };
  const Requests& requests() const { return requests_; }
  // Where the last ShowLargeBanner asked for the large banner.
  services::AdPosition lastLargeBannerPosition() const { return lastLargeBannerPosition_; }
  std::size_t pendingRewardCount() const { return successCallBack_.size(); }

  // Public operations for the rest of the game.
  void ShowInterstitial();
  // `successCallBack` runs at most once, on the main thread, and only when a network reports the
  // reward earned; nothing is reported when no advert is shown.
  void ShowRewarded(std::function<void()> successCallBack);
  bool IsRewardedAvailable() const;
  void ShowBanner();
  void HideBanner();
  void ShowLargeBanner(services::AdPosition adPosition);
  void HideLargeBanner();
  void ShowBannerLow();
  void ShowBannerMedium();
  void HideBannerLow();
  void HideBannerMedium();
  bool IsAdAvailable() const { return appOpenAd != nullptr; }

  // Start-up and the app-open advert.
  void InitializeSDKs();
  void LoadAllAds();
  void LoadScene();
  void Uncheck_AdShown();
  void OnAppStateChanged(services::AppState state);
  void LoadAppOpenAd();
  void ShowAppOpenAd();
  void RegisterAppOpenEventHandlers(std::shared_ptr<services::AppOpenAd> ad);
  void OnInitializationComplete();
  void OnInitializationFailed(services::UnityAdsInitializationError error,
                              const std::string& message);

  // Interstitial and rewarded flows, per network.
  void LoadAdmobInterstitial();
  void LoadAdmobRewardedVideo();
  void LoadRewardedInterstitialAd();
  bool isAdmobRewardedVideoAvailable() const;
  bool isRewardedInterAvailable() const { return adAvailable; }
  void showAdmobRewardedVideo(std::function<void()> _successCallBack);
  void ShowRewardedInterstitialAd(std::function<void()> _successCallBack);
  void RegisterInterstitalEventHandlers(std::shared_ptr<services::InterstitialAd> interstitialAd);
  void RegisterRewardedEventHandlers(std::shared_ptr<services::RewardedAd> ad);
  void RegisterRewardedInterEventHandlers(std::shared_ptr<services::RewardedInterstitialAd> ad);
  void LoadUnityInterstital();
  void LoadUnityRewarded();
  void ShowUnityInterstitalDefault();
  bool isUnityRewardedVideoAvailable() const { return isReadyRewarded; }
  void ShowUnityRewarded(std::function<void()> _successCallBack);
  void LoadISInterstitial();
  void LoadISRewarded();
  void ShowISInterstitial();
  bool isISRewardedAvailable() const;
  void ShowISRewarded(std::function<void()> _successCallBack);

  // Unity Ads listener calls.
  void OnUnityAdsAdLoaded(const std::string& adUnitId);
  void OnUnityAdsFailedToLoad(const std::string& adUnitId, services::UnityAdsLoadError error,
                              const std::string& message);
  void OnUnityAdsShowFailure(const std::string& adUnitId, services::UnityAdsShowError error,
                             const std::string& message);
  void OnUnityAdsShowStart(const std::string& adUnitId);
  void OnUnityAdsShowClick(const std::string& adUnitId);
  void OnUnityAdsShowComplete(const std::string& adUnitId,
                              services::UnityAdsShowCompletionState showCompletionState);

  // Banners.
  void RequestBannerLow();
  void RequestBannerMedium();
  void RequestLargeBanner();
  void ListenToBannerLowAdEvents();
  void ListenToBannerMediumAdEvents();
  void ListenToLargeBannerAdEvents();
  void LoadISBanner();
  void ShowISBanner();
  void HideISBanner();

  // ironSource's twenty events, subscribed once by AddISListerners.
  void AddISListerners();
  void RewardedVideoOnAdOpenedEvent(const services::LevelPlayAdInfo& adInfo);
  void RewardedVideoOnAdClosedEvent(const services::LevelPlayAdInfo& adInfo);
  void RewardedVideoOnAdAvailable(const services::LevelPlayAdInfo& adInfo);
  void RewardedVideoOnAdUnavailable();
  void RewardedVideoOnAdShowFailedEvent(const services::LevelPlayError& error,
                                        const services::LevelPlayAdInfo& adInfo);
  void RewardedVideoOnAdRewardedEvent(const services::LevelPlayPlacement& placement,
                                      const services::LevelPlayAdInfo& adInfo);
  void RewardedVideoOnAdClickedEvent(const services::LevelPlayPlacement& placement,
                                     const services::LevelPlayAdInfo& adInfo);
  void BannerOnAdLoadedEvent(const services::LevelPlayAdInfo& adInfo);
  void BannerOnAdLoadFailedEvent(const services::LevelPlayError& ironSourceError);
  void BannerOnAdClickedEvent(const services::LevelPlayAdInfo& adInfo);
  void BannerOnAdScreenPresentedEvent(const services::LevelPlayAdInfo& adInfo);
  void BannerOnAdScreenDismissedEvent(const services::LevelPlayAdInfo& adInfo);
  void BannerOnAdLeftApplicationEvent(const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdReadyEvent(const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdLoadFailed(const services::LevelPlayError& ironSourceError);
  void InterstitialOnAdOpenedEvent(const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdClickedEvent(const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdShowSucceededEvent(const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdShowFailedEvent(const services::LevelPlayError& ironSourceError,
                                       const services::LevelPlayAdInfo& adInfo);
  void InterstitialOnAdClosedEvent(const services::LevelPlayAdInfo& adInfo);

  // The banner retry delays in use, for checks: the next delay of each AdMob banner.
  float bannerRetryDelay(int banner) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum Banner { kLow = 0, kMedium = 1, kLarge = 2 };

  services::AdServices& net() const;
  bool Online() const;
  bool AdsRemoved() const;
  // Runs `step` on the main thread at the AdMob queue's next drain, if this manager still lives.
  void Queue(std::function<void(AdsManager&)> step);
  // Wraps a network's callback so it runs `f(*this, args...)` on the main thread, only while
  // this manager lives: at once when called there, else through the main-thread queue.
  template <class... Args, class F>
  std::function<void(Args...)> OnMain(F f);
  services::UnityAdsLoadListener LoadListener();
  services::UnityAdsShowListener ShowListener();
  template <class Ad>
  void SubscribeFullScreen(Ad& ad, const std::string& subject,
                           std::function<void(AdsManager&)> closed,
                           std::function<void(AdsManager&)> failed);
  template <class Ad, class Load>
  void LoadFullScreen(std::shared_ptr<Ad> AdsManager::*slot, const std::string& unitId,
                      const char* loadText, const char* failureText, const char* successText,
                      Load load, void (AdsManager::*registration)(std::shared_ptr<Ad>),
                      void (*onLoaded)(AdsManager&));

  void JoinReward(std::function<void()> callback);
  void ReplaceRewards(std::function<void()> callback);
  void FireRewards();
  // AdMob's reward action for a showing: fires the pending callbacks on the main thread.
  services::RewardAction RewardAction();

  void RequestBanner(Banner banner);
  void ListenToBanner(Banner banner);
  void BannerLoadFailed(Banner banner, const services::AdError& error);
  std::shared_ptr<services::BannerView>& View(Banner banner);

  Requests requests_;
  services::AdPosition lastLargeBannerPosition_ = services::AdPosition::BottomLeft;
  std::vector<std::function<void()>> successCallBack_;
  std::thread::id mainThread_;
  bool registered_ = false;  // this one is Instance and runs the start-up
  bool isListenersAdded_ = false;
  int bannerFailures_[3] = {0, 0, 0};
  // Subscriptions to the network clients, removed when the manager goes.
  std::uint64_t appStateListener_ = 0;
  std::vector<std::function<void()>> unsubscribe_;
};

}  // namespace lw
