#pragma once

// What the menu kit's save screen, load screen and load manager ask of the game. The game sets
// the hooks when its mission components wake; the kit skips unset ones, so the kit runs (and is
// tested) without any game code. A world service: world.GetService<MenuGameLink>().

#include <functional>

namespace lw {

class World;

class MenuGameLink {
 public:
  explicit MenuGameLink(World& /*world*/) {}

  // Saving into a slot: the mission's own records (enemies, objects, objectives, counts).
  std::function<void(int slot)> saveMissionState;
  // Saving into a slot: records the player's place and returns the mission's progress in %.
  std::function<float(int slot)> missionPercent;
  // Saving into a slot: the heads-up counters, after the slot's labels.
  std::function<void(int slot)> saveMissionCounters;
  // A mission scene has started after a load: the in-mission menus go away.
  std::function<void()> hideMissionMenus;
};

}  // namespace lw
