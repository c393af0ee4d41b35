/*
 * Places map labels greedily, with no scene access. Requests are visited from high to low priority
 * through an index list, and each accepted box joins a growing list that later labels must stay
 * clear of, so an early choice is never revisited. Candidate boxes come from the icon and label
 * sizes, and results go back under the request's own index.
 */
#include "platform/kits/minimap/minimap_labels.h"

#include <algorithm>
#include <numeric>

namespace lw {

bool Overlaps(const MapBox& a, const MapBox& b) {
  // Touching edges do not overlap: labels may sit flush against each other.
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// With an icon at (0, 0) sized 12x12, a 50x16 label and gap 2, Right gives (8, -8) to (58, 8) and
// Left gives (-58, -8) to (-8, 8).
MapBox LabelBox(const LabelRequest& request, LabelSide side, float gap) {
  const glm::vec2 half = request.iconSize * 0.5f;
  const glm::vec2 size = request.labelSize;
  glm::vec2 min(0.0f);
  switch (side) {
    case LabelSide::Right:
      min = {request.icon.x + half.x + gap, request.icon.y - size.y * 0.5f};
      break;
    case LabelSide::Left:
      min = {request.icon.x - half.x - gap - size.x, request.icon.y - size.y * 0.5f};
      break;
    case LabelSide::Above:
      min = {request.icon.x - size.x * 0.5f, request.icon.y + half.y + gap};
      break;
    case LabelSide::Below:
      min = {request.icon.x - size.x * 0.5f, request.icon.y - half.y - gap - size.y};
      break;
  }
  return {min, min + size};
}

std::vector<LabelPlacement> LayoutMinimapLabels(const std::vector<LabelRequest>& requests,
                                                float gap, const std::vector<MapBox>& reserved) {
  std::vector<LabelPlacement> placements(requests.size());
  std::vector<MapBox> icons;
  icons.reserve(requests.size());
  for (const LabelRequest& r : requests) {
    icons.push_back({r.icon - r.iconSize * 0.5f, r.icon + r.iconSize * 0.5f});
  }
  std::vector<std::size_t> order(requests.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort must be stable: equal priorities then keep list order, so labels do not trade places
  // between identical calls.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return requests[a].priority > requests[b].priority;
  });

  std::vector<MapBox> placed = reserved;
  constexpr LabelSide kSides[] = {LabelSide::Right, LabelSide::Left, LabelSide::Above,
                                  LabelSide::Below};
  for (const std::size_t i : order) {
    const LabelRequest& request = requests[i];
    // Written as a negated comparison so that NaN sizes are skipped along with zero and negative
    // ones.
    if (!(request.labelSize.x > 0.0f) || !(request.labelSize.y > 0.0f)) continue;
    bool found = false;
    LabelPlacement fallback;  // clear of labels, but over some other icon
    for (const LabelSide side : kSides) {
      const MapBox box = LabelBox(request, side, gap);
      const auto hits = [&box](const MapBox& other) { return Overlaps(box, other); };
      if (std::any_of(placed.begin(), placed.end(), hits)) continue;
      bool coversIcon = false;
      for (std::size_t k = 0; k < icons.size() && !coversIcon; ++k) {
        coversIcon = k != i && Overlaps(box, icons[k]);
      }
      if (!coversIcon) {
        placements[i] = {true, side, box};
        found = true;
        break;
      }
      // Only the first such side is kept, so the side order also decides among imperfect places.
      if (!fallback.shown) fallback = {true, side, box};
    }
    if (!found && fallback.shown) placements[i] = fallback;
    if (placements[i].shown) placed.push_back(placements[i].box);
  }
  return placements;
}

// Ten characters at size 12 give 76.4 by 16.
glm::vec2 EstimateLabelSize(std::size_t characters, int fontSize) {
  if (characters == 0 || fontSize <= 0) return glm::vec2(0.0f);
  const float size = static_cast<float>(fontSize);
  return {static_cast<float>(characters) * size * 0.62f + 2.0f, size + 4.0f};
}

}  // namespace lw
