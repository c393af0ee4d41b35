#include "platform/kits/saveslots/player_state_saver.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/data/field_traits.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {
namespace {
using Json = nlohmann::json;

Json Vec(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}
glm::vec3 ReadVec(const Json& in, const glm::vec3& fallback) {
  if (!in.is_array() || in.size() != 3 || !in[0].is_number() || !in[1].is_number() ||
      !in[2].is_number()) {
    return fallback;
  }
  return {in[0].get<float>(), in[1].get<float>(), in[2].get<float>()};
}
}  // namespace

Json PlayerStateSaver::SaveState() const {
  Json state = {{"position", Vec(transform().position())},
                {"rotation", Vec(transform().eulerAngles())}};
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
  transform().SetPosition(ReadVec(state.value("position", Json()), transform().position()));
  transform().SetEulerAngles(ReadVec(state.value("rotation", Json()), transform().eulerAngles()));
  if (auto* health = GetComponent<PlayerHealth>(); health && state.contains("hitPoints")) {
    if (state["hitPoints"].is_number()) health->hitPoints = state["hitPoints"].get<float>();
  }
  auto* guns = GetComponent<WeaponManager>();
  if (!guns) return true;
  if (state.contains("weapons") && state["weapons"].is_array()) {
    const Json& saved = state["weapons"];
    const std::size_t count = std::min(saved.size(), guns->weapons.size());
    for (std::size_t i = 0; i < count; ++i) {
      const Json& gun = saved[i];
      Weapon& w = guns->weapons[i];
      if (!gun.is_object()) continue;
      if (gun.contains("bulletsLeft") && gun["bulletsLeft"].is_number_integer()) {
        w.bulletsLeft = std::clamp(gun["bulletsLeft"].get<int>(), 0, w.bulletsPerMagazine);
      }
      if (gun.contains("spareAmmo") && gun["spareAmmo"].is_number_integer()) {
        w.spareAmmo = std::max(0, gun["spareAmmo"].get<int>());
      }
    }
  }
  if (state.contains("grenades") && state["grenades"].is_number_integer()) {
    guns->grenades = state["grenades"].get<int>();
  }
  const int current = state.value("currentWeapon", 0);
  if (current > 0 && gameObject().activeInHierarchy()) {
    guns->StartRoutine(guns->SelectWeapon(current, true, true));
  }
  return true;
}

}  // namespace lw
