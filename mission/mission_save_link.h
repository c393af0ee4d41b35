#pragma once

// Connects the menu kit's save screen, load screen and load manager to this mission: saving writes
// the manager's records, the status bar's place and counters; a load hides the in-mission menus.
// The mission manager connects it when it wakes.

namespace lw {

class World;

void ConnectMissionSaveLink(World& world);

}  // namespace lw
