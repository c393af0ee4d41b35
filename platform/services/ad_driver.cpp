/*
 * Runs adverts on AdMob, ironSource (LevelPlay) and Unity Ads behind one set of calls, and logs
 * what becomes of them. A request checks that the network has the format, starts the network's
 * client if needed, and begins or queues a load. The answer comes through callbacks, which write a
 * log line and keep what later calls need in a State guarded by a mutex. Show, hide, destroy and
 * the readiness check then work from that State or ask the client. A true result from a request or
 * a show means the call was passed on, not that an advert loaded or appeared.
 */
#include "platform/services/ad_driver.h"

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/ad_services.h"

namespace lw::services {
namespace {

// Touches no State and takes no lock, so a callback may still log through it after the driver has
// gone.
void Tell(AdNetwork network, AdFormat format, std::string_view what) {
  std::string line = "[scenario] ";
  line += DisplayName(network);
  line += " ";
  line += SettingsKey(format);
  line += " ";
  line += what;
  Log::Info(line);
}

std::string RewardText(double amount, const std::string& type) {
  const double whole = std::round(amount);
  std::string number = std::fabs(amount - whole) < 1e-9
                           ? std::to_string(static_cast<long long>(whole))
                           : std::to_string(amount);
  return "earned a reward: " + number + (type.empty() ? "" : " " + type);
}

// An empty name means the standard banner. Names are matched exactly, case included, and an
// unknown one gives nullopt, which the caller turns into an error.
std::optional<AdSize> AdMobSize(const std::string& name) {
  if (name.empty() || name == "banner") return AdSize::Banner();
  if (name == "mediumRectangle") return AdSize::MediumRectangle();
  if (name == "leaderboard") return AdSize::Leaderboard();
  if (name == "fullBanner") return AdSize{468, 60};
  if (name == "largeBanner") return AdSize{320, 100};
  return std::nullopt;
}

// The names differ from AdMob's: "smart" is known here only and "leaderboard" there only, so an
// order's size has to suit its network. Empty again means the standard banner.
std::optional<LevelPlayBannerSize> IronSourceSize(const std::string& name) {
  if (name.empty() || name == "banner") return LevelPlayBannerSize::Banner;
  if (name == "large") return LevelPlayBannerSize::Large;
  if (name == "rectangle") return LevelPlayBannerSize::Rectangle;
  if (name == "smart") return LevelPlayBannerSize::Smart;
  return std::nullopt;
}

std::string What(AdNetwork network, AdFormat format) {
  return std::string(DisplayName(network)) + " " + std::string(SettingsKey(format));
}

}  // namespace

// Shared with the clients' callbacks, which hold it weakly: they may still run on the ad thread
// while the driver goes away.
struct AdDriver::State {
  // Pending covers the time from the call to Initialize until its listener answers. Failed is not
  // final: the next request moves it back to Pending and tries again.
  enum class UnityInit { NotStarted, Pending, Done, Failed };

