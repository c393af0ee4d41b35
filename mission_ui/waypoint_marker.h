#pragma once

// A marker on the heads-up display over a place in the world (the current objective), with the
// distance to it in metres. Off screen, or behind the player, it sits on the screen's edge, on
// the side to turn to, with an arrow pointing out of the screen.
//
// Put it on a RectTransform child of a full-screen canvas; it anchors itself at the bottom left
// and moves each frame, after the player and the camera have moved.
//
// Main thread only.

#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Camera;
class SceneObject;
class Text;

struct WaypointPlacement {
  glm::vec2 position{0.0f};  // screen pixels, (0, 0) bottom left
  bool onScreen = false;
  glm::vec2 direction{0.0f, 1.0f};  // off screen: unit vector from the centre towards the place
};

// Where the marker of a place goes. `clip` is the place in the camera's clip space (projection
// times view times the point). On screen the marker is at the place, kept `margin` pixels inside
// the edges; off screen (or behind the camera) it is on the border `margin` pixels inside the
// edges, in the direction of the place, straight down for a place right behind.
WaypointPlacement PlaceWaypoint(const glm::vec4& clip, glm::vec2 screenSize, float margin);

// The arrow for an off-screen direction: "<", ">", "^" or "v", by the larger component.
const char* EdgeArrow(glm::vec2 direction);

class WaypointMarker : public Component {
 public:
  // Designer data.
  Ref<Text> distanceText;  // "45 m"
  Ref<Text> arrowText;     // shown off screen, placed between the marker and the edge
  float edgeMargin = 48.0f;
  float arrowOffset = 24.0f;
  Ref<Camera> camera;  // when empty: the main camera

  // Run-time.
  bool hasTarget = false;
  bool onScreen = false;
  float distance = 0.0f;  // metres from the player (or the camera) to the place

  void SetTarget(const glm::vec3& worldPosition);
  void ClearTarget();
  // The place pointed at; meaningful while `hasTarget`.
  const glm::vec3& target() const { return target_; }

  void Start() override;
  void LateUpdate() override;

 private:
  void Show(bool shown);

  glm::vec3 target_{0.0f};
  bool shown_ = true;
};

}  // namespace lw
