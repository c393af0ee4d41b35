#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"

namespace lw {

// Lines up the active children that have a RectTransform, in sibling order, inside this
// object's rect. A child's sizeDelta is its size unless force-expand stretches it; its anchors and
// anchoredPosition are ignored while it is laid out. Rows added at run time join at once: the
// placement is worked out whenever a child's rect is asked for.
class LayoutGroup : public Component {
 public:
  float spacing = 0.0f;
  glm::vec4 padding{0.0f};  // left, right, top, bottom, in reference pixels
  Alignment childAlignment = Alignment::UpperLeft;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  // Screen rects of the laid out children, in order.
  std::vector<std::pair<const RectTransform*, UiRect>> ChildRects() const;
  // The rect of one child; false when this group does not place it.
  bool ChildRect(const RectTransform& child, UiRect& out) const;

 protected:
  virtual bool vertical() const = 0;

 private:
  // The placement worked out in a UiRectPass, for the rest of it.
  mutable std::uint64_t placedPass_ = 0;
  mutable std::vector<std::pair<const RectTransform*, UiRect>> placed_;
};

class HorizontalLayoutGroup : public LayoutGroup {
 protected:
  bool vertical() const override { return false; }
};

class VerticalLayoutGroup : public LayoutGroup {
 protected:
  bool vertical() const override { return true; }
};

}  // namespace lw
