#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;
class Transform;

// A patrol route: the listed objects in order, or when none are listed, this object's children
// in order (so a route can be laid out as a parent with markers under it).
class WaypointGroup : public Component {
 public:
  std::vector<Ref<SceneObject>> waypoints;

  // World positions, skipping waypoints that have been destroyed.
  std::vector<glm::vec3> Points() const;
  // The same one at a time, without making the list: how many there are, and the world position
  // of the one at `index` (below PointCount()).
  std::size_t PointCount() const;
  glm::vec3 PointAt(std::size_t index) const;

 private:
  // The transform of the live waypoint at `index`, or null past the last.
  const Transform* LiveAt(std::size_t index) const;
};

}  // namespace lw
