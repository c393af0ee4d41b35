#pragma once

// Where the labels of a corner map go so that no two overlap. Each label wants a place beside its
// icon: to the right first, then left, above, below. Labels are placed in order of priority (the
// objective's before a camera's, ties in list order); a label that would overlap one already
// placed tries the next side, prefers a side that covers no other icon, and is dropped when every
// side overlaps a placed label. Free of any scene: positions are reference pixels from the map's
// centre, +y up.

#include <vector>

#include <glm/glm.hpp>

namespace lw {

struct MapBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
};

bool Overlaps(const MapBox& a, const MapBox& b);

enum class LabelSide { Right, Left, Above, Below };

struct LabelRequest {
  glm::vec2 icon{0.0f};       // the icon's centre
  glm::vec2 iconSize{0.0f};   // its width and height
  glm::vec2 labelSize{0.0f};  // 0 wide: no label
  int priority = 0;           // higher is placed first
};

struct LabelPlacement {
  bool shown = false;
  LabelSide side = LabelSide::Right;
  MapBox box;  // where the label sits when shown
};

// The box a label of `labelSize` takes on `side` of an icon, `gap` pixels from its edge.
MapBox LabelBox(const LabelRequest& request, LabelSide side, float gap);

// One placement per request, in the same order. `reserved` boxes (the map's own marks, such as
// its north letter) count as labels already placed.
std::vector<LabelPlacement> LayoutMinimapLabels(const std::vector<LabelRequest>& requests,
                                                float gap = 2.0f,
                                                const std::vector<MapBox>& reserved = {});

// A label's size in reference pixels for `characters` characters at `fontSize`: a little wider
// than the font's average advance, so the estimate errs towards room to spare.
glm::vec2 EstimateLabelSize(std::size_t characters, int fontSize);

}  // namespace lw
