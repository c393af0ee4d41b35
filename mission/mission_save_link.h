#pragma once

// Connects the menu kit's save screen and load manager to this mission: saving writes the
// manager's records, the status bar's place and counters; a mission scene starting hides the
// in-mission menus. The mission manager connects it when it wakes and disconnects it when it goes.

#include <cstdint>

namespace lw {

class World;

class MissionSaveLink {
 public:
  void Connect(World& world);
  // Removes this link's listeners; nothing when it is not connected.
  void Disconnect(World& world);

 private:
  std::uint64_t saveState_ = 0;
  std::uint64_t percent_ = 0;
  std::uint64_t counters_ = 0;
  std::uint64_t sceneStarted_ = 0;
};

}  // namespace lw
