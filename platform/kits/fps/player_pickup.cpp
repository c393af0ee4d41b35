/*
 * Casts a ray from the player's view to find the pickup being looked at, hands it over on request
 * and tells the game when its button should appear or go. Update handles the key before it looks
 * again, so the button follows what the press left behind.
 */
#include "platform/kits/fps/player_pickup.h"

#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/fps_sound.h"
#include "platform/kits/fps/pickup.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw {

Pickup* PlayerPickup::PickupInSight() const {
  const Transform& eye = FpsViewOf(*this, fpsCamera);
  auto& physics = world().GetService<PhysicsWorld>();
  // Pickups are often triggers; other triggers (zones) are looked through, solids block.
  for (const RaycastHit& hit : physics.RaycastAll(eye.position(), eye.forward(), reach, true)) {
    // A taken pickup ends the search with null, even with another one behind it.
    if (auto* pickup = hit.gameObject->GetComponentInParent<Pickup>())
      return pickup->taken ? nullptr : pickup;
    if (!hit.collider->isTrigger) return nullptr;
  }
  return nullptr;
}

void PlayerPickup::PickUp() {
  if (Pickup* pickup = PickupInSight()) {
    // The whole player receives the pickup, even when this component sits on a child object.
    SceneObject* player = transform().root() ? &transform().root()->gameObject() : &gameObject();
    if (pickup->GiveTo(*player))
      PlayFpsSound(*this, nullptr, pickUpSound, check_, "PlayerPickup's AudioSource");
  }
}

void PlayerPickup::Update() {
  if (const Input* input = world().FindService<Input>();
      input && input->GetActionDown("PickUp") && GameplayAllowed(world()))
    PickUp();
  Pickup* inSight = PickupInSight();
  const int shown = inSight ? 1 : 0;
  if (shown != shown_) {
    shown_ = shown;
    FpsGameLink::PickUpButtonVisible(world(), shown == 1);
  }
}

}  // namespace lw
