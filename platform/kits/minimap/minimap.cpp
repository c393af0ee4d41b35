#include "platform/kits/minimap/minimap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kits/minimap/minimap_labels.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/colour_cue.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

std::optional<glm::vec2> MinimapPoint(const glm::vec3& playerPosition, float yawDegrees,
                                      const glm::vec3& markerPosition, float worldRadius,
                                      float mapRadiusPixels, bool rotateWithPlayer,
                                      bool clampToEdge) {
  if (!(worldRadius > 0.0f) || !(mapRadiusPixels > 0.0f)) return std::nullopt;
  // Top-down: world X across, world Z up the map; height does not matter.
  glm::vec2 offset(markerPosition.x - playerPosition.x, markerPosition.z - playerPosition.z);
  if (rotateWithPlayer) {
    const float yaw = glm::radians(yawDegrees);
    const glm::vec2 forward(std::sin(yaw), std::cos(yaw));
    const glm::vec2 right(std::cos(yaw), -std::sin(yaw));
    offset = {glm::dot(offset, right), glm::dot(offset, forward)};
  }
  const float distance = glm::length(offset);
  if (!std::isfinite(distance)) return std::nullopt;
  if (distance > worldRadius) {
    if (!clampToEdge) return std::nullopt;
    offset *= worldRadius / distance;
  }
  return offset * (mapRadiusPixels / worldRadius);
}

float MinimapYaw(const Transform& transform) {
  glm::vec3 heading = transform.forward();
  if (heading.x * heading.x + heading.z * heading.z < 1e-6f) heading = transform.up();
  if (heading.x * heading.x + heading.z * heading.z < 1e-6f) return 0.0f;
  return glm::degrees(std::atan2(heading.x, heading.z));
}

Image* Minimap::IconFor(const MinimapMarker& marker) const {
  for (const Icon& icon : pool_) {
    if (icon.marker.get() == &marker && icon.object && icon.object->activeSelf()) {
      return icon.image.get();
    }
  }
  return nullptr;
}

void Minimap::LateUpdate() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) {
    if (!warnedNoRect_) Log::Warning("Minimap on '" + name() + "' has no RectTransform");
    warnedNoRect_ = true;
    HideFrom(0);
    return;
  }
  Transform* centre = ResolvePlayer();
  // The icons are placed in reference pixels, so measure the map in them too.
  const float scale = rect->scaleFactor();
  const glm::vec2 size = rect->ScreenRect().size() / (scale > 0.0f ? scale : 1.0f);
  const float mapRadius = std::min(size.x, size.y) * 0.5f;
  if (centre) PlaceMarks(*centre, mapRadius);
  auto* markers = world().FindService<MinimapMarkers>();
  if (!centre || !markers) {
    HideFrom(0);
    return;
  }
  const glm::vec3 playerPosition = centre->position();
  const float yaw = rotateWithPlayer ? MinimapYaw(*centre) : 0.0f;

  // A copy: an icon template may carry markers of its own, which join the list as they wake.
  // Drawn in order of kind, so an objective shows over the intel lying at the same place and the
  // player's own icon over everything where the player stands.
  std::vector<Ref<MinimapMarker>> shown = markers->all();
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Ref<MinimapMarker>& a, const Ref<MinimapMarker>& b) {
                     const int ka = a ? static_cast<int>(a->kind) : 0;
                     const int kb = b ? static_cast<int>(b->kind) : 0;
                     return ka < kb;
                   });
  // The option is read each frame, so turning it on in the options shows at once.
  const auto* prefs = world().FindService<PreferenceStore>();
  const bool colourSafe = prefs && prefs->GetInt(ColourCue::kPreference) == 1;
  std::size_t used = 0;
  for (const Ref<MinimapMarker>& ref : shown) {
    MinimapMarker* marker = ref.get();
    if (!marker || !marker->IsShown()) continue;
    const auto point = MinimapPoint(playerPosition, yaw, marker->transform().position(),
                                    worldRadius, mapRadius, rotateWithPlayer, clampToEdge);
    if (!point) continue;
    Icon* icon = IconAt(used);
    if (!icon) break;
    icon->marker = marker;
    icon->rect->anchorMin = icon->rect->anchorMax = icon->rect->pivot = glm::vec2(0.5f);
    icon->rect->anchoredPosition = *point;
    if (marker->size > 0.0f) icon->rect->sizeDelta = glm::vec2(marker->size);
    icon->image->color =
        colourSafe && marker->hasSafeIcon()
            ? Color{marker->safeIcon.r, marker->safeIcon.g, marker->safeIcon.b, marker->icon.a}
            : marker->icon;
    if (marker->picture) icon->image->sprite = marker->picture;
    ShowLabel(*icon, *marker);
    icon->object->SetActive(true);
    ++used;
  }
  HideFrom(used);
  shownCount = static_cast<int>(used);
  LayOutLabels(used);
}

