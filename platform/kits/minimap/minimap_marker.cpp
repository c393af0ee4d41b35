/*
 * Keeps a per-world list of enabled markers in step with their enable and disable callbacks, so
 * that readers can walk one list. The list holds references that may go empty, and both adding and
 * removing sweep those out.
 */
#include "platform/kits/minimap/minimap_marker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {

int LabelPriority(MarkerKind kind) {
  return static_cast<int>(kind);
}

void MinimapMarker::RemoveAfter(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    Log::Warning("MinimapMarker on '" + name() + "': RemoveAfter(" + std::to_string(seconds) +
                 ") is not a delay; removing at the end of the frame");
    seconds = 0.0f;
  }
  world().Destroy(this, seconds);
}

void MinimapMarker::OnEnable() {
  world().GetService<MinimapMarkers>().Add(*this);
}

// A missing service means there is no list to leave, so nothing happens.
void MinimapMarker::OnDisable() {
  if (auto* markers = world().FindService<MinimapMarkers>()) markers->Remove(*this);
}

// Erasing the marker itself first prevents duplicates and moves a re-enabled marker to the end.
void MinimapMarkers::Add(MinimapMarker& marker) {
  // Drop the destroyed ones here so the list cannot grow without end over a long mission.
  std::erase_if(markers_, [&](const Ref<MinimapMarker>& m) { return !m || m == &marker; });
  markers_.emplace_back(&marker);
}

void MinimapMarkers::Remove(const MinimapMarker& marker) {
  std::erase_if(markers_, [&](const Ref<MinimapMarker>& m) { return !m || m.get() == &marker; });
}

}  // namespace lw
