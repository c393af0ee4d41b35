/*
 * Builds the simulated ad clients around one shared AdSimulation and ties them to the world. App
 * pauses are passed to the mobile ads client, and a hook in the Input phase moves simulated time
 * on and delivers queued main-thread work.
 */
#include "platform/services/ad_services.h"

#include "platform/core/application.h"

namespace lw::services {

// Members are initialised in declaration order, so mobileAds_ must stay declared before consent_,
// which is built from its delivery().
AdServices::AdServices(World& world)
    : world_(world),
      simulation_(std::make_shared<AdSimulation>(
          world.app().headless() ? TaskScheduler::Mode::Manual : TaskScheduler::Mode::RealTime)),
      mobileAds_(std::make_shared<SimulatedMobileAds>(simulation_)),
      consent_(std::make_shared<SimulatedConsent>(mobileAds_->delivery())),
      levelPlay_(std::make_shared<SimulatedLevelPlay>(simulation_)),
      advertisement_(std::make_shared<SimulatedAdvertisement>(simulation_)),
      analytics_(std::make_unique<SimulatedGameAnalytics>(world.app().dataDirectory())) {
  hook_ = world_.AddHook(FramePhase::Input, [this] { OnInput(); });
  // Going to the background and coming back is what the AdMob client hears as app states.
  pauseListener_ = world_.app().AddPauseListener([this](bool paused) {
    mobileAds_->NotifyAppStateChanged(paused ? AppState::Background : AppState::Foreground);
  });
}

AdServices::~AdServices() {
  // Both callbacks capture this, so they are detached before the simulation shuts down.
  world_.RemoveHook(hook_);
  world_.app().RemovePauseListener(pauseListener_);
  simulation_->Shutdown();
}

bool AdServices::LoadSettings(const std::filesystem::path& contentFile,
                              const std::filesystem::path& overrideFile,
                              std::vector<std::string>& errors) {
  bool ok = contentFile.empty() || settings().MergeFile(contentFile, errors);
  // MergeFile stands before ok, so the override is merged even when the content file failed.
  if (!overrideFile.empty()) ok = settings().MergeFile(overrideFile, errors) && ok;
  return ok;
}

void AdServices::OnInput() {
  // Advancing first lets work queued by tasks that fall due now be drained in the same frame.
  if (scheduler().mode() == TaskScheduler::Mode::Manual) {
    scheduler().AdvanceTo(world_.clock().unscaledTime());
  }
  mainThread().Drain();
}

}  // namespace lw::services
