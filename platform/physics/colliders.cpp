#include "platform/physics/colliders.h"

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace lw {

void Collider::OnEnable() {
  world().GetService<PhysicsWorld>().Register(*this);
}

// Leaving the physics world ends its trigger pairs: the other side hears Exit at once, while this
// collider still exists.
void Collider::OnDisable() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->Unregister(*this);
}

void Collider::OnDestroy() {
  if (auto* physics = world().FindService<PhysicsWorld>()) physics->Unregister(*this);
}

}  // namespace lw
