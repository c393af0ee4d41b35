/*
 * Steps through a list of levels and starts the one on show. ChangeLevel displays the level at the
 * index and then moves the index on, so PlayLevel relies on the scene name kept from the display.
 * Start calls ChangeLevel once, so a level is ready to play before the first press.
 */
#include "frontend/lumo/level_select_menu_controller.h"

#include "foundation/game_configuration.h"
#include "frontend/fader.h"
#include "frontend/lumo/main_menu_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/ui/widgets.h"

namespace lw::Lumo {

void LevelSelectMenuController::Start() {
  _totalLevels = static_cast<int>(AllLevelsData.size());
  ChangeLevel();
}

void LevelSelectMenuController::ChangeLevel() {
  if (AllLevelsData.empty()) {
    Log::Error("Lumo::LevelSelectMenuController on '" + gameObject().name() +
               "': AllLevelsData is empty; there is nothing to show");
    return;
  }
  const int count = static_cast<int>(AllLevelsData.size());
  // The index must be in range before it is used below, and the empty test above ensures that 0 is
  // valid.
  if (_currentSelectedLevelCount < 0 || _currentSelectedLevelCount >= count) {
    _currentSelectedLevelCount = 0;
  }
  const auto& level = AllLevelsData[static_cast<std::size_t>(_currentSelectedLevelCount)];
  if (LevelTitleText) LevelTitleText->text = level.LevelTitle;
  if (LevelDescriptionText) LevelDescriptionText->text = level.LevelDescription;
  if (LevelImage) LevelImage->sprite = level.LevelSprite;
  _currentSelectedLevelSceneName = level.SceneToLoad;
  // With two levels, showing index 1 gives (1 + 1) % 2 = 0, which wraps to the first.
  _currentSelectedLevelCount = (_currentSelectedLevelCount + 1) % count;
  PlayClickSound();
}

void LevelSelectMenuController::PlayLevel() {
  // Saved before the fade starts, since the fader is told to open the loading screen and not the
  // level.
  GameConfiguration::SetStringGameKeyValue("sceneToLoad", _currentSelectedLevelSceneName);
  GameConfiguration::SetIntegerGameKeyValue("slotLoaded_", -1);
  if (Fader* fader = Fader::FindFirst(world())) {
    fader->FadeIntoLevel("LoadingScreen");
  } else {
    Log::Error("Lumo::LevelSelectMenuController: no Fader in the scene; the level does not start");
  }
}

void LevelSelectMenuController::PlayClickSound() {
  EasyAudioUtility* sounds = EasyAudioUtility::Current();
  MainMenuController* menu = MainMenuController::FindFirst(world());
  if (sounds && menu) sounds->Play(menu->ButtonClickSFX);
}

}  // namespace lw::Lumo
