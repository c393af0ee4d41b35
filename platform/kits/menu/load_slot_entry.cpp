#include "platform/kits/menu/load_slot_entry.h"

namespace lw {

void LoadSlotEntry::Init() {}

}  // namespace lw
