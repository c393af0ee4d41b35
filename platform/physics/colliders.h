#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace lw {

namespace physics {
struct Body;
struct PhysicsState;
}  // namespace physics
class PhysicsWorld;

enum class ColliderShape { Box, Sphere, Capsule };

// A collision volume on a scene object. Solid colliders block movement, ray casts and the
// character controller; triggers report objects entering, staying in and leaving them.
// Placement follows the object's transform; `center` is in the object's local space.
class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};
  // When set, pairs only with colliders on objects of this tag (a camera's view that reacts to
  // the player alone): no other collider is tested against it or reported to either side.
  std::string pairsWithTag;

  virtual ColliderShape shape() const = 0;
  // Enabled, on an active object, and not a trigger.
  bool IsSolid() const { return !isTrigger && isActiveAndEnabled(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct physics::PhysicsState;
  // Its entry in the physics world while registered there, found without a look-up.
  physics::Body* body_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// `direction` is the axis the capsule's length runs along: 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

}  // namespace lw
