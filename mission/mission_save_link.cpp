#include "mission/mission_save_link.h"

namespace lw {

// Placeholder body; the save flow is being written.
void ConnectMissionSaveLink(World& /*world*/) {}

}  // namespace lw
