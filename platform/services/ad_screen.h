#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/services/ad_types.h"
#include "platform/services/scheduler.h"
#include "platform/services/simulation_settings.h"

namespace lw::services {

// What the interface layer draws over the game while a simulated full-screen advert is up.
struct ShowingAd {
  AdNetwork network = AdNetwork::AdMob;
  AdFormat format = AdFormat::Interstitial;
  std::string unitId;
  double secondsLeft = 0.0;
  bool canCloseEarly = false;  // the close button is offered
  bool rewarded = false;       // closing early forfeits a reward
};

// The screen the simulated full-screen adverts share: one at a time, like on a phone. The
// simulated user closes an advert after its time; the close button ends it early, unwatched.
class AdScreen {
 public:
  struct Request {
    AdNetwork network = AdNetwork::AdMob;
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    double closeAfterSeconds = 5.0;
    double closeButtonAfterSeconds = 0.0;
    bool userWatchesToEnd = true;
    bool rewarded = false;

    // How long the simulated user keeps an advert of this format up, from its settings.
    static Request From(AdNetwork network, AdFormat format, std::string unitId,
                        const FormatSettings& settings, bool rewarded) {
      Request r;
      r.network = network;
      r.format = format;
      r.unitId = std::move(unitId);
      r.closeAfterSeconds = settings.closeAfterSeconds;
      r.closeButtonAfterSeconds = settings.closeButtonAfterSeconds;
      r.userWatchesToEnd = settings.userWatchesToEnd;
      r.rewarded = rewarded;
      return r;
    }
  };
  // Runs on the scheduler's worker when the advert goes away; true when it was watched to the end.
  using Ended = std::function<void(bool watchedToEnd)>;

  explicit AdScreen(TaskScheduler& scheduler);
  ~AdScreen();
  AdScreen(const AdScreen&) = delete;
  AdScreen& operator=(const AdScreen&) = delete;

  // False (and nothing shown) while another advert is up.
  bool Open(const Request& request, Ended ended);
  std::optional<ShowingAd> Current() const;
  bool IsShowing() const { return Current().has_value(); }
  // The close button. False when nothing is up or the button is not offered yet.
  bool CloseEarly();
  // Takes the advert down without telling anyone (at shutdown: its callback holds the advert).
  void Clear();

 private:
  void Finish(std::uint64_t show, bool watchedToEnd);

  TaskScheduler& scheduler_;
  mutable std::mutex mutex_;
  std::optional<Request> current_;
  Ended ended_;
  double openedAt_ = 0.0;
  bool closing_ = false;
  std::uint64_t show_ = 0;
  TaskScheduler::TaskId closeTask_ = 0;
};

}  // namespace lw::services
