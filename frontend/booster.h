#pragma once

// A booster pack of the store: what it gives and how many rewarded adverts earn it.

#include <string>

#include "frontend/gun_name.h"
#include "platform/ui/picture_ref.h"

namespace lw {

struct Booster {
  GunName gunType = GunName::none;  // designer data, not used by the store
  PictureRef gunImage;
  int RiffleAmmo = 0;
  int PistolAmmo = 0;
  int HealthAmount = 0;
  int videoToWatch = 0;
  float staticPrice = 0.0f;  // designer data: packs are earned by adverts only
  std::string sku;
  int videoWatched = 0;  // run-time: "BV" + sku, read when the store is built

  std::string WatchedKey() const { return "BV" + sku; }
};

}  // namespace lw
