#pragma once

// On a gun's model in a mission: puts the skin chosen for that gun in the gun panel ("cs_" + gun,
// the skin's number) on the model's renderers, so the player holds the gun as it was previewed.
// `skins` lists the gun's skin textures by number, as the panel's entries number them.

#include <vector>

#include "frontend/gun_name.h"
#include "platform/core/component.h"
#include "platform/media/texture.h"

namespace lw {

class StoredGunSkin : public Component {
 public:
  GunName gun = GunName::none;
  std::vector<TexturePtr> skins;
  int appliedSkin = -1;  // run-time: the number put on, -1 when none

  void Awake() override;
};

}  // namespace lw
