/*
 * Plays out AdMob-style adverts on the simulation's worker thread, taking delays, fill, clicks and
 * rewards from the settings. A load schedules a task that rolls for fill and passes the outcome to
 * AdMobDelivery, which runs the callback inline or queues it for the main thread. Full-screen ads
 * step through one state machine and are held strongly by their tasks; banners are held weakly by
 * theirs and mirror their state on the banner board. Each ad guards its state with its own mutex,
 * which must be released before a callback is delivered, because that callback may call straight
 * back into the ad.
 */
#include "platform/services/simulated_mobile_ads.h"

#include <atomic>
#include <string>
#include <utility>

namespace lw::services {
namespace {

constexpr const char* kDomain = "simulated";

// Full-screen ads and banners draw from the same counter, so their IDs never clash: the first fill
// gets sim-response-1, the next sim-response-2. It is atomic because simulations with separate
// workers may draw at once.
std::string NextResponseId() {
  static std::atomic<int> counter{0};
  return "sim-response-" + std::to_string(++counter);
}

void Say(AdFormat format, const std::string& unitId, std::string_view what) {
  LogAd(AdNetwork::AdMob,
        std::string(SettingsKey(format)) + " " + MaskId(unitId) + " " + std::string(what));
}

// A full-screen ad goes from Loading to Loaded or Failed, then from Loaded through Showing to
// Used. Base must derive from FullScreenAd, whose events Emit reaches through member pointers.
// Instances must be owned by a shared_ptr, since shared_from_this throws otherwise.
template <class Base>
class SimFullScreenAd : public Base, public std::enable_shared_from_this<SimFullScreenAd<Base>> {
 public:
  SimFullScreenAd(std::shared_ptr<AdMobDelivery> delivery, AdFormat format, std::string unitId)
      : delivery_(std::move(delivery)), format_(format), unitId_(std::move(unitId)) {}

  // The answer can be out of date once the lock is released, so ShowWith checks the state again
  // for itself.
  bool CanShowAd() const override {
    std::lock_guard lock(mutex_);
    return state_ == State::Loaded;
  }
  std::optional<ResponseInfo> GetResponseInfo() const override {
    std::lock_guard lock(mutex_);
    return response_;
  }
  void Destroy() override {
    {
      std::lock_guard lock(mutex_);
      // A second call stops here. If the ad is on screen, Closed later finds a state other than
      // Showing and leaves Destroyed in place.
      if (state_ == State::Destroyed) return;
      state_ = State::Destroyed;
    }
    Say(format_, unitId_, "destroyed");
  }

  // On the worker: the load's outcome.
  void FinishLoad(bool filled, LoadCompletion<Base> completion) {
    auto self = this->shared_from_this();
    if (filled) {
      {
        // State and response change together and before the completion is delivered, so a
        // completion that asks CanShowAd at once gets true.
        std::lock_guard lock(mutex_);
        state_ = State::Loaded;
        response_ = ResponseInfo{NextResponseId(), "SimulatedAdapter"};
      }
      Say(format_, unitId_, "loaded");
      // The capture of self keeps the ad alive while the completion waits in the main-thread
      // queue. This must stay outside the lock: delivered inline, the completion may call Show,
      // which locks mutex_ again.
      delivery_->Deliver([self, completion] { completion(self, std::nullopt); });
    } else {
      {
        std::lock_guard lock(mutex_);
        state_ = State::Failed;
      }
      Say(format_, unitId_, "load failed: no fill");
      const AdError error{kAdErrorNoFill, kDomain, "No fill."};
      // The caller never receives an ad that failed to load, only the error.
      delivery_->Deliver([completion, error] { completion(nullptr, error); });
    }
  }

