#pragma once

#include <memory>

#include "platform/services/ad_screen.h"
#include "platform/services/banner_board.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/scheduler.h"
#include "platform/services/simulation_settings.h"

namespace lw::services {

// What the simulated clients share: the worker, the settings, the advert screen, the banners on
// screen and the queue to the main thread. Clients and adverts keep it alive; Shutdown drops the
// pending work and queued events, which may hold the last references to adverts.
class AdSimulation {
 public:
  explicit AdSimulation(TaskScheduler::Mode mode, SimulationSettings settings = {})
      : scheduler_(mode), settings_(std::move(settings)), screen_(scheduler_) {}
  ~AdSimulation() { Shutdown(); }
  AdSimulation(const AdSimulation&) = delete;
  AdSimulation& operator=(const AdSimulation&) = delete;

  TaskScheduler& scheduler() { return scheduler_; }
  SimulationSettings& settings() { return settings_; }
  AdScreen& screen() { return screen_; }
  BannerBoard& banners() { return banners_; }
  MainThreadQueue& mainThread() { return mainThread_; }

  void Shutdown() {
    scheduler_.Shutdown();
    mainThread_.Clear();
    screen_.Clear();
    banners_.Clear();
  }

 private:
  TaskScheduler scheduler_;
  SimulationSettings settings_;
  AdScreen screen_;
  BannerBoard banners_;
  MainThreadQueue mainThread_;
};

}  // namespace lw::services