  // Guards the fields below. It is not recursive, and the callbacks lock it too, so it is let go
  // before a client is asked to load, show or destroy: a callback run inside such a call would
  // otherwise deadlock.
  mutable std::mutex mutex;
  bool admobStarted = false;
  // At most one full-screen advert per format, entered only once it has loaded. A later load of
  // the same format replaces it, and showing it does not take it out.
  std::map<AdFormat, std::shared_ptr<FullScreenAd>> admob;
  std::shared_ptr<BannerView> admobBanner;
  bool listeningToLevelPlay = false;
  // True from a rewarded request until the first answer to it; tells a failed load from a video
  // that was merely used up.
  bool ironSourceRewardedLoading = false;
  // Kept here because the readiness check answers for ironSource banners from this flag, not from
  // the client.
  bool ironSourceBannerLoaded = false;
  // One closure for each LevelPlay subscription, run by the destructor.
  std::vector<std::function<void()>> unsubscribe;
  UnityInit unityInit = UnityInit::NotStarted;
  // Loads asked for before Unity Ads was initialised, in order of request; emptied when
  // initialisation succeeds or fails.
  std::vector<std::pair<AdFormat, std::string>> unityPending;
  // The unit last requested for each format, so that a show uses the same unit as the load.
  std::map<AdFormat, std::string> unityUnit;
  // Set by the load callback, and cleared both by a new request and by a show.
  std::map<AdFormat, bool> unityReady;
};

// Keeps a reference to the services, which must outlive the driver: the destructor still reaches
// into the LevelPlay client's events.
AdDriver::AdDriver(AdServices& services) : services_(services), state_(std::make_shared<State>()) {}

// Only the LevelPlay handlers need taking off. The other callbacks find their weak pointer expired
// and leave the State alone.
AdDriver::~AdDriver() {
  std::vector<std::function<void()>> unsubscribe;
  {
    std::lock_guard lock(state_->mutex);
    // The list is taken out under the lock but run after it, so no client code is called while the
    // mutex is held.
    unsubscribe.swap(state_->unsubscribe);
  }
  for (auto& fn : unsubscribe) fn();
}

// AdMob passes with every format, as neither branch applies to it. `error` is written only when
// the answer is false.
bool AdDriver::Supports(AdNetwork network, AdFormat format, std::string& error) const {
  bool ok = true;
  if (network == AdNetwork::IronSource) {
    ok = format == AdFormat::Banner || format == AdFormat::Interstitial ||
         format == AdFormat::Rewarded;
  } else if (network == AdNetwork::UnityAds) {
    ok = format == AdFormat::Interstitial || format == AdFormat::Rewarded;
  }
  if (!ok) {
    error = std::string(DisplayName(network)) + " has no " + std::string(SettingsKey(format)) +
            " adverts";
  }
  return ok;
}

// The unit named in the order wins over the one in the settings. An empty unit is refused here
// only for Unity Ads; the ironSource loads name no unit at all.
bool AdDriver::Request(const AdOrder& order, std::string& error) {
  if (!Supports(order.network, order.format, error)) return false;
  SimulationSettings& settings = services_.settings();
  const std::string unit =
      order.unitId.empty() ? settings.UnitId(order.network, order.format) : order.unitId;
  switch (order.network) {
    case AdNetwork::AdMob: {
      bool ok = true;
      RequestAdMob(order, unit, error, ok);
      return ok;
    }
    case AdNetwork::IronSource: {
      // The size and position are checked before anything is subscribed or initialised, so a
      // refused banner order leaves the client untouched. It stays empty for the other formats,
      // which never read it.
      std::optional<LevelPlayBannerSize> size;
      if (order.format == AdFormat::Banner) {
        size = IronSourceSize(order.size);
        if (!size) {
          error = "ironSource has no banner size \"" + order.size +
                  "\" (banner, large, rectangle, smart)";
          return false;
        }
        if (order.position != AdPosition::Top && order.position != AdPosition::Bottom) {
          error = "ironSource banners go at the top or the bottom";
          return false;
        }
      }
      // Subscribing comes before Init and the load, so an early answer finds its handlers in
      // place.
      ListenToLevelPlay();
      LevelPlay& client = services_.levelPlay();
      if (!client.initialized()) client.Init(settings.AppId(AdNetwork::IronSource));
      if (order.format == AdFormat::Banner) {
        {
          std::lock_guard lock(state_->mutex);
          // Cleared before the load starts: a quick "loaded" would be wiped out if this came
          // afterwards, and a failed load then simply leaves it false.
          state_->ironSourceBannerLoaded = false;
        }
        client.LoadBanner(*size, order.position == AdPosition::Top
                                     ? LevelPlayBannerPosition::Top
                                     : LevelPlayBannerPosition::Bottom);
      } else if (order.format == AdFormat::Interstitial) {
        client.LoadInterstitial();
      } else {
        {
          std::lock_guard lock(state_->mutex);
          // Raised before the load for the same reason: an "unavailable" that arrives at once must
          // already count as the answer to this request.
          state_->ironSourceRewardedLoading = true;
        }
        client.LoadRewardedVideo();
      }
      return true;
    }
    case AdNetwork::UnityAds:
      if (unit.empty()) {
        error = "no Unity Ads unit for " + std::string(SettingsKey(order.format));
        return false;
      }
      RequestUnity(order.format, unit);
      return true;
  }
  return false;
}

// Makes the completion for any of the full-screen advert types. It holds the State weakly, so a
// load that ends after the driver has gone is still logged, but the advert is not kept.
template <class Ad>
LoadCompletion<Ad> AdDriver::KeepWhenLoaded(std::weak_ptr<State> weak, AdFormat format) {
  return [weak, format](std::shared_ptr<Ad> ad, std::optional<AdError> error) {
    constexpr AdNetwork kNet = AdNetwork::AdMob;
    if (!ad) {
      Tell(kNet, format, "failed to load: " + (error ? error->message : std::string("no advert")));
      return;
    }
    // The handlers hold no advert, so an advert and its handlers never keep each other alive.
    ad->OnAdFullScreenContentOpened.Add([format] { Tell(kNet, format, "opened"); });
    ad->OnAdFullScreenContentFailed.Add(
        [format](const AdError& e) { Tell(kNet, format, "failed to show: " + e.message); });
    ad->OnAdFullScreenContentClosed.Add([format] { Tell(kNet, format, "closed"); });
    // The advert is stored only after its handlers are on, so a show from another thread cannot
    // find it before its events are logged.
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      state->admob[format] = ad;
    }
    Tell(kNet, format, "loaded");
  };
}

