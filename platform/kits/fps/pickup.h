#pragma once

#include "platform/core/component.h"
#include "platform/data/action_event.h"

namespace lw {

enum class PickupKind { Ammo, Health, Grenade };

// Something the player takes by looking at it from close by and pressing the pick-up button:
// spare ammunition for the gun in hand, hit points, or grenades. It needs a collider (a trigger
// will do) for the crosshair to find it.
class Pickup : public Component {
 public:
  PickupKind kind = PickupKind::Ammo;
  int amount = 30;
  ActionEvent onPickedUp;
  bool taken = false;

  // Gives the amount to `player` (its weapon manager or health) and removes this object.
  // False, and nothing changes, when the player cannot use it.
  bool GiveTo(SceneObject& player);
};

}  // namespace lw
