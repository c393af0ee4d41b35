#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/physics/colliders.h"

namespace lw::test {

// A box collider on its own root object.
inline BoxCollider* AddBox(World& world, const std::string& name, const glm::vec3& position,
                           const glm::vec3& size) {
  SceneObject* object = world.CreateObject(name);
  object->transform().SetPosition(position);
  auto* box = object->AddComponent<BoxCollider>();
  box->size = size;
  return box;
}

// Ground: a 40 m square whose top is at y = 0.
inline BoxCollider* AddFloor(World& world) {
  return AddBox(world, "Floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
}

// A wall standing on the floor, reaching below it so paths at ground level are inside its span.
inline BoxCollider* AddWall(World& world, const std::string& name, const glm::vec3& groundCentre,
                            const glm::vec3& footprint) {
  return AddBox(world, name, groundCentre + glm::vec3(0.0f, 0.5f, 0.0f),
                {footprint.x, 3.0f, footprint.z});
}

// Whether the segment a-b passes through the box, in the box's own (rotated, scaled) frame.
inline bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const BoxCollider& box) {
  const glm::mat4 toLocal = box.transform().worldToLocalMatrix();
  const glm::vec3 p = glm::vec3(toLocal * glm::vec4(a, 1.0f)) - box.center;
  const glm::vec3 d = glm::vec3(toLocal * glm::vec4(b, 1.0f)) - box.center - p;
  const glm::vec3 half = box.size * 0.5f;
  float enter = 0.0f;
  float leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(d[axis]) < 1e-9f) {
      if (std::abs(p[axis]) > half[axis]) return false;
      continue;
    }
    float t0 = (-half[axis] - p[axis]) / d[axis];
    float t1 = (half[axis] - p[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

inline bool PointInBox(const glm::vec3& p, const BoxCollider& box) {
  return SegmentHitsBox(p, p, box);
}

inline float Flat(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace lw::test
