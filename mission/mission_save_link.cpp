#include "mission/mission_save_link.h"

#include "mission/my_game_manager.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"

namespace lw {

void ConnectMissionSaveLink(World& world) {
  auto& link = world.GetService<MenuGameLink>();
  // Each hook looks its target up when it runs: the link outlives the scene that set it, and a
  // scene may lack a status bar or screens.
  link.saveMissionState = [](int slot) {
    if (!myGameManager::Instance) {
      Log::Warning("Saving slot " + std::to_string(slot) + ": no mission manager to save");
      return;
    }
    myGameManager::Instance->SaveMyAIDataToPrefs();
  };
  link.missionPercent = [](int slot) {
    return StatusBar::instance ? StatusBar::instance->GetGamePercent(slot) : 0.0f;
  };
  link.saveMissionCounters = [](int slot) {
    if (StatusBar::instance) StatusBar::instance->saveGame(slot);
  };
  link.hideMissionMenus = [&world] {
    if (auto* screens = world.FindFirst<UIController>()) screens->hideMenus();
  };
}

}  // namespace lw