 protected:
  // Decides under the lock whether the show may go ahead, then leaves the rest to RunShow on the
  // worker. A refusal takes the same route, so the caller hears of it through the failed event and
  // not from Show itself.
  void ShowWith(RewardAction onReward) {
    std::optional<AdError> refused;
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::Loaded) {
        // Claimed here and not in RunShow, so of two quick Show calls the second already finds
        // Showing and is refused as already used.
        state_ = State::Showing;
      } else if (state_ == State::Showing || state_ == State::Used) {
        refused = AdError{kAdErrorAlreadyUsed, kDomain, "The ad has already been shown."};
      } else {
        // Reached while Loading and after Failed or Destroyed.
        refused = AdError{kAdErrorNotReady, kDomain, "The ad is not ready."};
      }
    }
    Say(format_, unitId_, "show requested");
    auto self = this->shared_from_this();
    // The task holds the ad strongly, so a show goes on even if the game drops its last reference
    // right after asking for it.
    delivery_->simulation().scheduler().Schedule(
        0.0, [self, refused, onReward] { self->RunShow(refused, onReward); }, this);
  }

 private:
  enum class State { Loading, Loaded, Failed, Showing, Used, Destroyed };

  // The arguments are copied into the action, since it may run from the main-thread queue long
  // after the caller's values are gone. Events emitted one after another are handed to the
  // delivery in that order.
  template <class... A>
  void Emit(AdEvent<A...> FullScreenAd::*event, A... args) {
    auto self = this->shared_from_this();
    delivery_->Deliver([self, event, args...] { (self.get()->*event).Raise(args...); });
  }

  // Leaves state_ alone; callers set the state that fits their failure before coming here.
  void Fail(const AdError& error) {
    Say(format_, unitId_, "show failed: " + error.message);
    Emit(&FullScreenAd::OnAdFullScreenContentFailed, error);
  }

  void RunShow(const std::optional<AdError>& refused, const RewardAction& onReward) {
    if (refused) return Fail(*refused);
    AdSimulation& sim = delivery_->simulation();
    // One copy of the settings serves the whole show, closing included, so a change made while the
    // ad is on screen does not alter its reward.
    const FormatSettings settings = sim.settings().Format(AdNetwork::AdMob, format_);
    if (settings.showFails) {
      {
        std::lock_guard lock(mutex_);
        state_ = State::Used;
      }
      return Fail(AdError{kAdErrorShowFailed, kDomain, "Simulated show failure."});
    }
    // The last argument tells the screen whether the ad is rewarded, judged by the action being
    // non-empty. That is why the rewarded classes replace a missing action with a no-op.
    const auto request = AdScreen::Request::From(AdNetwork::AdMob, format_, unitId_, settings,
                                                 static_cast<bool>(onReward));
    auto self = this->shared_from_this();
    // The closing callback holds the ad until the screen lets go of it. Open reports false when it
    // turns the request down, and none of the opening events below are then raised.
    const bool opened = sim.screen().Open(request, [self, onReward, settings](bool watched) {
      self->Closed(watched, onReward, settings);
    });
    if (!opened) {
      {
        std::lock_guard lock(mutex_);
        state_ = State::Loaded;  // still good for later
      }
      return Fail(AdError{kAdErrorAnotherAdShowing, kDomain, "Another ad is showing."});
    }
    Say(format_, unitId_, "opened");
    Emit(&FullScreenAd::OnAdFullScreenContentOpened);
    Say(format_, unitId_, "impression recorded");
    Emit(&FullScreenAd::OnAdImpressionRecorded);
    Say(format_, unitId_, "paid " + std::to_string(settings.valueMicros) + " micros USD");
    Emit(&FullScreenAd::OnAdPaid,
         AdValue{settings.valueMicros, "USD", AdValue::Precision::Precise});
    if (settings.userClicks) {
      Say(format_, unitId_, "clicked");
      Emit(&FullScreenAd::OnAdClicked);
    }
  }

