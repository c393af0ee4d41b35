/*
 * Reads a patrol route in order from the waypoints list or, when that is empty, from the object's
 * children. Points, PointCount and LiveAt all skip what has been destroyed, so their numbering
 * agrees and indices close up as waypoints go.
 */
#include "platform/nav/waypoint_group.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace lw {

std::vector<glm::vec3> WaypointGroup::Points() const {
  std::vector<glm::vec3> points;
  // A list whose objects are all destroyed is still not empty, so it gives no points and never
  // falls back to the children.
  if (!waypoints.empty()) {
    for (const Ref<SceneObject>& waypoint : waypoints) {
      if (SceneObject* object = waypoint.get()) points.push_back(object->transform().position());
    }
    return points;
  }
  for (const Transform* child : transform().children()) {
    // Destroyed children leave the list, but not while their own OnDestroy is running.
    if (child->gameObject().IsDestroyed()) continue;
    points.push_back(child->position());
  }
  return points;
}

const Transform* WaypointGroup::LiveAt(std::size_t index) const {
  if (!waypoints.empty()) {
    for (const Ref<SceneObject>& waypoint : waypoints) {
      // The index only counts down on live objects: for A, a destroyed one, C and index 1, A
      // lowers it to 0 and C is returned.
      if (SceneObject* object = waypoint.get(); object && index-- == 0) return &object->transform();
    }
    return nullptr;
  }
  for (const Transform* child : transform().children()) {
    if (!child->gameObject().IsDestroyed() && index-- == 0) return child;
  }
  return nullptr;
}

std::size_t WaypointGroup::PointCount() const {
  std::size_t count = 0;
  if (!waypoints.empty()) {
    for (const Ref<SceneObject>& waypoint : waypoints) count += waypoint ? 1 : 0;
    return count;
  }
  for (const Transform* child : transform().children()) {
    count += child->gameObject().IsDestroyed() ? 0 : 1;
  }
  return count;
}

glm::vec3 WaypointGroup::PointAt(std::size_t index) const {
  const Transform* at = LiveAt(index);
  return at ? at->position() : glm::vec3(0.0f);
}

}  // namespace lw
