#pragma once

// In a mission scene: puts the skin chosen for each gun in the gun panel ("cs_" + gun, the skin's
// number) on the models of the player's guns (the weapon manager's guns of that name), so the
// player holds the gun as it was previewed. Each set lists a gun's skin textures by number, as
// the panel's entries number them; an empty texture leaves the model's own look.

#include <string>
#include <vector>

#include "frontend/gun_name.h"
#include "platform/core/component.h"
#include "platform/media/texture.h"

namespace lw {

struct GunSkinSet {
  GunName gun = GunName::none;
  std::vector<TexturePtr> skins;
};

class GunSkins : public Component {
 public:
  std::vector<GunSkinSet> guns;
  std::vector<std::string> appliedSkins;  // run-time: "gun:number" for each skin put on

  void Start() override;
};

}  // namespace lw