  // The reward is delivered before the closed event, so a game that resumes on close has already
  // been given it. With the default rewarded settings, watching to the end yields 100 coins;
  // closing early yields only a log line.
  void Closed(bool watched, const RewardAction& onReward, const FormatSettings& settings) {
    if (onReward) {
      if (watched) {
        const Reward reward{settings.rewardType, settings.rewardAmount};
        Say(format_, unitId_,
            "reward earned: " + std::to_string(reward.amount) + " " + reward.type);
        delivery_->Deliver([onReward, reward] { onReward(reward); });
      } else {
        Say(format_, unitId_, "closed before the end: no reward");
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::Showing) state_ = State::Used;
    }
    Say(format_, unitId_, "closed");
    Emit(&FullScreenAd::OnAdFullScreenContentClosed);
  }

  // Keeps the simulation alive as long as the ad, so references taken from simulation() stay valid
  // inside its methods.
  std::shared_ptr<AdMobDelivery> delivery_;
  const AdFormat format_;
  const std::string unitId_;
  // Guards state_ and response_. It is not recursive and is not held while logging, scheduling,
  // opening the screen or delivering.
  mutable std::mutex mutex_;
  State state_ = State::Loading;
  std::optional<ResponseInfo> response_;
};

// Passing nullptr makes an empty action, so the request counts as unrewarded and Closed skips the
// reward step.
class SimInterstitial final : public SimFullScreenAd<InterstitialAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimAppOpen final : public SimFullScreenAd<AppOpenAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show() override { ShowWith(nullptr); }
};

class SimRewarded final : public SimFullScreenAd<RewardedAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  // A missing action still gets a no-op one, so the ad is treated as rewarded.
  void Show(RewardAction onReward) override {
    ShowWith(onReward ? std::move(onReward) : [](const Reward&) {});
  }
};

class SimRewardedInterstitial final : public SimFullScreenAd<RewardedInterstitialAd> {
 public:
  using SimFullScreenAd::SimFullScreenAd;
  void Show(RewardAction onReward) override {
    ShowWith(onReward ? std::move(onReward) : [](const Reward&) {});
  }
};

// The ad exists from the start of the load, but the caller gets it only through the completion;
// until then the scheduled task is its owner.
template <class Sim, class Base>
void LoadFullScreen(const std::shared_ptr<AdMobDelivery>& delivery, AdFormat format,
                    const std::string& unitId, LoadCompletion<Base> completion) {
  auto ad = std::make_shared<Sim>(delivery, format, unitId);
  Say(format, unitId, "load requested");
  AdSimulation& sim = delivery->simulation();
  // The delay is fixed when the load is requested, while fill is rolled when it finishes, so a
  // settings change in between still decides the outcome.
  const double delay = sim.settings().Format(AdNetwork::AdMob, format).loadDelaySeconds;
  // Calling an empty std::function throws, so a missing completion becomes a no-op.
  if (!completion) completion = [](std::shared_ptr<Base>, std::optional<AdError>) {};
  // The plain reference to sim stays valid because the captured ad owns the delivery, which owns
  // the simulation.
  sim.scheduler().Schedule(delay, [ad, format, completion, &sim] {
    ad->FinishLoad(sim.settings().RollFill(AdNetwork::AdMob, format), completion);
  });
}

// A banner is on the board only while it is visible, loaded and not destroyed. Unlike a
// full-screen ad it can be loaded again and again, and its pending tasks hold it weakly, so
// dropping the view ends its work.
class SimBanner final : public BannerView, public std::enable_shared_from_this<SimBanner> {
 public:
  SimBanner(std::shared_ptr<AdMobDelivery> delivery, std::string unitId, AdSize size,
            AdPosition position)
      : delivery_(std::move(delivery)),
        unitId_(std::move(unitId)),
        size_(size),
        boardId_(delivery_->simulation().banners().NewId()),
        position_(position) {}
  // A view dropped without Destroy goes off screen with it: nothing could hide it any more.
  ~SimBanner() override {
    // This may run on the worker itself, when a task's temporary reference turns out to be the
    // last one. CancelOwner does not wait in that case, which avoids the worker waiting for
    // itself.
    delivery_->simulation().scheduler().CancelOwner(this);
    delivery_->simulation().banners().Remove(boardId_);
  }

