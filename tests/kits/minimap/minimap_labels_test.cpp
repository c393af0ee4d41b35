/*
 * Runs the label layout on small hand-made crowds and one scattered crowd, and checks which labels
 * are shown, on which side, and that no two shown ones share area. A request holds icon centre,
 * icon size, label size and priority; results come back in request order, so the tests match them
 * by index. The last test pins the box geometry itself, with y growing upward.
 */
#include "platform/kits/minimap/minimap_labels.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lw {
namespace {

LabelRequest At(glm::vec2 icon, int priority, glm::vec2 label = {30.0f, 14.0f}) {
  return {icon, {10.0f, 10.0f}, label, priority};
}

// No two shown labels share any area.
void ExpectNoOverlap(const std::vector<LabelPlacement>& placed) {
  for (std::size_t a = 0; a < placed.size(); ++a) {
    // Starting at `a + 1` takes each pair once and spares a box the comparison with itself.
    for (std::size_t b = a + 1; b < placed.size(); ++b) {
      if (placed[a].shown && placed[b].shown) {
        EXPECT_FALSE(Overlaps(placed[a].box, placed[b].box)) << "labels " << a << " and " << b;
      }
    }
  }
}

TEST(MinimapLabels, CrowdedLabelsMoveAsideOrGoAndNeverOverlap) {
  struct Case {
    const char* name;
    std::vector<LabelRequest> requests;
    std::vector<bool> shown;
    std::vector<LabelSide> sides;  // of the shown ones, in order
  };
  // Higher priorities choose first, and the sides are tried in the order right, left, above,
  // below. With five on one spot, priorities 5, 4, 3 and 2 take those sides in turn and priority 1
  // finds none free. In the two-icon case a 30 px label to the right of x = 5 would run across the
  // icon spanning 15 to 25, so it goes left.
  const Case cases[] = {
      {"apart: each on its right",
       {At({0, 0}, 1), At({0, 60}, 1)},
       {true, true},
       {LabelSide::Right, LabelSide::Right}},
      {"on the same spot: the higher keeps the right, the other moves left",
       {At({0, 0}, 1), At({0, 0}, 4)},
       {true, true},
       {LabelSide::Left, LabelSide::Right}},
      {"a label that would cover the next icon goes to the other side",
       {At({0, 0}, 2), At({20, 0}, 1)},
       {true, true},
       {LabelSide::Left, LabelSide::Right}},
      {"five on one spot: four sides, the lowest is dropped",
       {At({0, 0}, 1), At({0, 0}, 5), At({0, 0}, 4), At({0, 0}, 3), At({0, 0}, 2)},
       {false, true, true, true, true},
       {LabelSide::Right, LabelSide::Left, LabelSide::Above, LabelSide::Below}},
      {"equal priority: the first listed is placed first",
       {At({0, 0}, 2), At({0, 0}, 2)},
       {true, true},
       {LabelSide::Right, LabelSide::Left}},
      {"no text, no label", {At({0, 0}, 1, {0, 0})}, {false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LabelPlacement> placed = LayoutMinimapLabels(c.requests);
    ASSERT_EQ(placed.size(), c.requests.size());
    std::vector<bool> shown;
    std::vector<LabelSide> sides;
    for (const LabelPlacement& p : placed) {
      shown.push_back(p.shown);
      if (p.shown) sides.push_back(p.side);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(sides, c.sides);
    ExpectNoOverlap(placed);
  }
}

TEST(MinimapLabels, AScatteredCrowdNeverOverlapsAndKeepsTheObjectives) {
  // Six objectives 60 px apart among thirty icons scattered over the same 120 px square.
  std::vector<LabelRequest> requests;
  unsigned seed = 12345;
  auto next = [&seed] {
    // The fixed seed and unsigned wrap-around give the same crowd on each run, with results from
    // -60 to 59.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 16) % 120) - 60.0f;
  };
  for (int i = 0; i < 30; ++i) {
    const float x = next();
    requests.push_back(At({x, next()}, 1, {18.0f + (i % 3) * 10.0f, 16.0f}));
  }
  for (int i = 0; i < 6; ++i) {
    requests.push_back(At({-60.0f + 60.0f * (i % 3), -30.0f + 60.0f * (i / 3)}, 4));
  }
  const std::vector<LabelPlacement> placed = LayoutMinimapLabels(requests);
  ExpectNoOverlap(placed);
  for (std::size_t i = 30; i < placed.size(); ++i)
    EXPECT_TRUE(placed[i].shown) << "objective " << i;
  EXPECT_LT(std::count_if(placed.begin(), placed.end(), [](auto& p) { return p.shown; }), 36)
      << "a crowd this dense drops some labels";
}

TEST(MinimapLabels, ReservedMarksCountAsPlacedLabels) {
  // With a gap of 2 the right-hand label would span x 7 to 37 and y -7 to 7, and this mark cuts
  // into it.
  const std::vector<MapBox> north = {{{10, -8}, {26, 8}}};  // where the right-hand label would go
  const std::vector<LabelPlacement> placed = LayoutMinimapLabels({At({0, 0}, 4)}, 2.0f, north);
  ASSERT_TRUE(placed[0].shown);
  EXPECT_EQ(placed[0].side, LabelSide::Left);
}

TEST(MinimapLabels, TheBoxSitsBesideTheIconOnItsSide) {
  const LabelRequest r = At({100, 50}, 0, {40, 20});
  const MapBox right = LabelBox(r, LabelSide::Right, 2);
  // Half the 10 px icon plus the gap is 7, so the box starts at 107; a height of 20 centred on 50
  // gives 40 to 60. Below, the top edge is 50 - 7 = 43.
  EXPECT_EQ(right.min, glm::vec2(107, 40));
  EXPECT_EQ(right.max, glm::vec2(147, 60));
  const MapBox below = LabelBox(r, LabelSide::Below, 2);
  EXPECT_EQ(below.min, glm::vec2(80, 23));
  EXPECT_EQ(below.max, glm::vec2(120, 43));
}

}  // namespace
}  // namespace lw
