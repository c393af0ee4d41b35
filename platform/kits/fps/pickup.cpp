/*
 * Gives a pickup's amount to the matching player component. Each case that cannot use it returns
 * before anything changes; the others share one ending.
 */
#include "platform/kits/fps/pickup.h"

#include "platform/core/world.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {

bool Pickup::GiveTo(SceneObject& player) {
  if (taken) return false;
  switch (kind) {
    case PickupKind::Ammo: {
      auto* weapons = player.GetComponentInChildren<WeaponManager>();
      Weapon* gun = weapons ? weapons->currentWeapon() : nullptr;
      if (!gun) return false;
      gun->spareAmmo += amount;
      break;
    }
    case PickupKind::Health: {
      auto* health = player.GetComponentInChildren<PlayerHealth>();
      // With 90 of 100 hit points a pickup of 30 is used up for a gain of 10; at 100 it is refused
      // and stays.
      if (!health || health->isDead || health->hitPoints >= health->maxHitPoints) return false;
      health->Heal(static_cast<float>(amount));
      break;
    }
    case PickupKind::Grenade: {
      auto* weapons = player.GetComponentInChildren<WeaponManager>();
      if (!weapons) return false;
      weapons->grenades += amount;
      break;
    }
  }
  // Set before onPickedUp, so a listener that calls GiveTo again gets false.
  taken = true;
  onPickedUp.Invoke();
  world().Destroy(&gameObject());
  return true;
}

}  // namespace lw