  void LoadAd(const AdRequest&) override {
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
    }
    Say(AdFormat::Banner, unitId_, "load requested");
    AdSimulation& sim = delivery_->simulation();
    const double delay = sim.settings().Format(AdNetwork::AdMob, AdFormat::Banner).loadDelaySeconds;
    // The pending load does not keep the view alive; the lock inside the task holds it just for
    // the length of FinishLoad.
    std::weak_ptr<SimBanner> weak = weak_from_this();
    sim.scheduler().Schedule(
        delay,
        [weak] {
          if (auto self = weak.lock()) self->FinishLoad();
        },
        this);
  }
  void Show() override { SetVisible(true); }
  void Hide() override { SetVisible(false); }
  void SetPosition(AdPosition position) override {
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      position_ = position;
      // Before the first fill this puts nothing on screen; the stored position is used once
      // FinishLoad publishes the banner.
      PublishLocked();
    }
    Say(AdFormat::Banner, unitId_, "moved to the " + std::string(PositionName(position)));
  }
  std::optional<ResponseInfo> GetResponseInfo() const override {
    std::lock_guard lock(mutex_);
    return response_;
  }
  void Destroy() override {
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      destroyed_ = true;
      visible_ = false;
      loaded_ = false;
      PublishLocked();
    }
    // Must come after mutex_ is released: CancelOwner waits for a running task, and that task may
    // itself be waiting for mutex_.
    delivery_->simulation().scheduler().CancelOwner(this);
    Say(AdFormat::Banner, unitId_, "destroyed");
  }
  bool IsVisible() const override {
    std::lock_guard lock(mutex_);
    return visible_ && loaded_;
  }
  bool IsLoaded() const override {
    std::lock_guard lock(mutex_);
    return loaded_;
  }
  AdPosition position() const override {
    std::lock_guard lock(mutex_);
    return position_;
  }
  AdSize size() const override { return size_; }

 private:
  template <class... A>
  void Emit(AdEvent<A...> BannerView::*event, A... args) {
    auto self = shared_from_this();
    delivery_->Deliver([self, event, args...] { (self.get()->*event).Raise(args...); });
  }

  void SetVisible(bool visible) {
    bool impressionDue = false;
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      visible_ = visible;
      // A banner loaded while hidden owes an impression when first shown. Hiding and showing it
      // again owes nothing, until another load resets the flag.
      impressionDue = visible && loaded_ && !impressionRecorded_;
      PublishLocked();
    }
    Say(AdFormat::Banner, unitId_, visible ? "shown" : "hidden");
    if (impressionDue) {
      std::weak_ptr<SimBanner> weak = weak_from_this();
      // Goes through the worker because Show can be called from other threads, while Deliver
      // expects to be called there. RecordImpression checks again, so a Hide that gets in first
      // cancels the impression.
      delivery_->simulation().scheduler().Schedule(
          0.0,
          [weak] {
            if (auto self = weak.lock()) self->RecordImpression();
          },
          this);
    }
  }

  void FinishLoad() {
    AdSimulation& sim = delivery_->simulation();
    const FormatSettings settings = sim.settings().Format(AdNetwork::AdMob, AdFormat::Banner);
    // No fill leaves loaded_ and response_ untouched, so a banner from an earlier load stays on
    // screen.
    if (!sim.settings().RollFill(AdNetwork::AdMob, AdFormat::Banner)) {
      Say(AdFormat::Banner, unitId_, "load failed: no fill");
      Emit(&BannerView::OnBannerAdLoadFailed, AdError{kAdErrorNoFill, kDomain, "No fill."});
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      loaded_ = true;
      impressionRecorded_ = false;
      response_ = ResponseInfo{NextResponseId(), "SimulatedAdapter"};
      PublishLocked();
    }
    Say(AdFormat::Banner, unitId_, "loaded");
    Emit(&BannerView::OnBannerAdLoaded);
    // Comes after the loaded event, so listeners see the load first. It does nothing for a hidden
    // banner; SetVisible makes up for that later.
    RecordImpression();
    if (settings.userClicks) {
      Say(AdFormat::Banner, unitId_, "clicked");
      Emit(&BannerView::OnAdClicked);
      // Only the events of a click-through are raised, back to back; the ad screen is not opened.
      Emit(&BannerView::OnAdFullScreenContentOpened);
      Emit(&BannerView::OnAdFullScreenContentClosed);
    }
  }

  // A banner counts an impression once per load, when it is on screen.
  void RecordImpression() {
    {
      std::lock_guard lock(mutex_);
      // Checked and marked under one lock, so several queued calls for the same load still count
      // one impression.
      if (!visible_ || !loaded_ || impressionRecorded_ || destroyed_) return;
      impressionRecorded_ = true;
    }
    const auto settings =
        delivery_->simulation().settings().Format(AdNetwork::AdMob, AdFormat::Banner);
    Say(AdFormat::Banner, unitId_, "impression recorded");
    Emit(&BannerView::OnAdImpressionRecorded);
    Emit(&BannerView::OnAdPaid, AdValue{settings.valueMicros, "USD", AdValue::Precision::Precise});
  }

  // Called with mutex_ held, so the screen sees the banner's changes in the order they happened.
  void PublishLocked() {
    BannerBoard& board = delivery_->simulation().banners();
    if (!visible_ || !loaded_ || destroyed_) return board.Remove(boardId_);
    board.Put({boardId_, AdNetwork::AdMob, unitId_, size_, position_, BannerSizeName(size_)});
  }

  // Declared before boardId_, whose initializer calls through it; members are initialized in order
  // of declaration.
  std::shared_ptr<AdMobDelivery> delivery_;
  const std::string unitId_;
  const AdSize size_;
  // Identifies this banner on the board for its whole life, through moves and reloads.
  const std::uint64_t boardId_;
  mutable std::mutex mutex_;
  AdPosition position_;
  bool visible_ = true;  // banners show once loaded unless hidden
  bool loaded_ = false;
  bool impressionRecorded_ = false;
  bool destroyed_ = false;
  std::optional<ResponseInfo> response_;
};