// Reports failure through `ok`, which it only ever sets to false, so the caller has to pass it in
// as true.
void AdDriver::RequestAdMob(const AdOrder& order, const std::string& unit, std::string& error,
                            bool& ok) {
  std::optional<AdSize> size;
  if (order.format == AdFormat::Banner) {
    // A custom size wins over the name, which is then not looked at. It must be positive both
    // ways: a custom 0 by 50 is refused with the same error as an unknown name.
    size = order.customSize ? order.customSize : AdMobSize(order.size);
    if (!size || size->width <= 0 || size->height <= 0) {
      error = "AdMob has no banner size \"" + order.size +
              "\" (banner, mediumRectangle, leaderboard, fullBanner, largeBanner or [w, h])";
      ok = false;
      return;
    }
  }
  MobileAds& client = services_.mobileAds();
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    // Tested and set in one locked step, so only one request calls Initialize even if two arrive
    // together. The load follows without waiting for initialisation to finish.
    start = !state_->admobStarted;
    state_->admobStarted = true;
  }
  if (start) client.Initialize(nullptr);
  std::weak_ptr<State> weak = state_;
  const AdFormat format = order.format;
  switch (format) {
    case AdFormat::Banner: {
      auto view = client.CreateBanner(unit, *size, order.position);
      // The handlers go on before LoadAd so that its answer is not missed. They capture nothing,
      // so they keep neither the view nor the driver alive.
      view->OnBannerAdLoaded.Add([] { Tell(AdNetwork::AdMob, AdFormat::Banner, "loaded"); });
      view->OnBannerAdLoadFailed.Add([](const AdError& e) {
        Tell(AdNetwork::AdMob, AdFormat::Banner, "failed to load: " + e.message);
      });
      view->LoadAd({});
      // Declared outside the locked block so that the old view, if this was its last holder, is
      // destroyed after the mutex is released.
      std::shared_ptr<BannerView> replaced;
      {
        std::lock_guard lock(state_->mutex);
        replaced = std::exchange(state_->admobBanner, view);
      }
      // The view it replaces goes away with its last holder, off screen.
      break;
    }
    case AdFormat::Interstitial:
      client.LoadInterstitial(unit, {}, KeepWhenLoaded<InterstitialAd>(weak, format));
      break;
    case AdFormat::Rewarded:
      client.LoadRewarded(unit, {}, KeepWhenLoaded<RewardedAd>(weak, format));
      break;
    case AdFormat::RewardedInterstitial:
      client.LoadRewardedInterstitial(unit, {},
                                      KeepWhenLoaded<RewardedInterstitialAd>(weak, format));
      break;
    case AdFormat::AppOpen:
      client.LoadAppOpen(unit, {}, KeepWhenLoaded<AppOpenAd>(weak, format));
      break;
  }
}

