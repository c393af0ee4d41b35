/*
 * Simulates a mediation client: loads and shows become work on the simulation's scheduler, and
 * their outcome comes back as events. State sits behind mutex_, which is let go before an event is
 * raised, so handlers may call the client again. A banner goes through LoadBanner,
 * FinishBannerLoad and the banner board. An interstitial or rewarded video has to be loaded first,
 * then goes through Show and Closed while its slot moves from Empty to Loading, Ready, Showing and
 * back to Empty.
 */
#include "platform/services/level_play.h"

#include <string>

namespace lw::services {
namespace {

constexpr AdNetwork kNet = AdNetwork::IronSource;

void Say(std::string_view what) {
  LogAd(kNet, what);
}

// Revenue comes in as millionths and leaves in whole units: 12500 becomes 0.0125. Callers that
// leave revenueMicros out report 0.
LevelPlayAdInfo Info(AdFormat format, double revenueMicros = 0.0) {
  LevelPlayAdInfo info;
  info.adUnit = format == AdFormat::Banner         ? "banner"
                : format == AdFormat::Interstitial ? "interstitial"
                                                   : "rewarded_video";
  info.adNetwork = "simulated";
  info.instanceName = "Simulated";
  info.revenue = revenueMicros / 1e6;
  return info;
}

}  // namespace

// Smart and Banner share the final return, 320x50, as would a value outside the enum, so there is
// no path without a size.
AdSize LevelPlaySize(LevelPlayBannerSize size) {
  switch (size) {
    case LevelPlayBannerSize::Large:
      return {320, 90};
    case LevelPlayBannerSize::Rectangle:
      return AdSize::MediumRectangle();
    case LevelPlayBannerSize::Banner:
    case LevelPlayBannerSize::Smart:
      break;
  }
  return AdSize::Banner();
}

std::string LevelPlaySizeName(LevelPlayBannerSize size) {
  switch (size) {
    case LevelPlayBannerSize::Large:
      return "large banner";
    case LevelPlayBannerSize::Rectangle:
      return "medium rectangle";
    case LevelPlayBannerSize::Smart:
      return "smart banner";
    case LevelPlayBannerSize::Banner:
      break;
  }
  return "banner";
}

// bannerId_ is fetched through the member because the parameter has been moved from by then. This
// relies on simulation_ being declared before bannerId_ in the class.
SimulatedLevelPlay::SimulatedLevelPlay(std::shared_ptr<AdSimulation> simulation)
    : simulation_(std::move(simulation)), bannerId_(simulation_->banners().NewId()) {}

SimulatedLevelPlay::~SimulatedLevelPlay() {
  simulation_->banners().Remove(bannerId_);
}

// Brings the board into line with the flags: the banner is on it only while both loaded and
// visible. Call it after each change to the flags, size or position.
void SimulatedLevelPlay::PublishBannerLocked() {
  BannerBoard& board = simulation_->banners();
  if (!bannerLoaded_ || !bannerVisible_) return board.Remove(bannerId_);
  const AdPosition position =
      bannerPosition_ == LevelPlayBannerPosition::Top ? AdPosition::Top : AdPosition::Bottom;
  board.Put({bannerId_, kNet, "banner", LevelPlaySize(bannerSize_), position,
             LevelPlaySizeName(bannerSize_)});
}

// The closure locks the weak pointer when it runs, which keeps the client alive for the length of
// the call. A client not owned by a shared_ptr would have its work silently skipped.
void SimulatedLevelPlay::Later(double delay, void (SimulatedLevelPlay::*work)()) {
  std::weak_ptr<SimulatedLevelPlay> weak = weak_from_this();
  simulation_->scheduler().Schedule(delay, [weak, work] {
    if (auto self = weak.lock()) ((*self).*work)();
  });
}

void SimulatedLevelPlay::Init(const std::string& appKey) {
  {
    std::lock_guard lock(mutex_);
    initialized_ = !appKey.empty();
  }
  Say(appKey.empty() ? "init refused: no app key" : "init with app key " + MaskId(appKey));
}

bool SimulatedLevelPlay::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

// Starting a load takes the current banner down at once, before the outcome is known. A call
// before Init is not refused here but queued with no delay, so the failure arrives as an event
// like other results.
void SimulatedLevelPlay::LoadBanner(LevelPlayBannerSize size, LevelPlayBannerPosition position) {
  Say("banner load requested (" + LevelPlaySizeName(size) + ") at the " +
      (position == LevelPlayBannerPosition::Top ? "top" : "bottom"));
  std::uint64_t generation = 0;
  bool ready = false;
  {
    std::lock_guard lock(mutex_);
    ready = initialized_;
    // Each request gets a new number. Of two quick calls numbered 1 and 2, the task for 1 finds 2
    // here and ends without an event.
    generation = ++bannerGeneration_;
    bannerLoaded_ = false;
    bannerVisible_ = true;  // a loaded banner shows until hidden
    bannerSize_ = size;
    bannerPosition_ = position;
    PublishBannerLocked();
  }
  std::weak_ptr<SimulatedLevelPlay> weak = weak_from_this();
  const double delay =
      ready ? simulation_->settings().Format(kNet, AdFormat::Banner).loadDelaySeconds : 0.0;
  simulation_->scheduler().Schedule(delay, [weak, generation] {
    if (auto self = weak.lock()) self->FinishBannerLoad(generation);
  });
}

// Checks the number twice, because the lock is free while the fill is rolled and another thread
// may load or destroy the banner in between. Only a load that passes both checks marks the banner
// loaded.
void SimulatedLevelPlay::FinishBannerLoad(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation != bannerGeneration_) return;
  }
  if (!initialized()) {
    Say("onBannerAdLoadFailed: not initialized");
    return bannerEvents.onAdLoadFailed.Raise({kLevelPlayNotInitialized, "Init was not called."});
  }
  const FormatSettings settings = simulation_->settings().Format(kNet, AdFormat::Banner);
  if (!simulation_->settings().RollFill(kNet, AdFormat::Banner)) {
    Say("onBannerAdLoadFailed: no fill");
    return bannerEvents.onAdLoadFailed.Raise({kLevelPlayNoFill, "No fill."});
  }
  {
    std::lock_guard lock(mutex_);
    // Destroyed or asked again while this load was out: the newer request decides.
    if (generation != bannerGeneration_) return;
    bannerLoaded_ = true;
    PublishBannerLocked();
  }
  const LevelPlayAdInfo info = Info(AdFormat::Banner, double(settings.valueMicros));
  Say("onBannerAdLoaded");
  bannerEvents.onAdLoaded.Raise(info);
  if (settings.userClicks) {
    Say("onBannerAdClicked");
    bannerEvents.onAdClicked.Raise(info);
    Say("onBannerAdScreenPresented");
    bannerEvents.onAdScreenPresented.Raise(info);
    Say("onBannerAdLeftApplication");
    bannerEvents.onAdLeftApplication.Raise(info);
    Say("onBannerAdScreenDismissed");
    bannerEvents.onAdScreenDismissed.Raise(info);
  }
}

