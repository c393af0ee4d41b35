#pragma once

// One row of the load screen: shows its slot's save name, scene and percentage, or the empty-slot
// label, and loads the slot when chosen.

#include "platform/core/component.h"

namespace lw {

class LoadSlotEntry : public Component {
 public:
  int slot = 0;

  // Fills in the row from the slot's labels.
  void Init();
};

}  // namespace lw