void Minimap::LayOutLabels(std::size_t used) {
  std::vector<LabelRequest> requests(used);
  for (std::size_t i = 0; i < used; ++i) {
    const Icon& icon = pool_[i];
    if (!icon.label || !icon.labelWanted || !icon.marker) continue;
    requests[i].icon = icon.rect->anchoredPosition;
    requests[i].iconSize = icon.rect->sizeDelta;
    requests[i].labelSize = EstimateLabelSize(icon.label->text.size(), icon.label->fontSize);
    requests[i].priority = LabelPriority(icon.marker->kind);
  }
  constexpr float kGap = 2.0f;
  // The north letter keeps its place on the rim; labels make room for it.
  std::vector<MapBox> reserved;
  if (const RectTransform* north = northMark.get(); north && north->gameObject().activeSelf()) {
    const glm::vec2 half = north->sizeDelta * 0.5f;
    reserved.push_back({north->anchoredPosition - half, north->anchoredPosition + half});
  }
  const std::vector<LabelPlacement> placements = LayoutMinimapLabels(requests, kGap, reserved);
  labelsShown = 0;
  for (std::size_t i = 0; i < used; ++i) {
    Icon& icon = pool_[i];
    if (!icon.label || !icon.labelWanted || !icon.marker) continue;
    // A label of no size takes no room: shown where it is, left out of the layout.
    if (!(requests[i].labelSize.x > 0.0f)) {
      icon.label->gameObject().SetActive(true);
      continue;
    }
    icon.label->gameObject().SetActive(placements[i].shown);
    if (!placements[i].shown) continue;
    ++labelsShown;
    auto* rect = icon.label->gameObject().GetComponent<RectTransform>();
    if (!rect) continue;
    // The same box the layout chose, relative to the icon it belongs to.
    struct Side {
      glm::vec2 anchor, pivot, offset;
      Alignment alignment;
    };
    static constexpr Side kSides[] = {
        {{1.0f, 0.5f}, {0.0f, 0.5f}, {kGap, 0.0f}, Alignment::MiddleLeft},
        {{0.0f, 0.5f}, {1.0f, 0.5f}, {-kGap, 0.0f}, Alignment::MiddleRight},
        {{0.5f, 1.0f}, {0.5f, 0.0f}, {0.0f, kGap}, Alignment::MiddleCenter},
        {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -kGap}, Alignment::MiddleCenter},
    };
    const Side& side = kSides[static_cast<int>(placements[i].side)];
    rect->anchorMin = rect->anchorMax = side.anchor;
    rect->pivot = side.pivot;
    rect->anchoredPosition = side.offset;
    rect->sizeDelta = requests[i].labelSize;
    icon.label->alignment = side.alignment;
  }
}

void Minimap::PlaceMarks(const Transform& centre, float mapRadius) {
  const float yaw = MinimapYaw(centre);
  if (RectTransform* facing = facingMark.get()) {
    const float heading = rotateWithPlayer ? 0.0f : glm::radians(yaw);
    facing->anchorMin = facing->anchorMax = facing->pivot = glm::vec2(0.5f);
    facing->anchoredPosition = glm::vec2(std::sin(heading), std::cos(heading)) * facingDistance;
  }
  if (RectTransform* north = northMark.get()) {
    // World +Z seen from the player, on the rim less the mark's own half size.
    const float turn = rotateWithPlayer ? -glm::radians(yaw) : 0.0f;
    const float inset = std::max(north->sizeDelta.x, north->sizeDelta.y) * 0.5f;
    const float r = std::max(0.0f, mapRadius - inset);
    north->anchorMin = north->anchorMax = north->pivot = glm::vec2(0.5f);
    north->anchoredPosition = glm::vec2(std::sin(turn), std::cos(turn)) * r;
  }
}