// Before a load has finished this only sets the flag; FinishBannerLoad then puts the banner up.
void SimulatedLevelPlay::DisplayBanner() {
  std::lock_guard lock(mutex_);
  bannerVisible_ = true;
  PublishBannerLocked();
  Say("banner displayed");
}

// The banner stays loaded, so DisplayBanner brings it back without a new load. Called while a load
// is out, it makes the banner arrive hidden.
void SimulatedLevelPlay::HideBanner() {
  std::lock_guard lock(mutex_);
  bannerVisible_ = false;
  PublishBannerLocked();
  Say("banner hidden");
}

void SimulatedLevelPlay::DestroyBanner() {
  std::lock_guard lock(mutex_);
  // Makes a load that is still out stale, so it cannot put the banner back after this.
  ++bannerGeneration_;
  bannerLoaded_ = false;
  bannerVisible_ = false;
  PublishBannerLocked();
  Say("banner destroyed");
}

bool SimulatedLevelPlay::bannerVisible() const {
  std::lock_guard lock(mutex_);
  return bannerLoaded_ && bannerVisible_;
}

bool SimulatedLevelPlay::IsInterstitialReady() const {
  std::lock_guard lock(mutex_);
  return interstitial_ == Slot::Ready;
}

// A call while loading or showing is ignored without an event. From Ready it loads again, and the
// advert is not ready until that ends. Before Init the slot is left alone and the task is queued
// with no delay.
void SimulatedLevelPlay::LoadInterstitial() {
  Say("interstitial load requested");
  double delay = 0.0;
  {
    std::lock_guard lock(mutex_);
    if (interstitial_ == Slot::Loading || interstitial_ == Slot::Showing) return;
    if (initialized_) {
      interstitial_ = Slot::Loading;
      delay = simulation_->settings().Format(kNet, AdFormat::Interstitial).loadDelaySeconds;
    }
  }
  Later(delay, &SimulatedLevelPlay::FinishInterstitialLoad);
}