// Subscribes once for the driver's life, however many requests come; a second subscription would
// log each event twice.
void AdDriver::ListenToLevelPlay() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->listeningToLevelPlay) return;
    state_->listeningToLevelPlay = true;
  }
  constexpr AdNetwork kNet = AdNetwork::IronSource;
  LevelPlay& client = services_.levelPlay();
  std::weak_ptr<State> weak = state_;
  std::vector<std::function<void()>> unsubscribe;
  // Pairs each Add with a closure that removes the same handler by its id. The closure refers to
  // the client's own event object, not a copy.
  auto listen = [&](auto& event, auto handler) {
    const auto id = event.Add(std::move(handler));
    unsubscribe.push_back([&event, id] { event.Remove(id); });
  };
  // Takes a pointer to a member, so the banner and rewarded flags share one way to lock and set.
  // It does nothing once the State is gone.
  auto setFlag = [weak](bool State::*flag, bool value) {
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      (*state).*flag = value;
    }
  };

  LevelPlayBannerEvents& banner = client.bannerEvents;
  listen(banner.onAdLoaded, [setFlag](const LevelPlayAdInfo&) {
    setFlag(&State::ironSourceBannerLoaded, true);
    Tell(kNet, AdFormat::Banner, "loaded");
  });
  listen(banner.onAdLoadFailed, [](const LevelPlayError& e) {
    Tell(kNet, AdFormat::Banner, "failed to load: " + e.description);
  });

  LevelPlayInterstitialEvents& interstitial = client.interstitialEvents;
  constexpr AdFormat kInterstitial = AdFormat::Interstitial;
  listen(interstitial.onAdReady,
         [](const LevelPlayAdInfo&) { Tell(kNet, kInterstitial, "loaded"); });
  listen(interstitial.onAdLoadFailed, [](const LevelPlayError& e) {
    Tell(kNet, kInterstitial, "failed to load: " + e.description);
  });
  listen(interstitial.onAdOpened,
         [](const LevelPlayAdInfo&) { Tell(kNet, kInterstitial, "opened"); });
  listen(interstitial.onAdShowFailed, [](const LevelPlayError& e, const LevelPlayAdInfo&) {
    Tell(kNet, kInterstitial, "failed to show: " + e.description);
  });
  listen(interstitial.onAdClosed,
         [](const LevelPlayAdInfo&) { Tell(kNet, kInterstitial, "closed"); });

  LevelPlayRewardedEvents& rewarded = client.rewardedEvents;
  constexpr AdFormat kRewarded = AdFormat::Rewarded;
  listen(rewarded.onAdAvailable, [setFlag](const LevelPlayAdInfo&) {
    setFlag(&State::ironSourceRewardedLoading, false);
    Tell(kNet, kRewarded, "loaded");
  });
  // Also raised when a shown video is used up; only an answer to a load is a failed load.
  listen(rewarded.onAdUnavailable, [weak] {
    // After a request the flag is true, so the first "unavailable" logs a failed load and clears
    // it. If the video loaded, onAdAvailable has cleared it already, and the "unavailable" that
    // follows the showing logs nothing.
    bool loading = false;
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      loading = std::exchange(state->ironSourceRewardedLoading, false);
    }
    if (loading) Tell(kNet, kRewarded, "failed to load: unavailable");
  });
  listen(rewarded.onAdOpened, [](const LevelPlayAdInfo&) { Tell(kNet, kRewarded, "opened"); });
  listen(rewarded.onAdShowFailed, [](const LevelPlayError& e, const LevelPlayAdInfo&) {
    Tell(kNet, kRewarded, "failed to show: " + e.description);
  });
  listen(rewarded.onAdRewarded, [](const LevelPlayPlacement& p, const LevelPlayAdInfo&) {
    Tell(kNet, kRewarded, RewardText(p.rewardAmount, p.rewardName));
  });
  listen(rewarded.onAdClosed, [](const LevelPlayAdInfo&) { Tell(kNet, kRewarded, "closed"); });

  // The closures are gathered in a local list and handed over in one go, so the lock is not held
  // while subscribing.
  std::lock_guard lock(state_->mutex);
  for (auto& fn : unsubscribe) state_->unsubscribe.push_back(std::move(fn));
}

