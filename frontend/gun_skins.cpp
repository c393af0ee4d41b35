/*
 * Reads each gun's saved skin number once at start and puts that texture on the scene's weapon
 * models. Weapons are matched by the text from GunKeyName, so their names must use the same
 * spelling.
 */
#include "frontend/gun_skins.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

void GunSkins::Start() {
  auto* weapons = world().FindFirst<WeaponManager>(true);
  if (!weapons) {
    Log::Error("GunSkins on '" + gameObject().name() + "': no WeaponManager in the scene");
    return;
  }
  const auto* store = world().FindService<PreferenceStore>();
  for (const GunSkinSet& set : guns) {
    const std::string name = GunKeyName(set.gun);
    const int chosen = store ? store->GetInt("cs_" + name, 0) : 0;
    // The range is tested before the list is indexed. With three skins a saved 3 is refused and
    // logged, while 0, also the value of an unset key, is passed over silently when it has no
    // texture.
    if (chosen < 0 || chosen >= static_cast<int>(set.skins.size()) || !set.skins[chosen]) {
      if (chosen != 0) {
        Log::Error("GunSkins on '" + gameObject().name() + "': no texture for skin " +
                   std::to_string(chosen) + " of " + name + "; the gun keeps its own");
      }
      continue;
    }
    for (Weapon& w : weapons->weapons) {
      if (w.name != name || !w.model) continue;
      for (MeshRenderer* r : w.model->GetComponentsInChildren<MeshRenderer>(true)) {
        r->material.mainTexture = set.skins[chosen];
      }
      appliedSkins.push_back(name + ":" + std::to_string(chosen));
    }
  }
}

}  // namespace lw