void SimulatedLevelPlay::FinishInterstitialLoad() {
  if (!initialized()) {
    Say("onInterstitialAdLoadFailed: not initialized");
    return interstitialEvents.onAdLoadFailed.Raise(
        {kLevelPlayNotInitialized, "Init was not called."});
  }
  const bool filled = simulation_->settings().RollFill(kNet, AdFormat::Interstitial);
  {
    std::lock_guard lock(mutex_);
    interstitial_ = filled ? Slot::Ready : Slot::Empty;
  }
  if (!filled) {
    Say("onInterstitialAdLoadFailed: no fill");
    return interstitialEvents.onAdLoadFailed.Raise({kLevelPlayNoFill, "No fill."});
  }
  Say("onInterstitialAdReady");
  interstitialEvents.onAdReady.Raise(Info(AdFormat::Interstitial));
}

bool SimulatedLevelPlay::IsRewardedVideoAvailable() const {
  std::lock_guard lock(mutex_);
  return rewarded_ == Slot::Ready;
}

void SimulatedLevelPlay::LoadRewardedVideo() {
  Say("rewarded video load requested");
  double delay = 0.0;
  {
    std::lock_guard lock(mutex_);
    if (rewarded_ == Slot::Loading || rewarded_ == Slot::Showing) return;
    if (initialized_) {
      rewarded_ = Slot::Loading;
      delay = simulation_->settings().Format(kNet, AdFormat::Rewarded).loadDelaySeconds;
    }
  }
  Later(delay, &SimulatedLevelPlay::FinishRewardedLoad);
}

// Not initialized and no fill end in the same event, as the rewarded events have no load failure
// of their own. The && also keeps RollFill from being called before Init.
void SimulatedLevelPlay::FinishRewardedLoad() {
  const bool filled = initialized() && simulation_->settings().RollFill(kNet, AdFormat::Rewarded);
  {
    std::lock_guard lock(mutex_);
    rewarded_ = filled ? Slot::Ready : Slot::Empty;
  }
  if (!filled) {
    Say("onRewardedVideoAdUnavailable");
    return rewardedEvents.onAdUnavailable.Raise();
  }
  Say("onRewardedVideoAdAvailable");
  rewardedEvents.onAdAvailable.Raise(Info(AdFormat::Rewarded));
}

void SimulatedLevelPlay::ShowInterstitial(const std::string& placement) {
  Say("interstitial show requested for " + placement);
  Show(AdFormat::Interstitial, placement);
}

void SimulatedLevelPlay::ShowRewardedVideo(const std::string& placement) {
  Say("rewarded video show requested for " + placement);
  Show(AdFormat::Rewarded, placement);
}

