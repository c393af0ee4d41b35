/*
 * Gives the active booster pack to the player at start, then clears ActiveBooster so the next
 * start does not give it again.
 */
#include "frontend/booster_grant.h"

#include <algorithm>
#include "foundation/game_configuration.h"

#include "frontend/booster.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {

void BoosterGrant::Start() {
  GameConfiguration* config = GameConfiguration::instance.get();
  if (!config || !config->ActiveBooster || !config->booster) return;
  const Booster& pack = *config->booster;
  if (auto* health = world().FindFirst<PlayerHealth>(true)) {
    // Negative amounts count as 0. With 25 extra, 100 of 100 becomes 125 of 125.
    const float extra = static_cast<float>(std::max(pack.HealthAmount, 0));
    health->maxHitPoints += extra;
    health->hitPoints += extra;
  }
  if (auto* guns = world().FindFirst<WeaponManager>(true)) {
    for (Weapon& w : guns->weapons) {
      // Each gun receives the full amount; it is not shared out.
      w.spareAmmo += std::max(w.name == kPistolName ? pack.PistolAmmo : pack.RiffleAmmo, 0);
    }
  }
  Log::Info("Booster \"" + pack.sku + "\" given to the player");
  config->ActiveBooster = false;
  granted = true;
}

}  // namespace lw
