/*
 * Carries the menu screens' requests to the game listeners that have joined the world's
 * MenuGameLink. Each call looks the link up afresh and does without it when there is none, so
 * callers need no check. Two calls also use the answers: one keeps the highest percentage, the
 * other stops at the first listener that takes the scene.
 */
#include "platform/kits/menu/menu_game_link.h"

#include <algorithm>

#include "platform/core/scene_manager.h"
#include "platform/core/world.h"

namespace lw {

void MenuGameLink::SaveMissionState(World& world, int slot) {
  if (auto* link = world.FindService<MenuGameLink>()) link->onSaveMissionState.Invoke(slot);
}

float MenuGameLink::MissionPercent(World& world, int slot) {
  auto* link = world.FindService<MenuGameLink>();
  if (!link) return 0.0f;
  bool answered = false;
  float highest = 0.0f;
  link->onMissionPercent.ForEach(
      [&](float percent) {
        // The first answer replaces the starting 0 even when lower: -5 alone gives -5; 20 then 35
        // gives 35.
        highest = answered ? std::max(highest, percent) : percent;
        answered = true;
        return true;
      },
      slot);
  return highest;
}

void MenuGameLink::SaveMissionCounters(World& world, int slot) {
  if (auto* link = world.FindService<MenuGameLink>()) link->onSaveMissionCounters.Invoke(slot);
}

void MenuGameLink::MissionSceneStarted(World& world) {
  if (auto* link = world.FindService<MenuGameLink>()) link->onMissionSceneStarted.Invoke();
}

void MenuGameLink::ButtonClick(World& world) {
  if (auto* link = world.FindService<MenuGameLink>()) link->onButtonClick.Invoke();
}

void MenuGameLink::SwitchScene(World& world, std::string_view scene) {
  bool faded = false;
  if (auto* link = world.FindService<MenuGameLink>()) {
    link->onFadeToScene.ForEach(
        [&faded](bool took) {
          faded = took;
          return !took;
        },
        scene);
  }
  // Reached with `faded` still false when there is no link, no listener or no taker.
  if (!faded) world.scenes().LoadScene(scene);
}

}  // namespace lw
