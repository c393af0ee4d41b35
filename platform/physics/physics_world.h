#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"

namespace lw {

class BoxCollider;
class Collider;
class CharacterController;
class SceneObject;

namespace physics {
struct PhysicsState;
}

// One ray cast result. Pointers are good for the length of the call that got them.
struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* gameObject = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // unit, facing back along the ray
  float distance = 0.0f;
};

// The collision world of a World: every enabled collider on an active object, kept in step with
// its transform. Each frame, in the Physics phase, it reports trigger overlaps to the components
// of both objects (Enter, then Stay each frame, then Exit).
//
// Reach it with world.GetService<PhysicsWorld>().
class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Queries and CharacterController::Move first bring up to date the colliders whose transforms
  // (or an ancestor's) moved since the last look, so an object moved earlier in the same Update
  // is seen where it now is; resting colliders cost nothing. A collider's own settings (size,
  // center, isTrigger...) are read at each physics step, and by queries only until its first
  // step. Turn off to save even that; placement is then as of the last physics step (or
  // SyncTransforms call).
  bool autoSyncTransforms = true;

  // The nearest collider along the ray within maxDistance. A collider the ray starts inside is
  // not hit. Triggers only when asked.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    bool hitTriggers = false);
  // Every collider along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     bool hitTriggers = false);
  // Colliders overlapping the sphere, in the order they were switched on.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                       bool hitTriggers = false);

  // Brings every collider's placement and size up to date with its transform now.
  void SyncTransforms();
  // One physics step: placement, then trigger events. Run by the Physics hook each frame.
  void Step();

  std::size_t colliderCount() const;
  // The solid box colliders switched on (enabled, on an active object, not triggers), in the order
  // they were made: the level geometry the navigation mesh is baked from.
  std::vector<BoxCollider*> SolidBoxes() const;

 private:
  friend class Collider;
  friend class CharacterController;

  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void AutoSync();

  World& world_;
  World::HookId hook_ = 0;
  std::unique_ptr<physics::PhysicsState> state_;
};

}  // namespace lw
