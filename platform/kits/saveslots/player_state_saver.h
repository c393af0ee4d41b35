#pragma once

#include "platform/kits/saveslots/save_slots.h"

namespace lw {

// Keeps the first-person player: where it stands and faces, its hit points, its guns with their
// ammunition, its grenades and the gun in hand.
class PlayerStateSaver : public SlotSaver {
 public:
  nlohmann::json SaveState() const override;
  bool LoadState(const nlohmann::json& state) override;
};

}  // namespace lw
