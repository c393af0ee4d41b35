/*
 * Declares the simulated AdMob client and the shared object that decides on which thread its
 * callbacks run. Work runs as tasks on the simulation's worker, and its results leave through
 * Deliver, which reads the thread choice at that moment. Client and ads share one delivery object,
 * so a single switch governs them all and each of them keeps the simulation alive.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/services/ad_simulation.h"
#include "platform/services/mobile_ads.h"

namespace lw::services {

// How the AdMob-family clients (adverts and the consent platform) hand callbacks to the game:
// inline on the worker, or through the main-thread queue.
class AdMobDelivery {
 public:
  explicit AdMobDelivery(std::shared_ptr<AdSimulation> simulation)
      : simulation_(std::move(simulation)) {}

  // Called on the worker.
  void Deliver(std::function<void()> action) {
    // Read afresh for each action, so a switch leaves actions already queued where they are. An
    // inline action finishes before Deliver returns; callers must not hold a lock it could need.
    if (onMainThread_.load()) {
      simulation_->mainThread().RunOnMainThread(std::move(action));
    } else {
      action();
    }
  }
  void SetOnMainThread(bool onMainThread) { onMainThread_.store(onMainThread); }
  bool onMainThread() const { return onMainThread_.load(); }
  // The reference is good only while something still owns the simulation, such as this object.
  AdSimulation& simulation() { return *simulation_; }

 private:
  std::shared_ptr<AdSimulation> simulation_;
  // Atomic because the game may switch it while the worker is delivering.
  std::atomic<bool> onMainThread_{false};
};

// The AdMob-style client over the simulation. Make it with std::make_shared: its work on the
// worker only holds it weakly.
class SimulatedMobileAds final : public MobileAds,
                                 public std::enable_shared_from_this<SimulatedMobileAds> {
 public:
  explicit SimulatedMobileAds(std::shared_ptr<AdSimulation> simulation);

  void Initialize(std::function<void(const InitializationStatus&)> completion) override;
  void SetRequestConfiguration(const RequestConfiguration& configuration) override;
  RequestConfiguration GetRequestConfiguration() const override;
  void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
  bool raiseAdEventsOnMainThread() const override;
  void NotifyAppStateChanged(AppState state) override;

  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
  void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                        LoadCompletion<InterstitialAd> completion) override;
  void LoadRewarded(const std::string& unitId, const AdRequest& request,
                    LoadCompletion<RewardedAd> completion) override;
  void LoadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                LoadCompletion<RewardedInterstitialAd> completion) override;
  void LoadAppOpen(const std::string& unitId, const AdRequest& request,
                   LoadCompletion<AppOpenAd> completion) override;

  std::shared_ptr<AdMobDelivery> delivery() const { return delivery_; }

 private:
  std::shared_ptr<AdMobDelivery> delivery_;
  // Guards configuration_ alone; delivery_ is set in the constructor and then left as it is.
  mutable std::mutex mutex_;
  RequestConfiguration configuration_;
};

}  // namespace lw::services
