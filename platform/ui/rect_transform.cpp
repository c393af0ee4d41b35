#include "platform/ui/rect_transform.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

namespace lw {

glm::vec2 AlignmentFactors(Alignment alignment) {
  const int index = static_cast<int>(alignment);
  const float x = static_cast<float>(index % 3) * 0.5f;
  const float y = 1.0f - static_cast<float>(index / 3) * 0.5f;
  return {x, y};
}

UiRect PlaceRect(const UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                 glm::vec2 anchoredPosition, glm::vec2 sizeDelta, float scale) {
  const glm::vec2 parentSize = parent.size();
  const glm::vec2 lo = parent.min + parentSize * anchorMin;
  const glm::vec2 hi = parent.min + parentSize * anchorMax;
  const glm::vec2 size = (hi - lo) + sizeDelta * scale;
  const glm::vec2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition * scale;
  UiRect out;
  out.min = pivotPoint - size * pivot;
  out.max = out.min + size;
  return out;
}

Canvas* RectTransform::canvas() const {
  return gameObject().GetComponentInParent<Canvas>();
}

float RectTransform::scaleFactor() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

UiRect RectTransform::ParentRect() const {
  for (Transform* p = transform().parent(); p; p = p->parent()) {
    SceneObject& o = p->gameObject();
    if (auto* rt = o.GetComponent<RectTransform>()) return rt->ScreenRect();
    if (auto* c = o.GetComponent<Canvas>()) return c->ScreenRect();
  }
  return {{0.0f, 0.0f}, world().GetService<Input>().screenSize()};
}

UiRect RectTransform::OwnRect() const {
  return PlaceRect(ParentRect(), anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta,
                   scaleFactor());
}

UiRect RectTransform::ScreenRect() const {
  // A canvas covers the screen whatever its own rect says.
  if (auto* c = GetComponent<Canvas>()) return c->ScreenRect();
  if (Transform* p = transform().parent()) {
    auto* group = p->gameObject().GetComponent<LayoutGroup>();
    UiRect placed;
    if (group && group->isActiveAndEnabled() && group->ChildRect(*this, placed)) return placed;
  }
  return OwnRect();
}

}  // namespace lw
