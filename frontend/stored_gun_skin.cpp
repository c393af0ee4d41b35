/*
 * Reads the gun's stored skin number as the component awakes and gives the matching texture to the
 * mesh renderers of its model; a number without a texture changes nothing.
 */
#include "frontend/stored_gun_skin.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

void StoredGunSkin::Awake() {
  const auto* store = world().FindService<PreferenceStore>();
  const int chosen = store ? store->GetInt("cs_" + GunKeyName(gun), 0) : 0;
  // An absent choice also reads as 0, so a missing texture for 0 is not logged.
  if (chosen < 0 || chosen >= static_cast<int>(skins.size()) || !skins[chosen]) {
    // The model keeps the texture it was made with.
    if (chosen != 0) {
      Log::Error("StoredGunSkin on '" + gameObject().name() + "': no texture for skin " +
                 std::to_string(chosen) + " of " + GunKeyName(gun) + "; the gun keeps its own");
    }
    return;
  }
  for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
    r->material.mainTexture = skins[chosen];
  }
  appliedSkin = chosen;
}

}  // namespace lw
