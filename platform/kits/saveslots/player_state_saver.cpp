/*
 * Turns the player's changing state into JSON and applies it again to a player the scene has
 * already built. Health and weapons are optional: without the component, that part is neither
 * written nor read. On load each value is checked by itself, so one bad entry costs only that
 * entry, and the bad ones are counted for a single log message at the end.
 */
#include "platform/kits/saveslots/player_state_saver.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/data/field_traits.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/saveslots/saved_values.h"

namespace lw {

using Json = nlohmann::json;

namespace {

// Writes [x, y, z], the shape handed to SavedVec3 on load.
Json StateVec(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}
}  // namespace

Json PlayerStateSaver::SaveState() const {
  Json state = {{"position", StateVec(transform().position())},
                {"rotation", StateVec(transform().eulerAngles())}};
  if (auto* health = GetComponent<PlayerHealth>()) state["hitPoints"] = health->hitPoints;
  if (auto* guns = GetComponent<WeaponManager>()) {
    // Only what play changes: the guns themselves (models, sounds, flashes) are the scene's.
    Json ammo = Json::array();
    for (const Weapon& w : guns->weapons) {
      ammo.push_back(
          {{"name", w.name}, {"bulletsLeft", w.bulletsLeft}, {"spareAmmo", w.spareAmmo}});
    }
    state["weapons"] = std::move(ammo);
    state["grenades"] = guns->grenades;
    state["currentWeapon"] = guns->currentWeaponNumber();
  }
  return state;
}

bool PlayerStateSaver::LoadState(const Json& state) {
  if (!state.is_object()) {
    Log::Error("The saved player state is unreadable; the player starts as the scene has it");
    return false;
  }
  // Each value is taken only when it makes sense; anything else keeps what the scene gave.
  int rejected = 0;
  // An absent value is skipped silently, so a state without that key still loads; a present value
  // that fails its check is counted. In both cases the target keeps its current value.
  auto take = [&rejected](const Json* value, auto checked, auto& into) {
    if (value == nullptr) return;
    if (checked) {
      into = *checked;
    } else {
      ++rejected;
    }
  };
  // Starting from the current placement means a rejected position or rotation simply writes the
  // scene's own value back.
  glm::vec3 position = transform().position();
  glm::vec3 rotation = transform().eulerAngles();
  const Json* savedPosition = SavedField(state, "position");
  const Json* savedRotation = SavedField(state, "rotation");
  take(savedPosition, SavedVec3(savedPosition), position);
  take(savedRotation, SavedVec3(savedRotation), rotation);
  transform().SetPosition(position);
  transform().SetEulerAngles(rotation);
  if (auto* health = GetComponent<PlayerHealth>()) {
    const Json* hitPoints = SavedField(state, "hitPoints");
    take(hitPoints, SavedFloat(hitPoints, 0.0f, std::max(health->maxHitPoints, 0.0f)),
         health->hitPoints);
  }
  auto* guns = GetComponent<WeaponManager>();
  if (guns) {
    const Json* saved = SavedField(state, "weapons");
    if (saved != nullptr && saved->is_array()) {
      // Guns are paired by their place in the list, up to the shorter one: with 3 saved and 5 in
      // the scene, the last two keep the scene's ammunition.
      const std::size_t count = std::min(saved->size(), guns->weapons.size());
      for (std::size_t i = 0; i < count; ++i) {
        const Json& gun = (*saved)[i];
        Weapon& w = guns->weapons[i];
        if (!gun.is_object()) continue;
        // Ammunition out of range is brought into it: a magazine never holds more than it can.
        const Json* bullets = SavedField(gun, "bulletsLeft");
        const Json* spare = SavedField(gun, "spareAmmo");
        if (std::optional<int> n = SavedInt(bullets)) {
          // For a magazine of 30, a saved 45 becomes 30 and -3 becomes 0. The inner max keeps the
          // upper bound from falling below the lower, which std::clamp requires.
          w.bulletsLeft = std::clamp(*n, 0, std::max(w.bulletsPerMagazine, 0));
        } else if (bullets != nullptr) {
          ++rejected;
        }
        if (std::optional<int> n = SavedInt(spare)) {
          w.spareAmmo = std::max(0, *n);
        } else if (spare != nullptr) {
          ++rejected;
        }
      }
    } else if (saved != nullptr) {
      ++rejected;
    }
    const Json* grenades = SavedField(state, "grenades");
    take(grenades, SavedInt(grenades, 0), guns->grenades);
    // Zero stands for no gun to select, so numbers start at 1 and the count of guns is the upper
    // bound.
    int current = 0;
    const Json* savedCurrent = SavedField(state, "currentWeapon");
    take(savedCurrent,
         SavedInt(savedCurrent, 0,
                  static_cast<int>(std::min<std::size_t>(guns->weapons.size(), 1000))),
         current);
    // The selection runs as a routine, started only while the object is active in the hierarchy.
    if (current > 0 && gameObject().activeInHierarchy()) {
      guns->StartRoutine(guns->SelectWeapon(current, true, true));
    }
  }
  if (rejected > 0) {
    Log::Error("The saved player state has " + std::to_string(rejected) +
               " unusable values; those keep what the scene gave");
  }
  // Rejected values still count as a successful load; only a state that is not an object returns
  // false.
  return true;
}

}  // namespace lw
