#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/services/advertisement.h"
#include "platform/services/consent.h"
#include "platform/services/game_analytics.h"
#include "platform/services/level_play.h"
#include "platform/services/simulated_mobile_ads.h"

namespace lw::services {

// The ad networks, consent platform and analytics of one world, all simulated. Each frame's
// Input phase moves headless runs' simulated clock to the world's unscaled time (so scenario
// runs stay deterministic; windowed runs follow the real clock) and then drains the queue of
// work handed to the main thread.
class AdServices {
 public:
  explicit AdServices(World& world);
  ~AdServices();
  AdServices(const AdServices&) = delete;
  AdServices& operator=(const AdServices&) = delete;

  // content/ads/simulation.json, then an optional file from the command line over it.
  // Errors are logged; what could not be read keeps its default.
  bool LoadSettings(const std::filesystem::path& contentFile,
                    const std::filesystem::path& overrideFile, std::vector<std::string>& errors);

  SimulationSettings& settings() { return simulation_->settings(); }
  AdScreen& screen() { return simulation_->screen(); }
  BannerBoard& banners() { return simulation_->banners(); }
  MainThreadQueue& mainThread() { return simulation_->mainThread(); }
  TaskScheduler& scheduler() { return simulation_->scheduler(); }

  MobileAds& mobileAds() { return *mobileAds_; }
  ConsentInformation& consentInformation() { return *consent_; }
  ConsentForm& consentForm() { return *consent_; }
  LevelPlay& levelPlay() { return *levelPlay_; }
  Advertisement& advertisement() { return *advertisement_; }
  GameAnalytics& analytics() { return *analytics_; }

 private:
  void OnInput();

  World& world_;
  std::shared_ptr<AdSimulation> simulation_;
  std::shared_ptr<SimulatedMobileAds> mobileAds_;
  std::shared_ptr<SimulatedConsent> consent_;
  std::shared_ptr<SimulatedLevelPlay> levelPlay_;
  std::shared_ptr<SimulatedAdvertisement> advertisement_;
  std::unique_ptr<SimulatedGameAnalytics> analytics_;
  World::HookId hook_ = 0;
  std::uint64_t pauseListener_ = 0;
};

}  // namespace lw::services