// Claims the slot on the calling thread and leaves the rest to the scheduler. A second call finds
// Showing instead of Ready and is reported as not ready, so one loaded advert is not shown twice
// at once.
void SimulatedLevelPlay::Show(AdFormat format, const std::string& placement) {
  const bool rewarded = format == AdFormat::Rewarded;
  bool ready = false;
  {
    std::lock_guard lock(mutex_);
    Slot& slot = rewarded ? rewarded_ : interstitial_;
    ready = slot == Slot::Ready;
    if (ready) slot = Slot::Showing;
  }
  std::weak_ptr<SimulatedLevelPlay> weak = weak_from_this();
  simulation_->scheduler().Schedule(0.0, [weak, format, placement, ready, rewarded] {
    auto self = weak.lock();
    if (!self) return;
    const std::string prefix = rewarded ? "onRewardedVideoAd" : "onInterstitialAd";
    auto fail = [&](LevelPlayError error) {
      Say(prefix + "ShowFailed: " + error.description);
      auto& event =
          rewarded ? self->rewardedEvents.onAdShowFailed : self->interstitialEvents.onAdShowFailed;
      event.Raise(error, Info(format));
    };
    if (!ready) return fail({kLevelPlayNotReady, "No ads to show."});
    AdSimulation& sim = *self->simulation_;
    const FormatSettings settings = sim.settings().Format(kNet, format);
    auto setSlot = [&](Slot value) {
      std::lock_guard lock(self->mutex_);
      (rewarded ? self->rewarded_ : self->interstitial_) = value;
    };
    if (settings.showFails) {
      setSlot(Slot::Empty);
      return fail({kLevelPlayShowFailed, "Simulated show failure."});
    }
    const auto request = AdScreen::Request::From(kNet, format, placement, settings, rewarded);
    const bool opened = sim.screen().Open(request, [weak, format, placement](bool watched) {
      if (auto again = weak.lock()) again->Closed(format, placement, watched);
    });
    if (!opened) {
      // This advert was never opened, so it goes back to Ready and can be shown later, unlike the
      // simulated failure above, which uses it up.
      setSlot(Slot::Ready);
      return fail({kLevelPlayShowFailed, "Another ad is showing."});
    }
    const LevelPlayAdInfo info = Info(format, double(settings.valueMicros));
    if (rewarded) {
      // The loaded video is taken now, so listeners hear that none is available before they hear
      // that it opened.
      Say("onRewardedVideoAdUnavailable");
      self->rewardedEvents.onAdUnavailable.Raise();
      Say("onRewardedVideoAdOpened");
      self->rewardedEvents.onAdOpened.Raise(info);
      if (settings.userClicks) {
        Say("onRewardedVideoAdClicked");
        self->rewardedEvents.onAdClicked.Raise(
            {placement, settings.rewardType, settings.rewardAmount}, info);
      }
    } else {
      Say("onInterstitialAdOpened");
      self->interstitialEvents.onAdOpened.Raise(info);
      Say("onInterstitialAdShowSucceeded");
      self->interstitialEvents.onAdShowSucceeded.Raise(info);
      if (settings.userClicks) {
        Say("onInterstitialAdClicked");
        self->interstitialEvents.onAdClicked.Raise(info);
      }
    }
  });
}

// The slot is emptied before the events go out, because the load methods ignore calls while it is
// Showing; a handler of the closed event can thus ask for the next advert at once. An earned
// reward is raised before the closed event.
void SimulatedLevelPlay::Closed(AdFormat format, const std::string& placement, bool watched) {
  const FormatSettings settings = simulation_->settings().Format(kNet, format);
  const LevelPlayAdInfo info = Info(format, double(settings.valueMicros));
  {
    std::lock_guard lock(mutex_);
    (format == AdFormat::Rewarded ? rewarded_ : interstitial_) = Slot::Empty;
  }
  if (format == AdFormat::Rewarded) {
    if (watched) {
      Say("onRewardedVideoAdRewarded: " + placement);
      rewardedEvents.onAdRewarded.Raise({placement, settings.rewardType, settings.rewardAmount},
                                        info);
    } else {
      Say("rewarded video closed before the end: no reward");
    }
    Say("onRewardedVideoAdClosed");
    rewardedEvents.onAdClosed.Raise(info);
  } else {
    Say("onInterstitialAdClosed");
    interstitialEvents.onAdClosed.Raise(info);
  }
}

}  // namespace lw::services
