/*
 * Plays out the Unity Ads sequence of initialize, load and show on the simulation's scheduler and
 * reports the outcomes through the caller's listeners. A load succeeds only if it was requested
 * after initialization completed; it sets the unit's flag in loaded_, Show takes that flag, and
 * RunShow opens the advert screen. Scheduled work holds a weak pointer to the client and does
 * nothing once the client is gone. mutex_ guards init_ and loaded_ and is released before a
 * listener is called, so a listener may call back into the client.
 */
#include "platform/services/advertisement.h"

#include <string>

namespace lw::services {
namespace {

constexpr AdNetwork kNet = AdNetwork::UnityAds;

void Say(const std::string& unitId, std::string_view what) {
  LogAd(kNet, (unitId.empty() ? std::string() : unitId + " ") + std::string(what));
}

}  // namespace

std::string_view ToString(UnityAdsShowCompletionState state) {
  switch (state) {
    case UnityAdsShowCompletionState::Skipped:
      return "SKIPPED";
    case UnityAdsShowCompletionState::Completed:
      return "COMPLETED";
    case UnityAdsShowCompletionState::Unknown:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

SimulatedAdvertisement::SimulatedAdvertisement(std::shared_ptr<AdSimulation> simulation)
    : simulation_(std::move(simulation)) {}

// Load and RunShow each ask again, so the format follows the settings at that moment, not those at
// the time of the load.
AdFormat SimulatedAdvertisement::FormatOf(const std::string& unitId) const {
  if (unitId == simulation_->settings().UnitId(kNet, AdFormat::Rewarded)) {
    return AdFormat::Rewarded;
  }
  return AdFormat::Interstitial;
}

// Starts from NotStarted or Failed, so a failed initialization can be tried again. A call made
// while one is running, or after success, returns early and its listener is never called.
void SimulatedAdvertisement::Initialize(const std::string& gameId, bool testMode,
                                        UnityAdsInitializationListener listener) {
  Say("", "initialize requested for game " + MaskId(gameId) + (testMode ? " (test mode)" : ""));
  {
    // The test and the change share one lock, so two threads calling together cannot both schedule
    // an initialization.
    std::lock_guard lock(mutex_);
    if (init_ == InitState::Initializing || init_ == InitState::Initialized) return;
    init_ = InitState::Initializing;
  }
  const double delay = simulation_->settings().InitDelaySeconds(kNet);
  std::weak_ptr<SimulatedAdvertisement> weak = weak_from_this();
  const bool noId = gameId.empty();
  simulation_->scheduler().Schedule(delay, [weak, listener, noId] {
    auto self = weak.lock();
    if (!self) return;
    // An empty game id fails whatever the settings say. Otherwise the settings are read when the
    // delay ends, not when Initialize was called.
    const bool fails = noId || self->simulation_->settings().InitFails(kNet);
    {
      std::lock_guard lock(self->mutex_);
      self->init_ = fails ? InitState::Failed : InitState::Initialized;
    }
    if (fails) {
      Say("", "OnInitializationFailed");
      const auto error = noId ? UnityAdsInitializationError::InvalidArgument
                              : UnityAdsInitializationError::InternalError;
      if (listener.OnInitializationFailed) {
        listener.OnInitializationFailed(error, noId ? "No game id." : "Simulated init failure.");
      }
      return;
    }
    Say("", "OnInitializationComplete");
    if (listener.OnInitializationComplete) listener.OnInitializationComplete();
  });
}

bool SimulatedAdvertisement::isInitialized() const {
  std::lock_guard lock(mutex_);
  return init_ == InitState::Initialized;
}

void SimulatedAdvertisement::Load(const std::string& unitId, UnityAdsLoadListener listener) {
  const AdFormat format = FormatOf(unitId);
  Say(unitId, std::string(SettingsKey(format)) + " load requested");
  // Readiness is fixed at the request: a load asked for during initialization fails with
  // InitializeFailed even if initialization completes before the callback runs. That failure also
  // goes through the scheduler, with a delay of 0.
  const bool ready = isInitialized();
  const double delay = ready ? simulation_->settings().Format(kNet, format).loadDelaySeconds : 0.0;
  std::weak_ptr<SimulatedAdvertisement> weak = weak_from_this();
  simulation_->scheduler().Schedule(delay, [weak, unitId, listener, format, ready] {
    auto self = weak.lock();
    if (!self) return;
    auto failed = [&](UnityAdsLoadError error, const std::string& message) {
      Say(unitId, "OnUnityAdsFailedToLoad: " + message);
      if (listener.OnUnityAdsFailedToLoad) listener.OnUnityAdsFailedToLoad(unitId, error, message);
    };
    if (!ready) return failed(UnityAdsLoadError::InitializeFailed, "Not initialized.");
    if (!self->simulation_->settings().RollFill(kNet, format)) {
      return failed(UnityAdsLoadError::NoFill, "No fill.");
    }
    {
      // This is a flag, not a count: two loads before a show still allow only one show.
      std::lock_guard lock(self->mutex_);
      self->loaded_[unitId] = true;
    }
    Say(unitId, "OnUnityAdsAdLoaded");
    if (listener.OnUnityAdsAdLoaded) listener.OnUnityAdsAdLoaded(unitId);
  });
}

void SimulatedAdvertisement::Show(const std::string& unitId, UnityAdsShowListener listener) {
  Say(unitId, "show requested");
  bool ready = false;
  {
    // Finding and clearing the flag under one lock means that of two quick calls after a single
    // load, the first gets ready = true and the second ends in NotReady.
    std::lock_guard lock(mutex_);
    auto it = loaded_.find(unitId);
    ready = it != loaded_.end() && it->second;
    if (ready) it->second = false;  // each load shows once
  }
  std::weak_ptr<SimulatedAdvertisement> weak = weak_from_this();
  simulation_->scheduler().Schedule(0.0, [weak, unitId, listener, ready] {
    if (auto self = weak.lock()) self->RunShow(unitId, listener, ready);
  });
}

// Must be called without mutex_ held, because isInitialized locks it. The initialization check
// comes first, so showing a unit too early reports NotInitialized rather than NotReady.
void SimulatedAdvertisement::RunShow(const std::string& unitId,
                                     const UnityAdsShowListener& listener, bool ready) {
  auto failed = [&](UnityAdsShowError error, const std::string& message) {
    Say(unitId, "OnUnityAdsShowFailure: " + message);
    if (listener.OnUnityAdsShowFailure) listener.OnUnityAdsShowFailure(unitId, error, message);
  };
  if (!isInitialized()) return failed(UnityAdsShowError::NotInitialized, "Not initialized.");
  if (!ready) return failed(UnityAdsShowError::NotReady, "Nothing loaded for this unit.");
  const AdFormat format = FormatOf(unitId);
  const FormatSettings settings = simulation_->settings().Format(kNet, format);
  if (settings.showFails) return failed(UnityAdsShowError::InternalError, "Simulated failure.");
  const auto request =
      AdScreen::Request::From(kNet, format, unitId, settings, format == AdFormat::Rewarded);
  const bool unknown = settings.completionUnknown;
  const bool opened =
      simulation_->screen().Open(request, [unitId, listener, unknown](bool watched) {
        // completionUnknown outranks the viewer's result: with it set, even watched = true reports
        // Unknown.
        const auto state = unknown   ? UnityAdsShowCompletionState::Unknown
                           : watched ? UnityAdsShowCompletionState::Completed
                                     : UnityAdsShowCompletionState::Skipped;
        Say(unitId, "OnUnityAdsShowComplete " + std::string(ToString(state)));
        if (listener.OnUnityAdsShowComplete) listener.OnUnityAdsShowComplete(unitId, state);
      });
  if (!opened) {
    {
      // The screen refused this advert, so the flag that Show took is given back. This happens
      // before the failure is reported, so a listener that calls Show again at once still finds
      // the unit loaded.
      std::lock_guard lock(mutex_);
      loaded_[unitId] = true;
    }
    return failed(UnityAdsShowError::AlreadyShowing, "Another ad is showing.");
  }
  Say(unitId, "OnUnityAdsShowStart");
  if (listener.OnUnityAdsShowStart) listener.OnUnityAdsShowStart(unitId);
  if (settings.userClicks) {
    Say(unitId, "OnUnityAdsShowClick");
    if (listener.OnUnityAdsShowClick) listener.OnUnityAdsShowClick(unitId);
  }
}

}  // namespace lw::services
