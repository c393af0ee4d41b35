#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ad_types.h"
#include "platform/services/mobile_ads.h"

namespace lw::services {

class AdServices;

// One advert to ask a network for.
struct AdOrder {
  AdNetwork network = AdNetwork::AdMob;
  AdFormat format = AdFormat::Interstitial;
  std::string unitId;  // empty: the settings' unit of the format
  // Banners. AdMob: "banner", "mediumRectangle", "leaderboard", "fullBanner", "largeBanner" or
  // `customSize`; ironSource: "banner", "large", "rectangle", "smart". Empty: "banner".
  std::string size;
  std::optional<AdSize> customSize;
  AdPosition position = AdPosition::Bottom;  // ironSource: top or bottom only
};

// Drives the simulated clients by network and format the way the game's own advertising code
// does: a network is initialised on first use, then each advert goes through its client's own
// load and show. What the clients report back is logged, on whatever thread it arrives:
//
//   [scenario] AdMob rewarded loaded
//   [scenario] AdMob rewarded failed to load: No fill.
//   [scenario] AdMob rewarded opened / failed to show: ... / closed
//   [scenario] AdMob rewarded earned a reward: 100 coins
//
// One advert per network and format is held (a new request replaces it); banners show once
// loaded unless hidden. Used by the scenario steps; main thread only.
class AdDriver {
 public:
  explicit AdDriver(AdServices& services);
  ~AdDriver();
  AdDriver(const AdDriver&) = delete;
  AdDriver& operator=(const AdDriver&) = delete;

  // Each returns false with the reason when the call makes no sense (a format the network does
  // not have, a size it does not know, showing an AdMob advert that never loaded); what a client
  // refuses by itself comes back through the log like any other outcome.
  bool Request(const AdOrder& order, std::string& error);
  bool Show(AdNetwork network, AdFormat format, std::string& error);
  bool Hide(AdNetwork network, std::string& error);                       // the network's banner
  bool Move(AdNetwork network, AdPosition position, std::string& error);  // AdMob's banner
  bool Destroy(AdNetwork network, AdFormat format, std::string& error);
  // A loaded advert that can still be shown (banners: loaded).
  bool IsReady(AdNetwork network, AdFormat format) const;

 private:
  struct State;
  template <class Ad>
  static LoadCompletion<Ad> KeepWhenLoaded(std::weak_ptr<State> weak, AdFormat format);
  bool Supports(AdNetwork network, AdFormat format, std::string& error) const;
  void RequestAdMob(const AdOrder& order, const std::string& unit, std::string& error, bool& ok);
  void ListenToLevelPlay();
  void RequestUnity(AdFormat format, const std::string& unit);
  // The AdMob banner requested last, or null with `error` saying so.
  std::shared_ptr<BannerView> AdMobBanner(std::string& error) const;

  AdServices& services_;
  std::shared_ptr<State> state_;
};

}  // namespace lw::services