std::string_view Name(RequestTag tag) {
  switch (tag) {
    case RequestTag::Yes:
      return "yes";
    case RequestTag::No:
      return "no";
    case RequestTag::Unspecified:
      break;
  }
  // Placed after the switch so that a value outside the enum also gets a name.
  return "unspecified";
}

std::string_view Name(MaxAdContentRating rating) {
  switch (rating) {
    case MaxAdContentRating::G:
      return "G";
    case MaxAdContentRating::PG:
      return "PG";
    case MaxAdContentRating::T:
      return "T";
    case MaxAdContentRating::MA:
      return "MA";
    case MaxAdContentRating::Unspecified:
      break;
  }
  return "unspecified";
}

}  // namespace

// The one delivery object is shared with each ad and banner made here, so a change of callback
// thread reaches those that already exist.
SimulatedMobileAds::SimulatedMobileAds(std::shared_ptr<AdSimulation> simulation)
    : delivery_(std::make_shared<AdMobDelivery>(std::move(simulation))) {}

void SimulatedMobileAds::Initialize(std::function<void(const InitializationStatus&)> completion) {
  AdSimulation& sim = delivery_->simulation();
  LogAd(AdNetwork::AdMob,
        "initialize requested for app " + MaskId(sim.settings().AppId(AdNetwork::AdMob)));
  const double delay = sim.settings().InitDelaySeconds(AdNetwork::AdMob);
  auto delivery = delivery_;
  // Holds the delivery but not the client, so initialization completes even if the client has gone
  // by then.
  sim.scheduler().Schedule(delay, [delivery, completion] {
    InitializationStatus status;
    status.adapters["SimulatedAdapter"] = AdapterStatus{AdapterState::Ready, "Simulated", 0};
    LogAd(AdNetwork::AdMob, "initialized");
    if (completion) delivery->Deliver([completion, status] { completion(status); });
  });
}

