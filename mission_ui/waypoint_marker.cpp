/*
 * Keeps a marker over a world position by projecting it to the screen each frame, or pins it to
 * the border when the place is out of view. LateUpdate builds the clip-space point, PlaceWaypoint
 * turns it into pixels and a direction, and the result is written to the RectTransform, the
 * distance label and the arrow. SetTarget and ClearTarget only change what the next LateUpdate
 * works from, except that clearing also hides the marker at once.
 */
#include "mission_ui/waypoint_marker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

WaypointPlacement PlaceWaypoint(const glm::vec4& clip, glm::vec2 screenSize, float margin) {
  const glm::vec2 half = screenSize * 0.5f;
  // Half the size of the area the marker may use. For 1280 x 720 and a margin of 48, `half` is
  // (640, 360) and `inner` (592, 312). The floor of 1 keeps it positive on a screen smaller than
  // its margins.
  const glm::vec2 inner = glm::max(half - glm::vec2(std::max(margin, 0.0f)), glm::vec2(1.0f));
  WaypointPlacement out;
  const bool finite = std::isfinite(clip.x) && std::isfinite(clip.y) && std::isfinite(clip.w);
  if (!finite) {
    // Uses the default direction (0, 1), so unusable coordinates put the marker at the top centre
    // instead of passing NaN on to the layout.
    out.position = half + out.direction * inner;
    return out;
  }
  // Behind the camera w is negative and the division would mirror the point; close to zero it
  // would blow up.
  if (clip.w > 1e-4f) {
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    if (std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f) {
      out.onScreen = true;
      // A place near the edge still counts as on screen and is only pulled inwards: x = 1270
      // becomes 1232 on a 1280 wide screen with a margin of 48.
      out.position = glm::clamp(half + ndc * half, half - inner, half + inner);
      return out;
    }
  }
  // Off screen: the sign of x and y in clip space says which way to turn, in front or behind.
  // Scaled down first, so that huge coordinates do not overflow on the way.
  const glm::vec2 xy(clip);
  const float largest = std::max(std::abs(xy.x), std::abs(xy.y));
  // Multiplying by `half` turns clip proportions into pixel proportions. Clip (2, 1) on 1280 x 720
  // becomes (640, 180), which normalises to about (0.96, 0.27).
  out.direction = largest > 0.0f ? glm::normalize(xy / largest * half) : glm::vec2(0.0f, -1.0f);
  const float tx = out.direction.x != 0.0f ? inner.x / std::abs(out.direction.x) : INFINITY;
  const float ty = out.direction.y != 0.0f ? inner.y / std::abs(out.direction.y) : INFINITY;
  // The nearer border is the one hit first. In that example, with a margin of 48, the right edge
  // comes first and the marker lands at (1232, 526.5).
  out.position = half + out.direction * std::min(tx, ty);
  return out;
}

const char* EdgeArrow(glm::vec2 direction) {
  // A tie goes to the horizontal arrow.
  if (std::abs(direction.x) >= std::abs(direction.y)) return direction.x < 0.0f ? "<" : ">";
  return direction.y < 0.0f ? "v" : "^";
}

void WaypointMarker::Start() {
  shown_ = true;  // whatever the scene left on is switched off until there is a place
  if (!hasTarget) Show(false);
}

void WaypointMarker::SetTarget(const glm::vec3& worldPosition) {
  target_ = worldPosition;
  hasTarget = true;
}

void WaypointMarker::ClearTarget() {
  hasTarget = false;
  Show(false);
}

void WaypointMarker::Show(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  const SceneObject* arrow = arrowText ? &arrowText->gameObject() : nullptr;
  for (Transform* child : transform().children()) {
    // The arrow is left out because LateUpdate decides on its own whether to show it; hiding still
    // covers it below.
    if (&child->gameObject() != arrow) child->gameObject().SetActive(shown);
  }
  if (arrowText && !shown) arrowText->gameObject().SetActive(false);
  // The image is disabled and the marker's own object stays active; switching that off would stop
  // LateUpdate, which has to bring the marker back.
  if (auto* image = GetComponent<Image>()) image->SetEnabled(shown);
}

void WaypointMarker::LateUpdate() {
  Camera* view = camera ? camera.get() : FindMainCamera(world());
  auto* rect = GetComponent<RectTransform>();
  if (!hasTarget || !view || !rect) {
    Show(false);
    return;
  }
  const Input* input = world().FindService<Input>();
  const glm::vec2 screen = input ? input->screenSize() : glm::vec2(1280.0f, 720.0f);
  const glm::vec4 clip =
      view->projectionMatrix(screen.x / screen.y) * view->viewMatrix() * glm::vec4(target_, 1.0f);
  const float scale = rect->scaleFactor() > 0.0f ? rect->scaleFactor() : 1.0f;
  // The margin is in canvas units and PlaceWaypoint works in pixels, so it is multiplied by the
  // scale here and the position divided by it below. At scale 2 a margin of 48 is 96 pixels.
  const WaypointPlacement placed = PlaceWaypoint(clip, screen, edgeMargin * scale);
  onScreen = placed.onScreen;

  Show(true);
  // Anchored at the bottom left so that `anchoredPosition` counts from the same origin as the
  // placement.
  rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
  rect->pivot = glm::vec2(0.5f);
  rect->anchoredPosition = placed.position / scale;

  const SceneObject* player = world().FindWithTag("Player");
  const glm::vec3 from = player ? player->transform().position() : view->transform().position();
  distance = glm::length(target_ - from);
  if (distanceText) {
    distanceText->text = world().GetService<Strings>().Format(
        "mission.waypoint.distance", {{"metres", std::to_string(std::lround(distance))}});
  }
  if (arrowText) {
    // Equal values mean the arrow is in the wrong state, so SetActive is called just on a change.
    if (arrowText->gameObject().activeSelf() == placed.onScreen)
      arrowText->gameObject().SetActive(!placed.onScreen);
    arrowText->text = EdgeArrow(placed.direction);
    if (auto* arrowRect = arrowText->gameObject().GetComponent<RectTransform>()) {
      arrowRect->anchorMin = arrowRect->anchorMax = arrowRect->pivot = glm::vec2(0.5f);
      arrowRect->anchoredPosition = placed.direction * arrowOffset;
    }
  }
}

}  // namespace lw
