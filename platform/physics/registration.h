#pragma once

namespace lw {

class ComponentRegistry;

// Collider, BoxCollider, SphereCollider, CapsuleCollider and CharacterController.
void RegisterPhysics(ComponentRegistry& registry);

}  // namespace lw
