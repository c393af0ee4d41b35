#pragma once

// In a mission scene: when the mission starts with an active booster from the store, the
// player (the scene's first PlayerHealth and WeaponManager) gets the pack once: its health on top
// of the full bar (the bar grows with it), its rifle ammunition as spare rounds for every gun but
// the pistol, and its pistol ammunition for the pistol ("m1911"). The booster is then spent; the
// store makes a complete pack active again each time it is built.

#include "platform/core/component.h"

namespace lw {

class BoosterGrant : public Component {
 public:
  static constexpr const char* kPistolName = "m1911";

  bool granted = false;  // run-time: this mission's start gave a pack

  void Start() override;
};

}  // namespace lw
