/*
 * Runs the game's adverts across three networks: AdMob, Unity Ads and ironSource LevelPlay. Awake
 * records the main thread and claims the single Instance, Start initialises the networks, and a
 * delayed LoadAllAds asks each network for its adverts. Network callbacks are wrapped by OnMain,
 * so the ready flags, advert slots and pending reward callbacks they change are touched on the
 * main thread. ShowInterstitial and ShowRewarded try the networks in a fixed order, show the first
 * advert that is ready and ask for a replacement. Reward callbacks from the three networks share
 * one list, which FireRewards empties when a network reports a reward.
 */
#include "ads/ads_manager.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "foundation/game_configuration.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/services/ad_services.h"

namespace lw {

namespace {

std::string ResponseText(const std::optional<services::ResponseInfo>& info) {
  // An advert without response information still yields a printable word, so callers can append
  // the result to a log line without testing the optional themselves.
  if (!info) return "none";
  return "ResponseId: " + info->responseId + ", Adapter: " + info->adapterClassName;
}

std::string ErrorText(const std::optional<services::AdError>& error) {
  return error ? error->message : std::string();
}

std::string UnityErrorName(services::UnityAdsInitializationError e) {
  switch (e) {
    case services::UnityAdsInitializationError::InternalError:
      return "INTERNAL_ERROR";
    case services::UnityAdsInitializationError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case services::UnityAdsInitializationError::AdBlockerDetected:
      return "AD_BLOCKER_DETECTED";
  }
  // Reached only for a value outside the enumerators handled above. Keeping it after the switch
  // rather than in a default case lets the compiler warn when a new enumerator is not handled.
  return "UNKNOWN";
}

std::string UnityErrorName(services::UnityAdsShowError e) {
  switch (e) {
    case services::UnityAdsShowError::NotInitialized:
      return "NOT_INITIALIZED";
    case services::UnityAdsShowError::NotReady:
      return "NOT_READY";
    case services::UnityAdsShowError::VideoPlayerError:
      return "VIDEO_PLAYER_ERROR";
    case services::UnityAdsShowError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case services::UnityAdsShowError::NoConnection:
      return "NO_CONNECTION";
    case services::UnityAdsShowError::AlreadyShowing:
      return "ALREADY_SHOWING";
    case services::UnityAdsShowError::InternalError:
      return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

std::string PaidLine(std::string_view subject, const services::AdValue& value) {
  // The amount is logged in micros, with no conversion to whole currency units: a value of 2500
  // micros is written as 2500, not as 0.0025.
  return std::string(subject) + " paid " + std::to_string(value.valueMicros) + " " +
         value.currencyCode + ".";
}

}  // namespace

// --- plumbing ----------------------------------------------------------------------------------

services::AdServices& AdsManager::net() const {
  return world().GetService<services::AdServices>();
}

bool AdsManager::Online() const {
  // Any kind of connection counts, mobile data as well as Wi-Fi. This is the device's view of its
  // network and does not prove that an advert server can be reached.
  return world().app().internetReachability() != InternetReachability::NotReachable;
}

bool AdsManager::AdsRemoved() const {
  // The comparison is exact and case-sensitive, so a missing key, "True" or "1" all leave adverts
  // switched on.
  return GameConfiguration::GetStringGameKeyValue("RemoveAds") == "true";
}

// Hands a step to the main-thread queue together with a Ref to this manager. The Ref is resolved
// when the step runs, not when it is queued, so a step that outlives the manager is dropped
// instead of using a dead object. Steps should therefore use the AdsManager& they are given and
// not capture this.
void AdsManager::Queue(std::function<void(AdsManager&)> step) {
  Ref<AdsManager> self(this);
  net().mainThread().RunOnMainThread([self, step = std::move(step)] {
    if (AdsManager* m = self.get()) step(*m);
  });
}

template <class... Args, class F>
std::function<void(Args...)> AdsManager::OnMain(F f) {
  // Wraps a handler so that a network may call it from any thread. On the main thread it runs
  // immediately; from another thread it is queued with its own copies of the arguments, because
  // the caller's values may be gone by then. In both cases nothing happens once the manager has
  // been destroyed.
  Ref<AdsManager> self(this);
  // The queue belongs to the same ad services as the client that holds this callback, so it
  // outlives every call of it.
  services::MainThreadQueue* queue = &net().mainThread();
  // Copied now, so the wrapper can compare threads without touching the manager. The value is set
  // in Awake, so a callback wrapped before Awake would compare against the wrong thread.
  const std::thread::id main = mainThread_;
  return [self, queue, main, f](Args... args) {
    auto run = [self, f, args...] {
      if (AdsManager* m = self.get()) f(*m, args...);
    };
    if (std::this_thread::get_id() == main) {
      run();
    } else {
      queue->RunOnMainThread(std::move(run));
    }
  };
}

// One listener shape serves both Unity placements. The handlers tell interstitial from rewarded by
// the unit id passed to them, so the listener carries no state of its own beyond the Ref inside
// OnMain.
services::UnityAdsLoadListener AdsManager::LoadListener() {
  services::UnityAdsLoadListener l;
  l.OnUnityAdsAdLoaded = OnMain<std::string>(
      [](AdsManager& m, const std::string& unit) { m.OnUnityAdsAdLoaded(unit); });
  l.OnUnityAdsFailedToLoad = OnMain<std::string, services::UnityAdsLoadError, std::string>(
      [](AdsManager& m, const std::string& unit, services::UnityAdsLoadError e,
         const std::string& message) { m.OnUnityAdsFailedToLoad(unit, e, message); });
  return l;
}

services::UnityAdsShowListener AdsManager::ShowListener() {
  services::UnityAdsShowListener l;
  l.OnUnityAdsShowFailure = OnMain<std::string, services::UnityAdsShowError, std::string>(
      [](AdsManager& m, const std::string& unit, services::UnityAdsShowError e,
         const std::string& message) { m.OnUnityAdsShowFailure(unit, e, message); });
  l.OnUnityAdsShowStart = OnMain<std::string>(
      [](AdsManager& m, const std::string& unit) { m.OnUnityAdsShowStart(unit); });
  l.OnUnityAdsShowClick = OnMain<std::string>(
      [](AdsManager& m, const std::string& unit) { m.OnUnityAdsShowClick(unit); });
  l.OnUnityAdsShowComplete = OnMain<std::string, services::UnityAdsShowCompletionState>(
      [](AdsManager& m, const std::string& unit, services::UnityAdsShowCompletionState state) {
        m.OnUnityAdsShowComplete(unit, state);
      });
  return l;
}

void AdsManager::JoinReward(std::function<void()> callback) {
  // Empty callbacks are dropped here, which is what lets FireRewards call each entry without
  // testing it. Callbacks already waiting stay in the list, so one reward event can pay several
  // requests.
  if (callback) successCallBack_.push_back(std::move(callback));
}

// Unlike JoinReward, this forgets the callbacks already waiting, so the next reward pays this
// request alone. An empty callback simply leaves the list empty.
void AdsManager::ReplaceRewards(std::function<void()> callback) {
  successCallBack_.clear();
  JoinReward(std::move(callback));
}

services::RewardAction AdsManager::RewardAction() {
  // The amount and type in the Reward are ignored: what the player gets is decided entirely by the
  // callbacks collected beforehand.
  return OnMain<services::Reward>([](AdsManager& m, const services::Reward&) { m.FireRewards(); });
}

void AdsManager::FireRewards() {
  // Taken out first: a callback may well ask for the next rewarded advert.
  std::vector<std::function<void()>> pending = std::move(successCallBack_);
  // The member must be truly empty before the callbacks run, since JoinReward may append to it
  // during the loop below. If the first of two callbacks asks for another advert, its new callback
  // lands in the member and waits for the next reward, while the loop still runs just the two it
  // took out.
  successCallBack_.clear();
  for (auto& callback : pending) callback();
}

// --- creation, start-up and the per-frame loop ------------------------------------------------

void AdsManager::Awake() {
  // Set before the early return, so a second manager also knows its main thread. Awake itself has
  // to run on that thread, because OnMain decides between a direct call and the queue by this id.
  mainThread_ = std::this_thread::get_id();
  if (Instance) return;  // the first manager keeps the role
  Instance = Ref<AdsManager>(this);
  // Marks the manager that owns the role. Start and Update both test it, so a duplicate neither
  // initialises the networks nor shows the app open advert.
  registered_ = true;
  world().DontDestroyOnLoad(&gameObject());
  // Only the AdMob ids are replaced, and the three banners then share one test id. Unity Ads is
  // told about test mode through its own Initialize call instead. This must happen before
  // LoadAllAds, which reads the ids.
  if (isTestMode) {
    bannerIdLow = bannerIdMedium = largeBannerId = kTestBannerId;
    interId = kTestInterstitialId;
    rewardedId = kTestRewardedId;
    appOpenId = kTestAppOpenId;
    rewardedInterId = kTestRewardedInterId;
  }
}

void AdsManager::Start() {
  // A second manager would initialise the networks and move the scenes on a second time.
  if (registered_) InitializeSDKs();
}

void AdsManager::InitializeSDKs() {
  services::AdServices& ads = net();
  ads.mobileAds().Initialize([](const services::InitializationStatus&) {});
  ads.levelPlay().Init(ironsourceId);
  if (isChildDirected) {
    services::RequestConfiguration configuration;
    configuration.maxAdContentRating = services::MaxAdContentRating::G;
    ads.mobileAds().SetRequestConfiguration(configuration);
  }
  ads.analytics().Initialize();
  // Zero stands for "not subscribed". The test keeps a repeated call from adding a second
  // listener, and OnDestroy uses the stored id to remove the one that was added.
  if (appStateListener_ == 0) {
    appStateListener_ = ads.mobileAds().OnAppStateChanged.Add(OnMain<services::AppState>(
        [](AdsManager& m, services::AppState state) { m.OnAppStateChanged(state); }));
  }
  services::UnityAdsInitializationListener listener;
  listener.OnInitializationComplete = OnMain<>([](AdsManager& m) { m.OnInitializationComplete(); });
  listener.OnInitializationFailed = OnMain<services::UnityAdsInitializationError, std::string>(
      [](AdsManager& m, services::UnityAdsInitializationError e, const std::string& msg) {
        m.OnInitializationFailed(e, msg);
      });
  ads.advertisement().Initialize(UnityId, isTestMode, std::move(listener));
  // Both delays count from this call and do not wait for any initialisation callback: adverts are
  // requested after two seconds and the scene changes after six, whether or not an advert has
  // arrived. The methods are looked up by name, so renaming either one means changing its string
  // too.
  Invoke("LoadAllAds", 2.0f);
  Invoke("LoadScene", 6.0f);
}

void AdsManager::LoadAllAds() {
  // What a network would answer without a connection anyway: nothing to load.
  if (!Online()) {
    Log::Info("No internet connection: no adverts are requested");
    return;
  }
  RequestBannerLow();
  RequestBannerMedium();
  RequestLargeBanner();
  LoadAdmobInterstitial();
  LoadUnityInterstital();
  LoadAdmobRewardedVideo();
  LoadRewardedInterstitialAd();
  LoadUnityRewarded();
  LoadAppOpenAd();
  LoadISBanner();
  LoadISRewarded();
  LoadISInterstitial();
  AddISListerners();
}

void AdsManager::LoadScene() {
  // The argument is a scene index, so reordering the scenes changes where this leads. With the
  // loadScene flag off, the timer still fires but the game stays where it is.
  if (loadScene) world().scenes().LoadScene(2);
}

void AdsManager::Update() {
  // The automatic app open advert needs three things: an advert has loaded (showAd), scene 1 has
  // been seen active (canShow), and none has been shown this way before (isShownAd).
  if (!registered_) return;
  {
    std::lock_guard lock(threadLock);
    // This test comes before the scene check below, so the advert appears on a later frame than
    // the one that first sees scene 1. If frame 10 sets canShow and showAd is already set, frame
    // 11 shows the advert. If the advert loads later, canShow simply stays set until then.
    if (showAd && canShow && !isShownAd) {
      showAd = false;
      canShow = false;
      ShowAppOpenAd();
      // Never reset in this method, so later loads that raise showAd again do not trigger another
      // automatic show. Further app open adverts come from OnAppStateChanged.
      isShownAd = true;
    }
  }
  {
    std::lock_guard lock(threadLock1);
    // Only ever raises the flag: leaving scene 1 does not lower it.
    if (world().scenes().activeSceneIndex() == 1) canShow = true;
  }
}

void AdsManager::OnDestroy() {
  // Only the owner gives up the role; destroying a duplicate must leave the registered manager in
  // place.
  if (Instance.get() == this) Instance = {};
  // Looked up with FindService and tested, because at shutdown the ad services may already be
  // gone. In that case there is nothing left to unsubscribe from.
  if (auto* ads = world().FindService<services::AdServices>()) {
    if (appStateListener_ != 0) ads->mobileAds().OnAppStateChanged.Remove(appStateListener_);
    for (auto& undo : unsubscribe_) undo();
  }
  // Done outside the test above on purpose. The stored functions refer to events inside the ad
  // services, so if those services no longer exist the functions are discarded without being
  // called.
  unsubscribe_.clear();
  appStateListener_ = 0;
}

// Invoked by name one second after a full-screen advert closes, so isAdShown stays true for a
// short while after the player returns to the game.
void AdsManager::Uncheck_AdShown() {
  isAdShown = false;
}

void AdsManager::OnAppStateChanged(services::AppState state) {
  // Going to the background is ignored; only a return to the foreground can bring up an app open
  // advert.
  if (state != services::AppState::Foreground) return;
  Log::Info("Here");
  // Never over another full-screen advert: the networks forbid one advert on top of another.
  if (net().screen().IsShowing()) {
    Log::Info("App open ad held back: another full screen ad is showing.");
    return;
  }
  // No readiness test is needed here, because ShowAppOpenAd checks the slot itself and only logs
  // when nothing can be shown.
  ShowAppOpenAd();
}

void AdsManager::OnInitializationComplete() {
  Log::Info("Unity Ads initialization complete.");
}

void AdsManager::OnInitializationFailed(services::UnityAdsInitializationError error,
                                        const std::string& message) {
  Log::Info("Unity Ads Initialization Failed: " + UnityErrorName(error) + " - " + message);
}

// --- full-screen AdMob adverts ----------------------------------------------------------------

template <class Ad>
void AdsManager::SubscribeFullScreen(Ad& ad, const std::string& subject,
                                     std::function<void(AdsManager&)> closed,
                                     std::function<void(AdsManager&)> failed) {
  // Attaches the same logging to any full-screen AdMob type, with subject as the name in each
  // line. Every handler goes through OnMain, so it is skipped once the manager is gone. The two
  // optional steps, closed and failed, are where a caller can ask for the next advert.
  ad.OnAdPaid.Add(OnMain<services::AdValue>(
      [subject](AdsManager&, const services::AdValue& v) { Log::Info(PaidLine(subject, v)); }));
  ad.OnAdImpressionRecorded.Add(
      OnMain<>([subject](AdsManager&) { Log::Info(subject + " recorded an impression."); }));
  ad.OnAdClicked.Add(OnMain<>([subject](AdsManager&) { Log::Info(subject + " was clicked."); }));
  ad.OnAdFullScreenContentOpened.Add(
      OnMain<>([subject](AdsManager&) { Log::Info(subject + " full screen content opened."); }));
  ad.OnAdFullScreenContentClosed.Add(OnMain<>([subject, closed](AdsManager& m) {
    m.Invoke("Uncheck_AdShown", 1.0f);
    Log::Info(subject + " full screen content closed.");
    // Callers pass nullptr when they want no follow-up, which gives an empty std::function.
    // Calling that would throw, so it is tested first.
    if (closed) closed(m);
  }));
  ad.OnAdFullScreenContentFailed.Add(
      OnMain<services::AdError>([subject, failed](AdsManager& m, const services::AdError& e) {
        Log::Error(subject + " failed to open full screen content with error : " + e.message);
        if (failed) failed(m);
      }));
}

template <class Ad, class Load>
void AdsManager::LoadFullScreen(std::shared_ptr<Ad> AdsManager::*slot, const std::string& unitId,
                                const char* loadText, const char* failureText,
                                const char* successText, Load load,
                                void (AdsManager::*registration)(std::shared_ptr<Ad>),
                                void (*onLoaded)(AdsManager&)) {
  // Shared loader for the four full-screen AdMob types; the member pointers say which slot to fill
  // and which handlers to attach. Everything is captured by value because the step and the load
  // both finish after this call has returned. Only the pointers of the three texts are copied, so
  // pass string literals and not temporary strings.
  Queue([=](AdsManager& m) {
    // The old advert is released before the new one is requested. The slot is therefore empty
    // while loading and stays empty if the load fails, so the show methods have to test it.
    if (std::shared_ptr<Ad>& held = m.*slot) {
      held->Destroy();
      held.reset();
    }
    Log::Info(loadText);
    auto done = m.OnMain<std::shared_ptr<Ad>, std::optional<services::AdError>>(
        [=](AdsManager& mm, const std::shared_ptr<Ad>& ad,
            const std::optional<services::AdError>& error) {
          // A missing advert counts as a failure even without an error, and an error counts even
          // if an advert came with it. Past this point ad can be used without a null check.
          if (!ad || error) {
            Log::Error(failureText + ErrorText(error));
            return;
          }
          Log::Info(successText + ResponseText(ad->GetResponseInfo()));
          // The slot is filled before onLoaded and the registration run, so either of them can
          // already rely on the advert being in place.
          mm.*slot = ad;
          if (onLoaded) onLoaded(mm);
          (mm.*registration)(ad);
        });
    load(m.net().mobileAds(), unitId, std::move(done));
  });
}

// Besides filling the slot, a successful load raises showAd, which Update polls for the first
// automatic show.
void AdsManager::LoadAppOpenAd() {
  LoadFullScreen<services::AppOpenAd>(
      &AdsManager::appOpenAd, appOpenId, "Loading the app open ad.",
      "app open ad failed to load an ad with error : ", "App open ad loaded with response : ",
      [](services::MobileAds& ads, const std::string& unit, auto done) {
        ads.LoadAppOpen(unit, {}, std::move(done));
      },
      &AdsManager::RegisterAppOpenEventHandlers,
      [](AdsManager& m) {
        // The load may finish on the network's thread in a port: the flag goes over locked.
        std::lock_guard lock(m.threadLock);
        m.showAd = true;
      });
}

void AdsManager::RegisterAppOpenEventHandlers(std::shared_ptr<services::AppOpenAd> ad) {
  // Both a normal close and a failure to open lead to a new load, so the slot is refilled for the
  // next return to the foreground. The captured shared_ptr keeps the advert alive until the
  // handlers are attached, even if the slot has been replaced by then.
  Queue([ad](AdsManager& m) {
    m.SubscribeFullScreen(
        *ad, "App open ad", [](AdsManager& mm) { mm.LoadAppOpenAd(); },
        [](AdsManager& mm) { mm.LoadAppOpenAd(); });
  });
}

void AdsManager::ShowAppOpenAd() {
  // The slot is tested inside the queued step rather than by the caller, because a load step that
  // runs in between may empty or replace it.
  Queue([](AdsManager& m) {
    if (m.appOpenAd && m.appOpenAd->CanShowAd()) {
      Log::Info("Showing app open ad.");
      m.isAdShown = true;
      m.appOpenAd->Show();
    } else {
      Log::Error("App open ad is not ready yet.");
    }
  });
}

void AdsManager::LoadAdmobInterstitial() {
  LoadFullScreen<services::InterstitialAd>(
      &AdsManager::interstitial, interId, "Loading the interstitial ad.",
      "interstitial ad failed to load an ad with error : ",
      "Interstitial ad loaded with response : ",
      [](services::MobileAds& ads, const std::string& unit, auto done) {
        ads.LoadInterstitial(unit, {}, std::move(done));
      },
      &AdsManager::RegisterInterstitalEventHandlers, nullptr);
}

void AdsManager::LoadAdmobRewardedVideo() {
  LoadFullScreen<services::RewardedAd>(
      &AdsManager::rewardedAd, rewardedId, "Loading the rewarded ad.",
      "Rewarded ad failed to load an ad with error : ", "Rewarded ad loaded with response : ",
      [](services::MobileAds& ads, const std::string& unit, auto done) {
        ads.LoadRewarded(unit, {}, std::move(done));
      },
      &AdsManager::RegisterRewardedEventHandlers, nullptr);
}

// A successful load also raises adAvailable, which makes ShowRewarded prefer this format to the
// plain rewarded advert.
void AdsManager::LoadRewardedInterstitialAd() {
  LoadFullScreen<services::RewardedInterstitialAd>(
      &AdsManager::rewardedInterstitialAd, rewardedInterId, "Loading the rewarded interstitial ad.",
      "rewarded interstitial ad failed to load an ad with error : ",
      "Rewarded interstitial ad loaded with response : ",
      [](services::MobileAds& ads, const std::string& unit, auto done) {
        ads.LoadRewardedInterstitial(unit, {}, std::move(done));
      },
      &AdsManager::RegisterRewardedInterEventHandlers, [](AdsManager& m) { m.adAvailable = true; });
}

void AdsManager::RegisterInterstitalEventHandlers(
    std::shared_ptr<services::InterstitialAd> interstitialAd) {
  // No follow-up steps are given, so closing the advert does not load another. ShowInterstitial
  // asks for the replacement itself.
  Queue([interstitialAd](AdsManager& m) {
    m.SubscribeFullScreen(*interstitialAd, "Interstitial ad", nullptr, nullptr);
  });
}

void AdsManager::RegisterRewardedEventHandlers(std::shared_ptr<services::RewardedAd> ad) {
  Queue([ad](AdsManager& m) { m.SubscribeFullScreen(*ad, "Rewarded ad", nullptr, nullptr); });
}

void AdsManager::RegisterRewardedInterEventHandlers(
    std::shared_ptr<services::RewardedInterstitialAd> ad) {
  Queue([ad](AdsManager& m) {
    m.SubscribeFullScreen(*ad, "Rewarded interstitial ad", nullptr, nullptr);
  });
}

bool AdsManager::isAdmobRewardedVideoAvailable() const {
  return rewardedAd && rewardedAd->CanShowAd();
}

void AdsManager::showAdmobRewardedVideo(std::function<void()> _successCallBack) {
  // The lambda is mutable so that the callback can be moved out of it. The callback joins the list
  // only after the availability test; an advert that cannot be shown leaves nothing behind to be
  // paid by a later one.
  Queue([cb = std::move(_successCallBack)](AdsManager& m) mutable {
    if (!m.isAdmobRewardedVideoAvailable()) return;
    m.isAdShown = true;
    m.JoinReward(std::move(cb));
    m.rewardedAd->Show(m.RewardAction());
  });
}

void AdsManager::ShowRewardedInterstitialAd(std::function<void()> _successCallBack) {
  JoinReward(std::move(_successCallBack));
  if (!rewardedInterstitialAd || !rewardedInterstitialAd->CanShowAd()) return;
  isAdShown = true;
  // Shown directly and not through Queue, so this has to be called on the main thread.
  // ShowRewarded does so from inside a queued step.
  rewardedInterstitialAd->Show(RewardAction());
}

// --- the two flows ----------------------------------------------------------------------------

void AdsManager::ShowInterstitial() {
  // Counts requests, not adverts shown: it goes up even when the player is offline, has removed
  // adverts, or nothing is ready.
  ++requests_.interstitial;
  if (!Online()) {
    Log::Info("No internet connection: no interstitial is shown");
    return;
  }
  if (AdsRemoved()) return;
  services::AdServices& ads = net();
  // Order of preference is LevelPlay, then AdMob, then Unity Ads. The first one that is ready is
  // shown, its replacement is requested and the method returns, so at most one advert is started
  // per call.
  if (ads.levelPlay().IsInterstitialReady()) {
    ShowISInterstitial();
    LoadISInterstitial();
    return;
  }
  if (interstitial && interstitial->CanShowAd()) {
    Queue([](AdsManager& m) {
      m.isAdShown = true;
      // Tested again because the slot may have been emptied between the check above and the moment
      // this step runs.
      if (m.interstitial) m.interstitial->Show();
      m.LoadAdmobInterstitial();
    });
    return;
  }
  if (isReadyInter) {
    ads.advertisement().Show(unityInterId, ShowListener());
    LoadUnityInterstital();
    return;
  }
  // Nothing was ready. All three networks are asked to load, but this request shows nothing; only
  // a later call can benefit.
  LoadAdmobInterstitial();
  LoadUnityInterstital();
  LoadISInterstitial();
}

void AdsManager::ShowRewarded(std::function<void()> successCallBack) {
  // Unlike ShowInterstitial, this flow does not consult AdsRemoved, so rewarded adverts remain on
  // offer after adverts have been removed.
  ++requests_.rewarded;
  if (!Online()) {
    Log::Info("No internet connection: no rewarded advert is shown");
    return;
  }
  // The order is LevelPlay, AdMob, then Unity Ads. The callback is moved into whichever branch is
  // taken, so each branch must return before another one could use it.
  if (isISRewardedAvailable()) {
    ShowISRewarded(std::move(successCallBack));
    LoadISRewarded();
    return;
  }
  if (isAdmobRewardedVideoAvailable() || adAvailable) {
    // The choice between the two AdMob formats is made when the step runs, from the state at that
    // time. A loaded rewarded interstitial goes first.
    Queue([cb = std::move(successCallBack)](AdsManager& m) mutable {
      if (m.adAvailable) {
        m.ShowRewardedInterstitialAd(std::move(cb));
        m.LoadRewardedInterstitialAd();
      } else if (m.IsRewardedAvailable()) {
        m.showAdmobRewardedVideo(std::move(cb));
        m.LoadAdmobRewardedVideo();
      }
    });
    return;
  }
  if (isReadyRewarded) {
    ShowUnityRewarded(std::move(successCallBack));
    LoadUnityRewarded();
    return;
  }
  // Nothing could be shown, so the callback is discarded without being called and the caller gets
  // no signal. Callers can ask IsRewardedAvailable beforehand.
  LoadAdmobRewardedVideo();
  LoadUnityRewarded();
  LoadISRewarded();
}

// Covers LevelPlay, Unity Ads and the plain AdMob rewarded advert. A loaded rewarded interstitial
// does not make this true by itself.
bool AdsManager::IsRewardedAvailable() const {
  if (isISRewardedAvailable()) return true;
  if (isReadyRewarded) return true;
  return isAdmobRewardedVideoAvailable();
}

// --- Unity Ads --------------------------------------------------------------------------------

void AdsManager::LoadUnityInterstital() {
  Log::Info("Loading Ad: " + unityInterId);
  net().advertisement().Load(unityInterId, LoadListener());
}

void AdsManager::LoadUnityRewarded() {
  Log::Info("Loading Ad: " + unityRewardedId);
  net().advertisement().Load(unityRewardedId, LoadListener());
}

void AdsManager::ShowUnityInterstitalDefault() {
  Log::Info("Showing Ad: " + unityInterId);
  if (isReadyInter) {
    net().advertisement().Show(unityInterId, ShowListener());
  } else {
    // With nothing ready, this call only requests an advert; it is not shown when it arrives, and
    // the caller has to ask again.
    LoadUnityInterstital();
  }
}

void AdsManager::ShowUnityRewarded(std::function<void()> _successCallBack) {
  // Returning before ReplaceRewards means that a request which cannot be served does not wipe out
  // callbacks other networks may still pay.
  if (!isReadyRewarded) return;
  ReplaceRewards(std::move(_successCallBack));
  net().advertisement().Show(unityRewardedId, ShowListener());
}

void AdsManager::OnUnityAdsAdLoaded(const std::string& adUnitId) {
  // The same listener serves both placements, so the id decides which flag changes. Ids that match
  // neither are ignored.
  if (adUnitId == unityInterId) isReadyInter = true;
  if (adUnitId == unityRewardedId) isReadyRewarded = true;
}

void AdsManager::OnUnityAdsFailedToLoad(const std::string& adUnitId,
                                        services::UnityAdsLoadError /*error*/,
                                        const std::string& /*message*/) {
  if (adUnitId == unityInterId) isReadyInter = false;
  if (adUnitId == unityRewardedId) isReadyRewarded = false;
}

void AdsManager::OnUnityAdsShowFailure(const std::string& adUnitId,
                                       services::UnityAdsShowError error,
                                       const std::string& message) {
  Log::Info("Error showing Ad Unit " + adUnitId + ": " + UnityErrorName(error) + " - " + message);
}

void AdsManager::OnUnityAdsShowStart(const std::string& /*adUnitId*/) {}
void AdsManager::OnUnityAdsShowClick(const std::string& /*adUnitId*/) {}

void AdsManager::OnUnityAdsShowComplete(const std::string& adUnitId,
                                        services::UnityAdsShowCompletionState state) {
  using State = services::UnityAdsShowCompletionState;
  // A skipped interstitial has been used up just like a completed one, so either state clears the
  // flag.
  if (adUnitId == unityInterId && (state == State::Skipped || state == State::Completed)) {
    isReadyInter = false;
  }
  // Only a video watched to the end pays. Skipping a rewarded advert runs no callbacks.
  if (adUnitId == unityRewardedId && state == State::Completed) {
    FireRewards();
    LoadUnityRewarded();
    isReadyRewarded = false;
  }
}

// --- ironSource -------------------------------------------------------------------------------

void AdsManager::LoadISInterstitial() {
  net().levelPlay().LoadInterstitial();
}

void AdsManager::LoadISRewarded() {
  net().levelPlay().LoadRewardedVideo();
}

void AdsManager::ShowISInterstitial() {
  net().levelPlay().ShowInterstitial();
}

bool AdsManager::isISRewardedAvailable() const {
  return net().levelPlay().IsRewardedVideoAvailable();
}

void AdsManager::ShowISRewarded(std::function<void()> _successCallBack) {
  // Joined before the advert is shown, so the callback is already waiting when the reward event
  // arrives. The payment itself comes through RewardedVideoOnAdRewardedEvent.
  JoinReward(std::move(_successCallBack));
  net().levelPlay().ShowRewardedVideo();
}

void AdsManager::AddISListerners() {
  if (isListenersAdded_) return;  // once a run: a second call would double every reward
  isListenersAdded_ = true;
  services::LevelPlay& lp = net().levelPlay();
  using Info = services::LevelPlayAdInfo;
  using Error = services::LevelPlayError;
  using Placement = services::LevelPlayPlacement;
  // Each subscription is undone when the manager goes.
  const auto keep = [this](auto& event, auto listener) {
    const auto id = event.Add(std::move(listener));
    // The event is held by reference, since it lives in the LevelPlay object and not in this
    // manager. OnDestroy runs these functions only while the ad services still exist.
    unsubscribe_.push_back([&event, id] { event.Remove(id); });
  };
  auto& rv = lp.rewardedEvents;
  keep(rv.onAdOpened,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.RewardedVideoOnAdOpenedEvent(i); }));
  keep(rv.onAdClosed,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.RewardedVideoOnAdClosedEvent(i); }));
  keep(rv.onAdAvailable,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.RewardedVideoOnAdAvailable(i); }));
  // This event carries no advert information, so its wrapper takes no arguments. Each OnMain type
  // list has to match what the event passes.
  keep(rv.onAdUnavailable, OnMain<>([](AdsManager& m) { m.RewardedVideoOnAdUnavailable(); }));
  keep(rv.onAdShowFailed, OnMain<Error, Info>([](AdsManager& m, const Error& e, const Info& i) {
         m.RewardedVideoOnAdShowFailedEvent(e, i);
       }));
  keep(rv.onAdRewarded,
       OnMain<Placement, Info>([](AdsManager& m, const Placement& p, const Info& i) {
         m.RewardedVideoOnAdRewardedEvent(p, i);
       }));
  keep(rv.onAdClicked,
       OnMain<Placement, Info>([](AdsManager& m, const Placement& p, const Info& i) {
         m.RewardedVideoOnAdClickedEvent(p, i);
       }));
  auto& bn = lp.bannerEvents;
  keep(bn.onAdLoaded,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.BannerOnAdLoadedEvent(i); }));
  keep(bn.onAdLoadFailed,
       OnMain<Error>([](AdsManager& m, const Error& e) { m.BannerOnAdLoadFailedEvent(e); }));
  keep(bn.onAdClicked,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.BannerOnAdClickedEvent(i); }));
  keep(bn.onAdScreenPresented,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.BannerOnAdScreenPresentedEvent(i); }));
  keep(bn.onAdScreenDismissed,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.BannerOnAdScreenDismissedEvent(i); }));
  keep(bn.onAdLeftApplication,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.BannerOnAdLeftApplicationEvent(i); }));
  auto& in = lp.interstitialEvents;
  keep(in.onAdReady,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.InterstitialOnAdReadyEvent(i); }));
  keep(in.onAdLoadFailed,
       OnMain<Error>([](AdsManager& m, const Error& e) { m.InterstitialOnAdLoadFailed(e); }));
  keep(in.onAdOpened,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.InterstitialOnAdOpenedEvent(i); }));
  keep(in.onAdClicked,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.InterstitialOnAdClickedEvent(i); }));
  keep(in.onAdShowSucceeded,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.InterstitialOnAdShowSucceededEvent(i); }));
  keep(in.onAdShowFailed, OnMain<Error, Info>([](AdsManager& m, const Error& e, const Info& i) {
         m.InterstitialOnAdShowFailedEvent(e, i);
       }));
  keep(in.onAdClosed,
       OnMain<Info>([](AdsManager& m, const Info& i) { m.InterstitialOnAdClosedEvent(i); }));
}

void AdsManager::RewardedVideoOnAdOpenedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::RewardedVideoOnAdClosedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::RewardedVideoOnAdAvailable(const services::LevelPlayAdInfo&) {}
void AdsManager::RewardedVideoOnAdUnavailable() {}
void AdsManager::RewardedVideoOnAdShowFailedEvent(const services::LevelPlayError&,
                                                  const services::LevelPlayAdInfo&) {}
void AdsManager::RewardedVideoOnAdRewardedEvent(const services::LevelPlayPlacement&,
                                                const services::LevelPlayAdInfo&) {
  // LevelPlay rewards are paid on this event and not when the video closes, so closing early
  // without a reward pays nothing. The placement is not looked at: any rewarded placement pays
  // everything that is waiting.
  FireRewards();
}
void AdsManager::RewardedVideoOnAdClickedEvent(const services::LevelPlayPlacement&,
                                               const services::LevelPlayAdInfo&) {}
void AdsManager::BannerOnAdLoadedEvent(const services::LevelPlayAdInfo&) {
  // Marks the LevelPlay banner as usable; ShowBanner turns to it only when neither AdMob banner is
  // available.
  isISBannerAvailable = true;
}
void AdsManager::BannerOnAdLoadFailedEvent(const services::LevelPlayError&) {
  isISBannerAvailable = false;
}
void AdsManager::BannerOnAdClickedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::BannerOnAdScreenPresentedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::BannerOnAdScreenDismissedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::BannerOnAdLeftApplicationEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdReadyEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdLoadFailed(const services::LevelPlayError&) {}
void AdsManager::InterstitialOnAdOpenedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdClickedEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdShowSucceededEvent(const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdShowFailedEvent(const services::LevelPlayError&,
                                                 const services::LevelPlayAdInfo&) {}
void AdsManager::InterstitialOnAdClosedEvent(const services::LevelPlayAdInfo&) {}

// --- banners ----------------------------------------------------------------------------------

std::shared_ptr<services::BannerView>& AdsManager::View(Banner banner) {
  // Returns the slot itself and not a copy, so RequestBanner can store a new view through the
  // result. The large banner leaves the switch and shares the final return, which also gives the
  // function a result on every path.
  switch (banner) {
    case kLow:
      return bannerViewLow;
    case kMedium:
      return bannerViewMed;
    case kLarge:
      break;
  }
  return largeBannerView;
}

// The three wrappers without parameters exist as targets for Invoke, which takes a method name;
// BannerLoadFailed schedules its retries through them.
void AdsManager::RequestBannerLow() {
  RequestBanner(kLow);
}
void AdsManager::RequestBannerMedium() {
  RequestBanner(kMedium);
}
void AdsManager::RequestLargeBanner() {
  RequestBanner(kLarge);
}

void AdsManager::RequestBanner(Banner banner) {
  Queue([banner](AdsManager& m) {
    // Read when the step runs, so a retry that was scheduled before the player removed adverts
    // ends here without creating a view.
    if (m.AdsRemoved()) return;
    const std::string& unit = banner == kLow      ? m.bannerIdLow
                              : banner == kMedium ? m.bannerIdMedium
                                                  : m.largeBannerId;
    const services::AdSize size =
        banner == kLarge ? services::AdSize::MediumRectangle() : services::AdSize::Banner();
    // The low banner is fixed to the bottom of the screen, while the other two take their place
    // from fields. Only the large banner uses the rectangle size.
    const services::AdPosition position = banner == kLow      ? services::AdPosition::Bottom
                                          : banner == kMedium ? m.bannerPosition
                                                              : m.largeBannerPosition;
    std::shared_ptr<services::BannerView>& view = m.View(banner);
    view = m.net().mobileAds().CreateBanner(unit, size, position);
    Log::Info("Loading banner ad.");
    view->LoadAd({});
    // A requested banner is hidden until somebody asks for it through one of the show methods. The
    // step looks the view up again by its slot instead of holding the pointer.
    m.Queue([banner](AdsManager& mm) {
      if (const auto& v = mm.View(banner)) v->Hide();
    });
    m.ListenToBanner(banner);
  });
}

void AdsManager::ListenToBannerLowAdEvents() {
  ListenToBanner(kLow);
}
void AdsManager::ListenToBannerMediumAdEvents() {
  ListenToBanner(kMedium);
}
void AdsManager::ListenToLargeBannerAdEvents() {
  ListenToBanner(kLarge);
}

void AdsManager::ListenToBanner(Banner banner) {
  Queue([banner](AdsManager& m) {
    // This local copy keeps the view alive while the handlers are attached. An empty slot, for
    // instance when adverts were removed and no view was created, is simply skipped.
    std::shared_ptr<services::BannerView> view = m.View(banner);
    if (!view) return;
    // Handlers act on the view they were subscribed to; a newer request has its own.
    std::weak_ptr<services::BannerView> weak = view;
    view->OnBannerAdLoaded.Add(m.OnMain<>([banner, weak](AdsManager& mm) {
      std::shared_ptr<services::BannerView> v = weak.lock();
      Log::Info("Banner view loaded an ad with response : " +
                ResponseText(v ? v->GetResponseInfo() : std::nullopt));
      // A success ends the run of failures, so the next failure starts again from the shortest
      // pause. The large banner has no availability flag, and ShowLargeBanner tests only its view.
      mm.bannerFailures_[banner] = 0;
      if (banner == kLow) mm.lowBannerAvailable = true;
      if (banner == kMedium) mm.mediumBannerAvailable = true;
    }));
    view->OnBannerAdLoadFailed.Add(m.OnMain<services::AdError>(
        [banner](AdsManager& mm, const services::AdError& e) { mm.BannerLoadFailed(banner, e); }));
    view->OnAdPaid.Add(m.OnMain<services::AdValue>(
        [](AdsManager&, const services::AdValue& v) { Log::Info(PaidLine("Banner view", v)); }));
    view->OnAdImpressionRecorded.Add(
        m.OnMain<>([](AdsManager&) { Log::Info("Banner view recorded an impression."); }));
    view->OnAdClicked.Add(m.OnMain<>([](AdsManager&) { Log::Info("Banner view was clicked."); }));
    view->OnAdFullScreenContentOpened.Add(
        m.OnMain<>([](AdsManager&) { Log::Info("Banner view full screen content opened."); }));
    view->OnAdFullScreenContentClosed.Add(
        m.OnMain<>([](AdsManager&) { Log::Info("Banner view full screen content closed."); }));
  });
}

float AdsManager::bannerRetryDelay(int banner) const {
  // Out-of-range numbers are clamped to the nearest banner, so 7 reads the entry for the large one
  // instead of memory past the three counters.
  const int failures = bannerFailures_[std::clamp(banner, 0, 2)];
  const float delay =
      kBannerRetryFirstSeconds * std::exp2(static_cast<float>(std::max(0, failures - 1)));
  // Also covers very long runs of failures: if the power overflows to infinity, the smaller value
  // is still the maximum pause.
  return std::min(delay, kBannerRetryMaxSeconds);
}

void AdsManager::BannerLoadFailed(Banner banner, const services::AdError& error) {
  Log::Error("Banner view failed to load an ad with error : " + error.message);
  if (banner == kLow) lowBannerAvailable = false;
  if (banner == kMedium) mediumBannerAvailable = false;
  // Asked for again after a growing pause, not every frame: a network that keeps failing is
  // not hammered, and the log is not flooded.
  ++bannerFailures_[banner];
  // Calculated after the counter has gone up, so the first failure already counts as one and waits
  // exactly the first delay.
  const float delay = bannerRetryDelay(banner);
  // Indexed by the Banner value, as bannerFailures_ is, so the names must stay in the same order
  // as the enumerators.
  static constexpr const char* kRequest[] = {"RequestBannerLow", "RequestBannerMedium",
                                             "RequestLargeBanner"};
  // Removes a retry that is still waiting, so repeated failures leave at most one pending request
  // for each banner.
  CancelInvoke(kRequest[banner]);
  Invoke(kRequest[banner], delay);
}

void AdsManager::ShowBanner() {
  ++requests_.bannerShown;
  // Medium is preferred to low, and LevelPlay comes last. When none has loaded, the call is
  // counted but nothing appears, and no banner is shown later on its behalf.
  if (mediumBannerAvailable) {
    ShowBannerMedium();
  } else if (lowBannerAvailable) {
    ShowBannerLow();
  } else if (isISBannerAvailable) {
    ShowISBanner();
  }
}

void AdsManager::HideBanner() {
  ++requests_.bannerHidden;
  if (bannerViewMed) {
    bannerViewMed->Hide();
  } else if (bannerViewLow) {
    bannerViewLow->Hide();
  } else {
    net().levelPlay().HideBanner();
  }
}

// The view is tested inside the step, because the slot stays empty until a request has run and is
// never filled when adverts are removed.
void AdsManager::ShowBannerLow() {
  Queue([](AdsManager& m) {
    if (m.bannerViewLow) m.bannerViewLow->Show();
  });
}

void AdsManager::ShowBannerMedium() {
  Queue([](AdsManager& m) {
    if (m.bannerViewMed) m.bannerViewMed->Show();
  });
}

void AdsManager::HideBannerLow() {
  Queue([](AdsManager& m) {
    if (m.bannerViewLow) m.bannerViewLow->Hide();
  });
}

void AdsManager::HideBannerMedium() {
  Queue([](AdsManager& m) {
    if (m.bannerViewMed) m.bannerViewMed->Hide();
  });
}

void AdsManager::ShowLargeBanner(services::AdPosition adPosition) {
  ++requests_.largeBannerShown;
  // Recorded at once, even if there is no view yet, so it holds the position last asked for and
  // not necessarily one that is on screen.
  lastLargeBannerPosition_ = adPosition;
  Queue([adPosition](AdsManager& m) {
    if (!m.largeBannerView) return;
    // Moved before it is shown, so the banner does not appear for a moment at its old place.
    m.largeBannerView->SetPosition(adPosition);
    m.largeBannerView->Show();
  });
}

void AdsManager::HideLargeBanner() {
  ++requests_.largeBannerHidden;
  Queue([](AdsManager& m) {
    if (m.largeBannerView) m.largeBannerView->Hide();
  });
}

void AdsManager::LoadISBanner() {
  services::LevelPlay& lp = net().levelPlay();
  lp.LoadBanner(services::LevelPlayBannerSize::Banner, ironsourceBannerPosition);
  // Hidden straight after the load is requested, so the banner waits in the background until
  // ShowISBanner displays it.
  lp.HideBanner();
}

void AdsManager::ShowISBanner() {
  net().levelPlay().DisplayBanner();
}

void AdsManager::HideISBanner() {
  net().levelPlay().HideBanner();
}

}  // namespace lw
