/*
 * Declares a Unity-Ads-style client as an abstract interface, its listener structs and a simulated
 * implementation. Callers initialize, wait for completion, load a unit and then show it; each step
 * reports through the listener passed to that call.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/ad_simulation.h"

namespace lw::services {

// The Unity-Ads-style client. Listener calls arrive on the client's own thread.

enum class UnityAdsInitializationError { InternalError, InvalidArgument, AdBlockerDetected };
// The simulated client reports InitializeFailed when the load was requested before initialization
// completed, and NoFill when the fill roll fails.
enum class UnityAdsLoadError { InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class UnityAdsShowError {
  NotInitialized,
  NotReady,
  VideoPlayerError,
  InvalidArgument,
  NoConnection,
  AlreadyShowing,
  InternalError
};
enum class UnityAdsShowCompletionState { Skipped, Completed, Unknown };
// "SKIPPED", "COMPLETED", "UNKNOWN".
std::string_view ToString(UnityAdsShowCompletionState state);

// Members may be left empty here and in the other listeners; the simulated client tests each one
// before calling it.
struct UnityAdsInitializationListener {
  std::function<void()> OnInitializationComplete;
  std::function<void(UnityAdsInitializationError, const std::string& message)>
      OnInitializationFailed;
};

// A load that runs to its end reports either loaded or failed, not both.
struct UnityAdsLoadListener {
  std::function<void(const std::string& unitId)> OnUnityAdsAdLoaded;
  std::function<void(const std::string& unitId, UnityAdsLoadError, const std::string& message)>
      OnUnityAdsFailedToLoad;
};

// After OnUnityAdsShowFailure no start, click or completion follows for that show.
struct UnityAdsShowListener {
  std::function<void(const std::string& unitId, UnityAdsShowError, const std::string& message)>
      OnUnityAdsShowFailure;
  std::function<void(const std::string& unitId)> OnUnityAdsShowStart;
  std::function<void(const std::string& unitId)> OnUnityAdsShowClick;
  std::function<void(const std::string& unitId, UnityAdsShowCompletionState)>
      OnUnityAdsShowComplete;
};

class Advertisement {
 public:
  virtual ~Advertisement() = default;
  virtual void Initialize(const std::string& gameId, bool testMode,
                          UnityAdsInitializationListener listener) = 0;
  virtual bool isInitialized() const = 0;
  virtual void Load(const std::string& unitId, UnityAdsLoadListener listener) = 0;
  virtual void Show(const std::string& unitId, UnityAdsShowListener listener) = 0;
};

// Make with std::make_shared. A unit's format comes from unityads.units in the settings (an
// unknown unit is treated as an interstitial).
class SimulatedAdvertisement final : public Advertisement,
                                     public std::enable_shared_from_this<SimulatedAdvertisement> {
 public:
  // Without an owning shared_ptr, weak_from_this gives an empty pointer and the scheduled
  // callbacks return without reporting anything.
  explicit SimulatedAdvertisement(std::shared_ptr<AdSimulation> simulation);

  void Initialize(const std::string& gameId, bool testMode,
                  UnityAdsInitializationListener listener) override;
  bool isInitialized() const override;
  void Load(const std::string& unitId, UnityAdsLoadListener listener) override;
  void Show(const std::string& unitId, UnityAdsShowListener listener) override;

 private:
  // Failed allows another Initialize; Initializing and Initialized make it return early.
  enum class InitState { NotStarted, Initializing, Initialized, Failed };
  AdFormat FormatOf(const std::string& unitId) const;
  void RunShow(const std::string& unitId, const UnityAdsShowListener& listener, bool ready);

  std::shared_ptr<AdSimulation> simulation_;
  // Guards init_ and loaded_. It is not recursive, so code holding it must not call isInitialized.
  mutable std::mutex mutex_;
  InitState init_ = InitState::NotStarted;
  std::map<std::string, bool> loaded_;  // unit id -> a loaded advert waits
};

}  // namespace lw::services
