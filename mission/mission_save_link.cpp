/*
 * Ties four menu kit events to the mission's manager, status bar and screens. Connect keeps the id
 * each registration returns and Disconnect hands the same ids back, so both must be given the same
 * world. One listener answers a question instead of acting: it returns the slot's percentage, or 0
 * without a status bar.
 */
#include "mission/mission_save_link.h"

#include "mission/my_game_manager.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"

namespace lw {

void MissionSaveLink::Connect(World& world) {
  // Connecting twice would otherwise overwrite the ids and leave the first four listeners attached
  // with no way to remove them.
  Disconnect(world);
  auto& link = world.GetService<MenuGameLink>();
  // Each listener looks its target up when it runs: a scene may lack a status bar or screens.
  saveState_ = link.onSaveMissionState.Add([](int slot) {
    if (!myGameManager::Instance) {
      Log::Warning("Saving slot " + std::to_string(slot) + ": no mission manager to save");
      return;
    }
    myGameManager::Instance->SaveMyAIDataToPrefs();
  });
  percent_ = link.onMissionPercent.Add([](int slot) {
    return StatusBar::instance ? StatusBar::instance->GetGamePercent(slot) : 0.0f;
  });
  counters_ = link.onSaveMissionCounters.Add([](int slot) {
    if (StatusBar::instance) StatusBar::instance->saveGame(slot);
  });
  sceneStarted_ = link.onMissionSceneStarted.Add([&world] {
    if (auto* screens = world.FindFirst<UIController>()) screens->hideMenus();
  });
}

void MissionSaveLink::Disconnect(World& world) {
  auto* link = world.FindService<MenuGameLink>();
  if (!link) return;
  link->onSaveMissionState.Remove(saveState_);
  link->onMissionPercent.Remove(percent_);
  link->onSaveMissionCounters.Remove(counters_);
  link->onMissionSceneStarted.Remove(sceneStarted_);
  // Forgetting the ids keeps a second Disconnect from handing back ones already given up.
  saveState_ = percent_ = counters_ = sceneStarted_ = 0;
}

}  // namespace lw
