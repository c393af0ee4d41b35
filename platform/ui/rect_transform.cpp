/*
 * Finds where a UI element lies on screen by working down from the canvas or screen. ScreenRect
 * takes the canvas's rect, then a layout group's placement, then the element's own fields, and
 * asks its parent's ScreenRect on the way. Linked caches the components this needs until the
 * world's structure changes, while UiRectPass numbers the periods in which finished rects may be
 * reused.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace lw {

glm::vec2 AlignmentFactors(Alignment alignment) {
  const int index = static_cast<int>(alignment);
  // The enum order is a 3x3 grid read from the top left: MiddleRight is 5, so x = 2 * 0.5 = 1 and
  // y = 1 - 1 * 0.5 = 0.5.
  const float x = static_cast<float>(index % 3) * 0.5f;
  const float y = 1.0f - static_cast<float>(index / 3) * 0.5f;
  return {x, y};
}

UiRect PlaceRect(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                 glm::vec2 anchoredPosition, glm::vec2 sizeDelta, float scale) {
  const glm::vec2 parentSize = parent.size();
  const glm::vec2 lo = parent.min + parentSize * anchorMin;
  const glm::vec2 hi = parent.min + parentSize * anchorMax;
  // With a parent 1000 wide, anchors and pivot at 0.5, sizeDelta 100 and scale 2, the size is 200
  // and the rect spans 400 to 600.
  const glm::vec2 size = (hi - lo) + sizeDelta * scale;
  const glm::vec2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition * scale;
  UiRect out;
  out.min = pivotPoint - size * pivot;
  out.max = out.min + size;
  return out;
}

namespace {
thread_local std::uint64_t gPass = 0;
// Counts on and is not reset with gPass, so a rect cached in one pass is not taken for a later
// one's.
thread_local std::uint64_t gLastPass = 0;
}  // namespace

UiRectPass::UiRectPass() {
  if (gPass != 0) return;  // inside another: that one's results stand
  outermost_ = true;
  gPass = ++gLastPass;
}

UiRectPass::~UiRectPass() {
  // An inner pass must leave the number alone, or the outer one would end early.
  if (outermost_) gPass = 0;
}

std::uint64_t UiRectPass::current() {
  return gPass;
}

const RectTransform::Links& RectTransform::Linked() const {
  const std::uint64_t structure = world().structureVersion();
  if (links_.structure == structure) return links_;
  links_ = Links{};
  links_.structure = structure;
  links_.own = GetComponent<Canvas>();
  links_.canvas = links_.own;
  if (Transform* p = transform().parent()) {
    links_.parentGroup = p->gameObject().GetComponent<LayoutGroup>();
  }
  for (Transform* p = transform().parent(); p; p = p->parent()) {
    SceneObject& o = p->gameObject();
    // On an object with both, the rect is preferred; its ScreenRect returns that canvas's rect
    // anyway.
    if (!links_.above && !links_.aboveCanvas) {
      if (auto* rt = o.GetComponent<RectTransform>()) {
        links_.above = rt;
      } else if (auto* c = o.GetComponent<Canvas>()) {
        links_.aboveCanvas = c;
      }
    }
    if (!links_.canvas) links_.canvas = o.GetComponent<Canvas>();
    // The nearest rect is often found before any canvas, so the walk goes on until both are known
    // or the root is passed.
    if (links_.canvas && (links_.above || links_.aboveCanvas)) break;
  }
  return links_;
}

Canvas* RectTransform::canvas() const {
  return Linked().canvas.get();
}

float RectTransform::scaleFactor() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

UiRect RectTransform::ParentRect() const {
  const Links& links = Linked();
  if (links.above) return links.above->ScreenRect();
  if (links.aboveCanvas) return links.aboveCanvas->ScreenRect();
  return {{0.0f, 0.0f}, world().GetService<Input>().screenSize()};
}

UiRect RectTransform::OwnRect() const {
  return PlaceRect(ParentRect(), anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta,
                   scaleFactor());
}

UiRect RectTransform::ScreenRect() const {
  const std::uint64_t pass = UiRectPass::current();
  if (pass != 0 && rectPass_ == pass) return rect_;
  UiRect placed;
  const Links& links = Linked();
  if (links.own) {
    // A canvas covers the screen whatever its own rect says.
    placed = links.own->ScreenRect();
  } else if (!(links.parentGroup && links.parentGroup->isActiveAndEnabled() &&
               links.parentGroup->ChildRect(*this, placed))) {
    // Also reached when the parent's group is inactive or does not place this child.
    placed = OwnRect();
  }
  if (pass != 0) {
    rectPass_ = pass;
    rect_ = placed;
  }
  return placed;
}

}  // namespace lw