// The configuration is kept for GetRequestConfiguration and logged; the loads here do not consult
// it.
void SimulatedMobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
  {
    std::lock_guard lock(mutex_);
    configuration_ = configuration;
  }
  LogAd(AdNetwork::AdMob,
        "request configuration: max rating " + std::string(Name(configuration.maxAdContentRating)) +
            ", under age of consent " + std::string(Name(configuration.tagForUnderAgeOfConsent)) +
            ", child-directed " + std::string(Name(configuration.tagForChildDirectedTreatment)));
}

RequestConfiguration SimulatedMobileAds::GetRequestConfiguration() const {
  std::lock_guard lock(mutex_);
  return configuration_;
}

void SimulatedMobileAds::SetRaiseAdEventsOnMainThread(bool onMainThread) {
  delivery_->SetOnMainThread(onMainThread);
  LogAd(AdNetwork::AdMob,
        onMainThread ? "events raised on the main thread" : "events raised on the ad thread");
}

bool SimulatedMobileAds::raiseAdEventsOnMainThread() const {
  return delivery_->onMainThread();
}

void SimulatedMobileAds::NotifyAppStateChanged(AppState state) {
  LogAd(AdNetwork::AdMob,
        state == AppState::Foreground ? "app in the foreground" : "app in the background");
  // Taken weakly and locked only when the event is raised, so a queued notification neither
  // prolongs the client's life nor touches it after its end. A client not owned by a shared_ptr
  // would give an empty pointer and no event.
  std::weak_ptr<SimulatedMobileAds> weak = weak_from_this();
  auto delivery = delivery_;
  delivery_->simulation().scheduler().Schedule(0.0, [weak, delivery, state] {
    delivery->Deliver([weak, state] {
      if (auto self = weak.lock()) self->OnAppStateChanged.Raise(state);
    });
  });
}

// Nothing appears until LoadAd is called on the result and filled.
std::shared_ptr<BannerView> SimulatedMobileAds::CreateBanner(const std::string& unitId, AdSize size,
                                                             AdPosition position) {
  Say(AdFormat::Banner, unitId, "created");
  return std::make_shared<SimBanner>(delivery_, unitId, size, position);
}

// As in the other loads, the request's contents play no part; unit ID and format settings decide
// the outcome.
void SimulatedMobileAds::LoadInterstitial(const std::string& unitId, const AdRequest&,
                                          LoadCompletion<InterstitialAd> completion) {
  LoadFullScreen<SimInterstitial>(delivery_, AdFormat::Interstitial, unitId, std::move(completion));
}

void SimulatedMobileAds::LoadRewarded(const std::string& unitId, const AdRequest&,
                                      LoadCompletion<RewardedAd> completion) {
  LoadFullScreen<SimRewarded>(delivery_, AdFormat::Rewarded, unitId, std::move(completion));
}

void SimulatedMobileAds::LoadRewardedInterstitial(
    const std::string& unitId, const AdRequest&,
    LoadCompletion<RewardedInterstitialAd> completion) {
  LoadFullScreen<SimRewardedInterstitial>(delivery_, AdFormat::RewardedInterstitial, unitId,
                                          std::move(completion));
}

void SimulatedMobileAds::LoadAppOpen(const std::string& unitId, const AdRequest&,
                                     LoadCompletion<AppOpenAd> completion) {
  LoadFullScreen<SimAppOpen>(delivery_, AdFormat::AppOpen, unitId, std::move(completion));
}

}  // namespace lw::services