// Loads at once if the client is initialised; otherwise the request waits in the queue. With two
// early requests, interstitial then rewarded, the first queues itself and calls Initialize, the
// second only joins the queue, and the completion listener loads both.
void AdDriver::RequestUnity(AdFormat format, const std::string& unit) {
  Advertisement* client = &services_.advertisement();
  std::weak_ptr<State> weak = state_;
  // Runs on the caller's thread or the ad thread; the client outlives the work on its thread.
  auto load = [client, weak](AdFormat f, const std::string& u) {
    UnityAdsLoadListener listener;
    listener.OnUnityAdsAdLoaded = [weak, f](const std::string&) {
      if (auto state = weak.lock()) {
        std::lock_guard lock(state->mutex);
        state->unityReady[f] = true;
      }
      Tell(AdNetwork::UnityAds, f, "loaded");
    };
    listener.OnUnityAdsFailedToLoad = [f](const std::string&, UnityAdsLoadError,
                                          const std::string& message) {
      Tell(AdNetwork::UnityAds, f, "failed to load: " + message);
    };
    client->Load(u, std::move(listener));
  };

  bool initialize = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->unityUnit[format] = unit;
    state_->unityReady[format] = false;
    // The client may have been initialised by someone else; then there is nothing to wait for and
    // Initialize is skipped.
    if (state_->unityInit == State::UnityInit::NotStarted && client->isInitialized()) {
      state_->unityInit = State::UnityInit::Done;
    }
    if (state_->unityInit != State::UnityInit::Done) {
      state_->unityPending.emplace_back(format, unit);
      // True from NotStarted and from Failed, so just one request starts each attempt while the
      // others queue behind it.
      initialize = state_->unityInit != State::UnityInit::Pending;
      if (initialize) state_->unityInit = State::UnityInit::Pending;
    }
  }
  if (!initialize) {
    std::unique_lock lock(state_->mutex);
    const bool done = state_->unityInit == State::UnityInit::Done;
    lock.unlock();
    if (done) load(format, unit);
    return;
  }
  // Records the outcome and empties the queue under one lock, so no request can slip in between
  // and be left waiting. The list is returned so that the loads run without the lock. With the
  // State gone it is empty and nothing is loaded.
  auto takePending = [weak](State::UnityInit outcome) {
    std::vector<std::pair<AdFormat, std::string>> pending;
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      state->unityInit = outcome;
      pending.swap(state->unityPending);
    }
    return pending;
  };
  UnityAdsInitializationListener listener;
  listener.OnInitializationComplete = [takePending, load] {
    for (const auto& [f, u] : takePending(State::UnityInit::Done)) load(f, u);
  };
  listener.OnInitializationFailed = [takePending](UnityAdsInitializationError,
                                                  const std::string& message) {
    // Each queued request gets its own failure line, and the queue is left empty, so a later
    // attempt does not load these again.
    for (const auto& pending : takePending(State::UnityInit::Failed)) {
      Tell(AdNetwork::UnityAds, pending.first, "failed to load: " + message);
    }
  };
  client->Initialize(services_.settings().AppId(AdNetwork::UnityAds), true, std::move(listener));
}

