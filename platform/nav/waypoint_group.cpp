#include "platform/nav/waypoint_group.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace lw {

std::vector<glm::vec3> WaypointGroup::Points() const {
  std::vector<glm::vec3> points;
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

}  // namespace lw
