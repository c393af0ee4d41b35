#pragma once

// What the menu kit's screens ask of the game. Each game component that answers adds its listener
// when it wakes and removes it when it goes; the kit asks nobody when no one listens, so the kit
// runs (and is tested) without any game code. A world service: world.GetService<MenuGameLink>().

#include <string_view>

#include "platform/core/link_event.h"

namespace lw {

class World;

class MenuGameLink {
 public:
  explicit MenuGameLink(World& /*world*/) {}

  // Saving into a slot: the mission's own records (enemies, objects, objectives, counts).
  LinkEvent<void(int slot)> onSaveMissionState;
  // Saving into a slot: records the player's place and returns the mission's progress in %.
  // With several listeners the slot keeps the highest.
  LinkEvent<float(int slot)> onMissionPercent;
  // Saving into a slot: the heads-up counters, after the slot's labels.
  LinkEvent<void(int slot)> onSaveMissionCounters;
  // A mission scene has started (fresh or loaded): the in-mission menus go away.
  LinkEvent<void()> onMissionSceneStarted;
  // A menu button was pressed: the game plays its click.
  LinkEvent<void()> onButtonClick;
  // The kit wants to switch to `scene`: a listener that fades the screen out first returns true,
  // and the listeners after it are not asked.
  LinkEvent<bool(std::string_view scene)> onFadeToScene;

  // The calls the kit makes; each does nothing when the world has no link or nobody listens.
  static void SaveMissionState(World& world, int slot);
  // 0 when nobody answers.
  static float MissionPercent(World& world, int slot);
  static void SaveMissionCounters(World& world, int slot);
  static void MissionSceneStarted(World& world);
  static void ButtonClick(World& world);
  // Fades to `scene` through the game; with nobody to fade, switches at the end of this frame.
  static void SwitchScene(World& world, std::string_view scene);
};

}  // namespace lw
