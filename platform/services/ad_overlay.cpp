/*
 * Redraws the simulated adverts each frame by comparing what AdServices reports with what is
 * already in the scene. Banners are matched by id against drawn_: those no longer reported are
 * removed first, then new ones are built from the template and changed ones placed again. The
 * full-screen advert is polled and its texts rewritten while it is up. State flows from the
 * services to the scene; the one way back is the close button, which goes through CloseAdvert to
 * the shared ad screen.
 */
#include "platform/services/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/services/ad_services.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw::services {
namespace {

const char* FormatNameKey(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "ads.format.banner";
    case AdFormat::Interstitial:
      return "ads.format.interstitial";
    case AdFormat::Rewarded:
      return "ads.format.rewarded";
    case AdFormat::RewardedInterstitial:
      return "ads.format.rewardedInterstitial";
    case AdFormat::AppOpen:
      return "ads.format.appOpen";
  }
  // Reached only by a value outside the cases above; the caller still gets a usable key.
  return "ads.format.interstitial";
}

// The network's name as the player reads it; logs and object names keep DisplayName.
const char* NetworkNameKey(AdNetwork network) {
  switch (network) {
    case AdNetwork::AdMob:
      return "ads.network.admob";
    case AdNetwork::IronSource:
      return "ads.network.ironSource";
    case AdNetwork::UnityAds:
      return "ads.network.unityAds";
  }
  return "ads.network.admob";
}

// Where a banner of this position sits on the canvas: anchor and pivot at the same corner or
// edge centre, so the banner hugs that edge whatever the window's shape.
glm::vec2 Anchor(AdPosition position) {
  // The y axis runs upwards, so 1 is the top edge. BottomRight gives {1, 0}: with the pivot there
  // too, a 320x50 banner extends left and up from that corner and stays inside the canvas.
  switch (position) {
    case AdPosition::Top:
      return {0.5f, 1.0f};
    case AdPosition::Bottom:
      return {0.5f, 0.0f};
    case AdPosition::TopLeft:
      return {0.0f, 1.0f};
    case AdPosition::TopRight:
      return {1.0f, 1.0f};
    case AdPosition::BottomLeft:
      return {0.0f, 0.0f};
    case AdPosition::BottomRight:
      return {1.0f, 0.0f};
    case AdPosition::Center:
      break;
  }
  return {0.5f, 0.5f};
}

}  // namespace

void AdOverlay::Start() {
  // listening_ keeps a repeated Start from adding a second listener, which would call CloseAdvert
  // twice for one click.
  if (closeButton && !listening_) {
    closeButton->onClick.AddListener(*this, [this] { CloseAdvert(); });
    listening_ = true;
  }
  if (screen) screen->SetActive(false);
}

void AdOverlay::OnDestroy() {
  drawn_.clear();
}

// Needs no check of its own: CloseEarly refuses while the button is not yet offered. After an
// accepted close Current() is empty, so the next LateUpdate switches the screen off.
void AdOverlay::CloseAdvert() {
  if (auto* ads = world().FindService<AdServices>()) ads->screen().CloseEarly();
}

void AdOverlay::LateUpdate() {
  auto* ads = world().FindService<AdServices>();
  // Without the services an empty list is passed rather than skipping the call, so banners drawn
  // earlier are still taken down.
  DrawBanners(ads ? ads->banners().Shown() : std::vector<ShownBanner>{});

  const auto showing = ads ? ads->screen().Current() : std::nullopt;
  if (screen && screen->activeSelf() != showing.has_value()) screen->SetActive(showing.has_value());
  if (!showing) return;
  if (title) {
    Strings& strings = world().GetService<Strings>();
    title->text = strings.Get(NetworkNameKey(showing->network)) + " " +
                  strings.Get(FormatNameKey(showing->format));
  }
  // Rounded up, so 4.2 seconds left reads 5, and 0 appears only once the time has run out.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0, showing->secondsLeft)));
  if (countdown) {
    // The reward wording lasts only until the close button is offered; from then on a rewarded
    // advert shows the bare number like the others.
    countdown->text = showing->rewarded && !showing->canCloseEarly
                          ? world().GetService<Strings>().Format(
                                "ads.countdown.reward", {{"seconds", std::to_string(seconds)}})
                          : std::to_string(seconds);
  }
  if (closeButton) closeButton->gameObject().SetActive(showing->canCloseEarly);
}

