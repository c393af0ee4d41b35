#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace lw {

class Canvas;
class LayoutGroup;

// While one is alive (on this thread), nothing may change the UI: each rect, canvas scale and
// layout worked out is kept and handed out again instead of being worked out anew for every
// child and every caller. A hit test over thousands of widgets under a few parents works out
// each parent once. Outside one every call works everything out, as before.
class UiRectPass {
 public:
  UiRectPass();
  ~UiRectPass();
  UiRectPass(const UiRectPass&) = delete;
  UiRectPass& operator=(const UiRectPass&) = delete;

  // The pass running now, 0 when none is; every pass gets its own number.
  static std::uint64_t current();

 private:
  bool outermost_ = false;
};

// A rectangle in screen pixels, (0, 0) at the bottom left.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 center() const { return (min + max) * 0.5f; }
  glm::vec2 size() const { return max - min; }
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  friend bool operator==(const UiRect&, const UiRect&) = default;
};

// Nine ways to place content in a box: text in its rect, children of a layout group.
enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
// 0 left, 0.5 centre, 1 right; 0 bottom, 0.5 middle, 1 top.
glm::vec2 AlignmentFactors(Alignment alignment);

// Where a rect with these settings sits inside `parent`. Anchors are fractions of the parent;
// `anchoredPosition` (pivot from the anchors' pivot point) and `sizeDelta` (size beyond the
// anchors' span) are in reference pixels, multiplied by `scale` to get screen pixels.
UiRect PlaceRect(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                 glm::vec2 anchoredPosition, glm::vec2 sizeDelta, float scale);

// The placement of a UI element inside its parent's rect (or the canvas at the top).
class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // Worked out from the parents on every call, so it always follows the window, the parents and
  // any layout group above. The transform's scale is a drawing effect and is not part of it.
  UiRect ScreenRect() const;
  // The rect this one is placed in: the parent's, the canvas's, or the screen's.
  UiRect ParentRect() const;
  // The nearest canvas on this object or above; null when none.
  Canvas* canvas() const;
  float scaleFactor() const;
  // Placed by this rect's own fields, ignoring any layout group.
  UiRect OwnRect() const;

 private:
  // The components the rect depends on, looked up again once the world's structure moved (an
  // object or component made or destroyed, or the hierarchy changed), so none is used after it
  // is destroyed.
  struct Links {
    std::uint64_t structure = 0;
    Ref<Canvas> own;                     // a canvas on this object
    Ref<const LayoutGroup> parentGroup;  // one on the parent
    Ref<const RectTransform> above;      // the nearest rect above, or else
    Ref<const Canvas> aboveCanvas;       // the nearest canvas above
    Ref<Canvas> canvas;                  // the nearest canvas here or above
  };
  const Links& Linked() const;

  mutable Links links_;
  mutable std::uint64_t rectPass_ = 0;  // the UiRectPass that rect_ was worked out in
  mutable UiRect rect_;
};

}  // namespace lw
