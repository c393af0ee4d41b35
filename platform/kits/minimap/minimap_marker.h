#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class World;

// Marks its object on every minimap: objectives, the player, cameras, pickups. Clearing
// `isActive` hides it (an objective done, a camera shot); destroying it, or its object, at any
// time removes it.
// What a marker stands for: its label's priority when labels crowd (higher keeps its place), and
// the player's icon is drawn on top of the others.
enum class MarkerKind { Plain = 0, Intel = 1, Camera = 2, Enemy = 3, Objective = 4, Player = 5 };

int LabelPriority(MarkerKind kind);

class MinimapMarker : public Component {
 public:
  bool isActive = true;
  MarkerKind kind = MarkerKind::Plain;
  PictureRef picture;  // the icon's shape (tinted by `icon`); none: a plain square
  Color icon = Color::White();
  // Shown instead of `icon` (keeping its alpha) while the colour-safe option is on
  // (ColourCue::kPreference), for icons whose colour tells red from green; fully transparent,
  // the default, keeps `icon`.
  Color safeIcon{0.0f, 0.0f, 0.0f, 0.0f};
  bool hasSafeIcon() const { return safeIcon.a > 0.0f; }
  float size = 12.0f;  // icon width and height, reference pixels
  std::string label;   // drawn beside the icon when not empty

  // Shown when flagged, enabled and on an active object.
  bool IsShown() const { return isActive && isActiveAndEnabled(); }
  void Show() { isActive = true; }
  void Hide() { isActive = false; }
  // Removes this marker after `seconds` of game time (a picked-up objective's marker lingers
  // for a moment).
  void RemoveAfter(float seconds);

  void OnEnable() override;
  void OnDisable() override;
};

// The markers of a world that are enabled on active objects, in the order they came on.
// Minimaps read this instead of searching every component each frame.
class MinimapMarkers {
 public:
  explicit MinimapMarkers(World& /*world*/) {}

  void Add(MinimapMarker& marker);
  void Remove(const MinimapMarker& marker);
  // Destroyed markers read empty; callers skip them.
  const std::vector<Ref<MinimapMarker>>& all() const { return markers_; }

 private:
  std::vector<Ref<MinimapMarker>> markers_;
};

}  // namespace lw
