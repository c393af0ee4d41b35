#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;

// A patrol route: the listed objects in order, or when none are listed, this object's children
// in order (so a route can be laid out as a parent with markers under it).
class WaypointGroup : public Component {
 public:
  std::vector<Ref<SceneObject>> waypoints;

  // World positions, skipping waypoints that have been destroyed.
  std::vector<glm::vec3> Points() const;
};

}  // namespace lw