void AdOverlay::DrawBanners(const std::vector<ShownBanner>& shown) {
  auto isShown = [&](std::uint64_t id) {
    return std::any_of(shown.begin(), shown.end(),
                       [id](const ShownBanner& b) { return b.id == id; });
  };
  for (auto it = drawn_.begin(); it != drawn_.end();) {
    // A record whose object reference has become empty is dropped even if its banner is still
    // shown, so the loop further down builds it again. This also means every record left after
    // this pass has an object to place.
    if (it->second.object && isShown(it->first)) {
      ++it;
      continue;
    }
    // Off screen in this frame's drawing, gone by the next.
    if (SceneObject* object = it->second.object.get()) {
      object->SetActive(false);
      world().Destroy(object);
    }
    it = drawn_.erase(it);
  }
  // Comes after the removal pass, so the last banner still disappears, and before the checks, so
  // unset banner fields are not reported while there is nothing to draw.
  if (shown.empty()) return;
  if (!check_.Require(banners, *this, "AdOverlay.banners", "no banner is drawn")) return;
  if (!check_.Require(static_cast<bool>(bannerTemplate), *this, "AdOverlay.bannerTemplate",
                      "no banner is drawn"))
    return;
  for (const ShownBanner& banner : shown) {
    auto it = drawn_.find(banner.id);
    if (it == drawn_.end()) {
      SceneObject* object = Instantiate(bannerTemplate, world(), &banners->transform());
      // A template that cannot be built was logged by Instantiate; do not try every frame.
      if (!object) {
        bannerTemplate = {};
        return;
      }
      Place(*object, banner);
      drawn_.emplace(banner.id, Drawn{object, banner});
    } else if (!(it->second.shown == banner)) {
      // The object is kept and laid out again in place. Its reference can be followed without a
      // test because the pass above erased the empty ones.
      Place(*it->second.object, banner);
      it->second.shown = banner;
    }
  }
}

void AdOverlay::Place(SceneObject& object, const ShownBanner& banner) {
  const std::string name = std::string(DisplayName(banner.network)) + " " + banner.sizeName;
  const std::string size =
      std::to_string(banner.size.width) + "x" + std::to_string(banner.size.height);
  object.SetName(name);
  auto* rect = object.GetComponent<RectTransform>();
  if (!rect) rect = object.AddComponent<RectTransform>();
  const glm::vec2 anchor = Anchor(banner.position);
  // Both anchors share one point, so the rect does not stretch with the canvas and sizeDelta is
  // the banner's own size: 300x250 stays 300 by 250 reference pixels.
  rect->anchorMin = anchor;
  rect->anchorMax = anchor;
  rect->pivot = anchor;
  rect->anchoredPosition = {0.0f, 0.0f};
  rect->sizeDelta = {static_cast<float>(banner.size.width), static_cast<float>(banner.size.height)};
  auto* view = object.GetComponent<AdBanner>();
  // By now the object is named, positioned and sized, so a template without AdBanner loses only
  // its texts. DrawBanners records it as drawn all the same.
  if (!check_.Require(view != nullptr, *this, "AdOverlay.bannerTemplate's AdBanner",
                      "banners are drawn unlabelled")) {
    return;
  }
  view->network = std::string(DisplayName(banner.network));
  view->sizeName = banner.sizeName;
  view->size = size;
  view->position = std::string(PositionName(banner.position));
  if (view->label) {
    view->label->text = world().GetService<Strings>().Get(NetworkNameKey(banner.network)) + " " +
                        banner.sizeName + " " + size;
  }
}

}  // namespace lw::services
