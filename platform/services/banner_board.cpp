/*
 * Keeps the list of banners on screen behind a mutex and translates banner sizes and positions to
 * and from names. A client takes an id from NewId, uses it for each Put of that banner and passes
 * it to Remove; readers get copies, so they can draw without holding the lock.
 */
#include "platform/services/banner_board.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lw::services {

// Counts up before returning, so the first id is 1 and 0, the default in ShownBanner, is not
// handed out at the start.
std::uint64_t BannerBoard::NewId() {
  std::lock_guard lock(mutex_);
  return ++nextId_;
}

void BannerBoard::Put(const ShownBanner& banner) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(shown_.begin(), shown_.end(),
                         [&](const ShownBanner& b) { return b.id == banner.id; });
  if (it == shown_.end()) {
    shown_.push_back(banner);
  } else {
    *it = banner;
  }
}

// An id that is not up is ignored, so removing twice does no harm.
void BannerBoard::Remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(shown_, [id](const ShownBanner& b) { return b.id == id; });
}

std::vector<ShownBanner> BannerBoard::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<ShownBanner> BannerBoard::Find(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  for (const ShownBanner& b : shown_) {
    if (b.id == id) return b;
  }
  return std::nullopt;
}

// nextId_ is kept, so banners put up later do not reuse the ids of cleared ones.
void BannerBoard::Clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
}

std::string BannerSizeName(AdSize size) {
  struct Known {
    int width, height;
    const char* name;
  };
  static constexpr std::array<Known, 5> kKnown = {{{320, 50, "banner"},
                                                   {300, 250, "medium rectangle"},
                                                   {728, 90, "leaderboard"},
                                                   {468, 60, "full banner"},
                                                   {320, 100, "large banner"}}};
  // Both sides must match exactly: 728x90 gives "leaderboard", 728x91 falls through to "banner".
  for (const Known& k : kKnown) {
    if (k.width == size.width && k.height == size.height) return k.name;
  }
  return "banner";
}

namespace {

// One table serves both PositionName and ParsePosition, so the two directions cannot drift apart.
constexpr std::array<std::pair<AdPosition, std::string_view>, 7> kPositions = {{
    {AdPosition::Top, "top"},
    {AdPosition::Bottom, "bottom"},
    {AdPosition::TopLeft, "topLeft"},
    {AdPosition::TopRight, "topRight"},
    {AdPosition::BottomLeft, "bottomLeft"},
    {AdPosition::BottomRight, "bottomRight"},
    {AdPosition::Center, "center"},
}};

}  // namespace

std::string_view PositionName(AdPosition position) {
  for (const auto& [p, name] : kPositions) {
    if (p == position) return name;
  }
  return "bottom";
}

std::optional<AdPosition> ParsePosition(std::string_view name) {
  for (const auto& [p, n] : kPositions) {
    if (n == name) return p;
  }
  return std::nullopt;
}

}  // namespace lw::services
