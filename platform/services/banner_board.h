#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/ad_types.h"
#include "platform/services/mobile_ads.h"

namespace lw::services {

// A banner that is on screen now: loaded, shown and not destroyed. Sizes are in reference pixels.
struct ShownBanner {
  std::uint64_t id = 0;
  AdNetwork network = AdNetwork::AdMob;
  std::string unitId;
  AdSize size;
  AdPosition position = AdPosition::Bottom;
  std::string sizeName;  // "banner", "medium rectangle", ...

  friend bool operator==(const ShownBanner& a, const ShownBanner& b) {
    return a.id == b.id && a.network == b.network && a.unitId == b.unitId &&
           a.size.width == b.size.width && a.size.height == b.size.height &&
           a.position == b.position && a.sizeName == b.sizeName;
  }
};

// The banners the simulated clients have on screen. A client puts its banner up or takes it down
// the moment its state changes, on whatever thread that happens; the interface layer reads the
// list on the main thread every frame and draws it.
class BannerBoard {
 public:
  // A fresh id for one banner of a client.
  std::uint64_t NewId();
  // Puts the banner up, or updates it in place (position, size) keeping its place in the order.
  void Put(const ShownBanner& banner);
  void Remove(std::uint64_t id);
  // What is up, in the order it came up.
  std::vector<ShownBanner> Shown() const;
  std::optional<ShownBanner> Find(std::uint64_t id) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::uint64_t nextId_ = 0;
  std::vector<ShownBanner> shown_;
};

// "banner" (320x50), "medium rectangle" (300x250), "leaderboard" (728x90), "full banner"
// (468x60), "large banner" (320x100); any other size is a "banner".
std::string BannerSizeName(AdSize size);

// "top", "bottom", "topLeft", "topRight", "bottomLeft", "bottomRight", "center".
std::string_view PositionName(AdPosition position);
std::optional<AdPosition> ParsePosition(std::string_view name);

}  // namespace lw::services