bool AdDriver::Show(AdNetwork network, AdFormat format, std::string& error) {
  if (!Supports(network, format, error)) return false;
  switch (network) {
    case AdNetwork::AdMob: {
      std::shared_ptr<FullScreenAd> ad;
      std::shared_ptr<BannerView> banner;
      {
        // Copies the shared pointers so that the advert stays alive through its Show even if
        // another thread replaces or destroys it meanwhile.
        std::lock_guard lock(state_->mutex);
        banner = state_->admobBanner;
        if (auto it = state_->admob.find(format); it != state_->admob.end()) ad = it->second;
      }
      if (format == AdFormat::Banner) {
        if (!banner) {
          error = "no AdMob banner was requested";
          return false;
        }
        banner->Show();
        return true;
      }
      if (!ad) {
        error = "no " + What(network, format) + " has loaded: request it and wait for the load";
        return false;
      }
      // Passed only to the two rewarded kinds; interstitials and app open adverts are shown
      // without a reward handler.
      auto onReward = [format](const Reward& r) {
        Tell(AdNetwork::AdMob, format, RewardText(r.amount, r.type));
      };
      if (auto a = std::dynamic_pointer_cast<InterstitialAd>(ad)) {
        a->Show();
      } else if (auto o = std::dynamic_pointer_cast<AppOpenAd>(ad)) {
        o->Show();
      } else if (auto r = std::dynamic_pointer_cast<RewardedAd>(ad)) {
        r->Show(onReward);
      } else if (auto ri = std::dynamic_pointer_cast<RewardedInterstitialAd>(ad)) {
        ri->Show(onReward);
      }
      return true;
    }
    case AdNetwork::IronSource: {
      LevelPlay& client = services_.levelPlay();
      if (format == AdFormat::Banner) {
        client.DisplayBanner();
      } else if (format == AdFormat::Interstitial) {
        client.ShowInterstitial("DefaultInterstitial");
      } else {
        client.ShowRewardedVideo("DefaultRewardedVideo");
      }
      return true;
    }
    case AdNetwork::UnityAds: {
      std::string unit;
      {
        std::lock_guard lock(state_->mutex);
        auto it = state_->unityUnit.find(format);
        unit = it != state_->unityUnit.end() ? it->second : "";
        // The show uses up the load, so the format counts as not ready until another request has
        // loaded.
        state_->unityReady[format] = false;
      }
      // Nothing was requested through this driver for the format, so the unit comes from the
      // settings.
      if (unit.empty()) unit = services_.settings().UnitId(network, format);
      UnityAdsShowListener listener;
      listener.OnUnityAdsShowStart = [format](const std::string&) {
        Tell(AdNetwork::UnityAds, format, "opened");
      };
      listener.OnUnityAdsShowFailure = [format](const std::string&, UnityAdsShowError,
                                                const std::string& message) {
        Tell(AdNetwork::UnityAds, format, "failed to show: " + message);
      };
      listener.OnUnityAdsShowComplete = [format](const std::string&,
                                                 UnityAdsShowCompletionState state) {
        // Unity Ads pays what its dashboard says; the game only learns that it was earned.
        if (format == AdFormat::Rewarded && state == UnityAdsShowCompletionState::Completed) {
          Tell(AdNetwork::UnityAds, format, "earned a reward");
        }
        Tell(AdNetwork::UnityAds, format, "closed (" + std::string(ToString(state)) + ")");
      };
      services_.advertisement().Show(unit, std::move(listener));
      return true;
    }
  }
  return false;
}