void Minimap::OnDisable() {
  HideFrom(0);
}

void Minimap::OnDestroy() {
  // Only this component may be going: its icons must not stay behind on the object.
  for (Icon& icon : pool_) world().Destroy(icon.object.get());
  pool_.clear();
  shownCount = 0;
}

Transform* Minimap::ResolvePlayer() {
  if (player) return &player->transform();
  if (!taggedPlayer_ || !taggedPlayer_->activeInHierarchy()) {
    taggedPlayer_ = world().FindWithTag("Player");
  }
  return taggedPlayer_ ? &taggedPlayer_->transform() : nullptr;
}

Minimap::Icon* Minimap::IconAt(std::size_t index) {
  if (index >= pool_.size()) pool_.resize(index + 1);
  Icon& icon = pool_[index];
  // Someone else may have destroyed a pooled icon, or a part of it.
  if (icon.object && icon.rect && icon.image) return &icon;
  world().Destroy(icon.object.get());
  icon = Icon{};
  if (!MakeIcon(icon)) {
    pool_.resize(index);
    return nullptr;
  }
  return &icon;
}

bool Minimap::MakeIcon(Icon& icon) {
  SceneObject* object = nullptr;
  if (iconTemplate) {
    object = Instantiate(iconTemplate, world(), &transform());
    if (!object && !warnedTemplate_) {
      Log::Warning("Minimap on '" + name() + "': iconTemplate could not be copied; plain icons");
      warnedTemplate_ = true;
    }
  }
  if (!object) {
    object = world().CreateObject("MinimapIcon", &transform());
    if (!object) return false;
    object->AddComponent<RectTransform>();
    object->AddComponent<Image>()->raycastTarget = false;  // a corner map must not eat clicks
  }
  icon.object = object;
  icon.rect = object->GetComponent<RectTransform>();
  if (!icon.rect) icon.rect = object->AddComponent<RectTransform>();
  icon.image = object->GetComponent<Image>();
  if (!icon.image) {
    icon.image = object->AddComponent<Image>();
    icon.image->raycastTarget = false;
  }
  if (!icon.rect || !icon.image) {
    world().Destroy(object);
    return false;
  }
  // A template may bring its own label; one on the icon itself would hide the icon with it.
  auto* text = object->GetComponentInChildren<Text>(true);
  if (text && &text->gameObject() != object) icon.label = text;
  return true;
}

void Minimap::ShowLabel(Icon& icon, const MinimapMarker& marker) {
  icon.labelWanted = !marker.label.empty();
  if (!icon.labelWanted) {
    if (icon.label) icon.label->gameObject().SetActive(false);
    return;
  }
  if (!icon.label) {
    SceneObject* object = world().CreateObject("Label", &icon.object->transform());
    auto* rect = object->AddComponent<RectTransform>();
    // To the right of the icon, reading outwards.
    rect->anchorMin = rect->anchorMax = glm::vec2(1.0f, 0.5f);
    rect->pivot = glm::vec2(0.0f, 0.5f);
    rect->anchoredPosition = glm::vec2(2.0f, 0.0f);
    rect->sizeDelta = glm::vec2(120.0f, 16.0f);
    auto* text = object->AddComponent<Text>();
    text->fontSize = labelFontSize;
    text->alignment = Alignment::MiddleLeft;
    icon.label = text;
  }
  icon.label->text = marker.label;
}

void Minimap::HideFrom(std::size_t index) {
  for (std::size_t i = index; i < pool_.size(); ++i) {
    pool_[i].marker = nullptr;
    if (pool_[i].object) pool_[i].object->SetActive(false);
  }
  if (index == 0) shownCount = 0;
}

}  // namespace lw
