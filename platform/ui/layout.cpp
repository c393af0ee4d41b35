/*
 * Turns a group's own rect and its children's sizes into one screen rect per active child.
 * ChildRects does the whole placement: shrink the area by the padding, size the children, then
 * walk a cursor along the main axis. ChildRect looks one child up in that result, which is kept
 * for the length of a UiRectPass.
 */
#include "platform/ui/layout.h"

#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"

namespace lw {

std::vector<std::pair<const RectTransform*, UiRect>> LayoutGroup::ChildRects() const {
  std::vector<std::pair<const RectTransform*, UiRect>> out;
  UiRect area;
  float scale = 1.0f;
  if (auto* own = GetComponent<RectTransform>()) {
    area = own->ScreenRect();
    scale = own->scaleFactor();
  } else if (auto* c = gameObject().GetComponentInParent<Canvas>()) {
    area = c->ScreenRect();
    scale = c->scaleFactor();
  } else {
    return out;
  }
  area.min.x += padding.x * scale;
  area.max.x -= padding.y * scale;
  // Screen y grows upwards, so the top padding lowers max.y.
  area.max.y -= padding.z * scale;
  area.min.y += padding.w * scale;

  std::vector<const RectTransform*> children;
  for (Transform* t : transform().children()) {
    SceneObject& o = t->gameObject();
    if (!o.activeInHierarchy()) continue;
    if (auto* rt = o.GetComponent<RectTransform>()) children.push_back(rt);
  }
  if (children.empty()) return out;

  // Indexes into glm vectors, 0 for x and 1 for y, so the sizing below serves rows and columns
  // alike.
  const int main = vertical() ? 1 : 0;
  const int cross = 1 - main;
  const bool expandMain = vertical() ? childForceExpandHeight : childForceExpandWidth;
  const bool expandCross = vertical() ? childForceExpandWidth : childForceExpandHeight;
  const glm::vec2 areaSize = area.size();
  const float gap = spacing * scale;
  const auto n = static_cast<float>(children.size());

  std::vector<glm::vec2> sizes;
  float total = gap * (n - 1.0f);
  for (const RectTransform* rt : children) {
    // Uses sizeDelta because the child's ScreenRect asks this group for its place and would lead
    // back here.
    glm::vec2 s = rt->sizeDelta * scale;
    // Three children in 320 pixels with a gap of 10 get (320 - 20) / 3 = 100 each.
    if (expandMain) s[main] = (areaSize[main] - gap * (n - 1.0f)) / n;
    if (expandCross) s[cross] = areaSize[cross];
    sizes.push_back(s);
    total += s[main];
  }

  // The free space is split by these factors: a row of 200 centred in 300 starts 50 pixels in.
  const glm::vec2 align = AlignmentFactors(childAlignment);
  // Horizontal rows run left to right, vertical columns top to bottom.
  float cursor = vertical() ? area.max.y - (areaSize.y - total) * (1.0f - align.y)
                            : area.min.x + (areaSize.x - total) * align.x;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const glm::vec2 s = sizes[i];
    UiRect r;
    if (vertical()) {
      r.max.y = cursor;
      r.min.y = cursor - s.y;
      cursor -= s.y + gap;
      r.min.x = area.min.x + (areaSize.x - s.x) * align.x;
      r.max.x = r.min.x + s.x;
    } else {
      r.min.x = cursor;
      r.max.x = cursor + s.x;
      cursor += s.x + gap;
      r.min.y = area.min.y + (areaSize.y - s.y) * align.y;
      r.max.y = r.min.y + s.y;
    }
    out.emplace_back(children[i], r);
  }
  return out;
}

bool LayoutGroup::ChildRect(const RectTransform& child, UiRect& out) const {
  const std::uint64_t pass = UiRectPass::current();
  if (pass == 0) {
    // placedPass_ stays as it is; the next pass has a new number and works the list out again.
    placed_ = ChildRects();
  } else if (placedPass_ != pass) {
    placed_ = ChildRects();
    placedPass_ = pass;
  }
  for (const auto& [rt, rect] : placed_) {
    if (rt == &child) {
      out = rect;
      return true;
    }
  }
  return false;
}

}  // namespace lw