// The check for the banner format turns Unity Ads away, so past the ironSource branch only AdMob
// is left. An AdMob view stays held while hidden, and Show brings the same one back.
bool AdDriver::Hide(AdNetwork network, std::string& error) {
  if (!Supports(network, AdFormat::Banner, error)) return false;
  if (network == AdNetwork::IronSource) {
    services_.levelPlay().HideBanner();
    return true;
  }
  std::shared_ptr<BannerView> banner = AdMobBanner(error);
  if (!banner) return false;
  banner->Hide();
  return true;
}

bool AdDriver::Move(AdNetwork network, AdPosition position, std::string& error) {
  if (network != AdNetwork::AdMob) {
    error = std::string(DisplayName(network)) + " banners cannot be moved once requested";
    return false;
  }
  std::shared_ptr<BannerView> banner = AdMobBanner(error);
  if (!banner) return false;
  banner->SetPosition(position);
  return true;
}

// Returns a shared copy, so the caller can use the view after the lock is released even if a new
// request replaces it. Null comes with `error` set.
std::shared_ptr<BannerView> AdDriver::AdMobBanner(std::string& error) const {
  std::shared_ptr<BannerView> banner;
  {
    std::lock_guard lock(state_->mutex);
    banner = state_->admobBanner;
  }
  if (!banner) error = "no AdMob banner was requested";
  return banner;
}

// Succeeds for an ironSource banner whether or not one was loaded, but for AdMob only when
// something is held. The full-screen adverts of the other two networks are refused.
bool AdDriver::Destroy(AdNetwork network, AdFormat format, std::string& error) {
  if (!Supports(network, format, error)) return false;
  if (network == AdNetwork::IronSource && format == AdFormat::Banner) {
    {
      std::lock_guard lock(state_->mutex);
      state_->ironSourceBannerLoaded = false;
    }
    services_.levelPlay().DestroyBanner();
    return true;
  }
  if (network != AdNetwork::AdMob) {
    error = What(network, format) + " adverts are not destroyed by the game";
    return false;
  }
  std::shared_ptr<FullScreenAd> ad;
  std::shared_ptr<BannerView> banner;
  {
    std::lock_guard lock(state_->mutex);
    if (format == AdFormat::Banner) {
      // Taken out of the State before it is destroyed, so no other thread can pick up a destroyed
      // advert there, and a second call reports that none is held.
      banner = std::exchange(state_->admobBanner, nullptr);
    } else if (auto it = state_->admob.find(format); it != state_->admob.end()) {
      ad = std::move(it->second);
      state_->admob.erase(it);
    }
  }
  if (banner) banner->Destroy();
  if (ad) ad->Destroy();
  if (!banner && !ad) {
    error = "no " + What(network, format) + " is held";
    return false;
  }
  return true;
}

// The source differs by network: AdMob adverts answer for themselves, the LevelPlay client answers
// for its full-screen formats, and ironSource banners and Unity Ads go by the flags the callbacks
// set. An unsupported format is just not ready, and its error text is dropped.
bool AdDriver::IsReady(AdNetwork network, AdFormat format) const {
  std::string ignored;
  if (!Supports(network, format, ignored)) return false;
  switch (network) {
    case AdNetwork::AdMob: {
      std::lock_guard lock(state_->mutex);
      if (format == AdFormat::Banner) return state_->admobBanner && state_->admobBanner->IsLoaded();
      auto it = state_->admob.find(format);
      return it != state_->admob.end() && it->second->CanShowAd();
    }
    case AdNetwork::IronSource: {
      LevelPlay& client = services_.levelPlay();
      if (format == AdFormat::Interstitial) return client.IsInterstitialReady();
      if (format == AdFormat::Rewarded) return client.IsRewardedVideoAvailable();
      std::lock_guard lock(state_->mutex);
      return state_->ironSourceBannerLoaded;
    }
    case AdNetwork::UnityAds: {
      std::lock_guard lock(state_->mutex);
      auto it = state_->unityReady.find(format);
      return it != state_->unityReady.end() && it->second;
    }
  }
  return false;
}

}  // namespace lw::services
