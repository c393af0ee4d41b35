/*
 * Describes the physics components to the registry, pairing each class and its members with names
 * given as strings. Collider goes in first and the box, sphere and capsule name it as their base,
 * so its three fields are listed once. CharacterController and TriggerEvents name no base and list
 * their own members.
 */
#include "platform/physics/registration.h"

#include "platform/data/registry.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/trigger_events.h"

namespace lw {

void RegisterPhysics(ComponentRegistry& registry) {
  // The strings stand apart from the C++ names, so renaming a member leaves its registered name
  // unchanged until the string is edited too.
  registry.Register<Collider>("Collider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("pairsWithTag", &Collider::pairsWithTag);
  registry.Register<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
  registry.Register<SphereCollider>("SphereCollider")
      .Base<Collider>()
      .Field("radius", &SphereCollider::radius);
  registry.Register<CapsuleCollider>("CapsuleCollider")
      .Base<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  // Not Base<CapsuleCollider>: a controller is never a trigger and always stands upright.
  registry.Register<CharacterController>("CharacterController")
      .Field("radius", &CharacterController::radius)
      .Field("height", &CharacterController::height)
      .Field("center", &CharacterController::center)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("skinWidth", &CharacterController::skinWidth)
      .ReadOnly("isGrounded", &CharacterController::isGrounded);
  // Both counters are reached through const getters, since only the trigger callbacks change them.
  registry.Register<TriggerEvents>("TriggerEvents")
      .Field("tagFilter", &TriggerEvents::tagFilter)
      .Field("once", &TriggerEvents::once)
      .Field("onEnter", &TriggerEvents::onEnter)
      .Field("onExit", &TriggerEvents::onExit)
      .ReadOnly("enterCount", &TriggerEvents::enterCount)
      .ReadOnly("inside", &TriggerEvents::inside);
}

}  // namespace lw
