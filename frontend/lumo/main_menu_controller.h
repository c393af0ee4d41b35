#pragma once

// A flow controller for menus built as screens that slide in and out: each of its fourteen
// transitions plays the animator state the designers named for it, then the click sound. A new
// game either opens the level-select screen or goes straight to the loading screen with the
// designers' scene.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace lw {

class Animator;
class EventSystem;
class SceneObject;

namespace Lumo {

class MainMenuController : public Component {
 public:
  Ref<Animator> MenuButtonsAnimator;
  std::string newGameSceneName;
  int quickSaveSlotID = 0;
  bool UseLevelSelectMenu = false;
  std::string MainMenuToStartMenu;
  std::string StartMenuToMainMenu;
  std::string StartMenuToLevelSelectMenu;
  std::string LevelSelectMenuToStartMenu;
  std::string StartMenuToLoadSlotMenu;
  std::string LoadSlotMenuToStartMenu;
  std::string MainMenuToCharMenu;
  std::string CharMenuToMainMenu;
  std::string MainMenuToOptionsMenu;
  std::string OptionsMenuToMainMenu;
  std::string OptionsMenuToGameplayMenu;
  std::string GameplayMenuToOptionsMenu;
  std::string OptionsMenuToGraphicsMenu;
  std::string GraphicsMenuToOptionsMenu;
  std::string ButtonClickSFX;
  std::string MainMenuSFX;
  Ref<EventSystem> eventSystem;  // run-time: the scene's first, found when the menu opens

  void FromMainMenuToStartMenu();
  void FromStartMenuToMainMenu();
  void FromStartMenuToNewGame();
  void FromLevelSelectMenuToStartMenu();
  void FromStartMenuToLoadSlotMenu();
  void FromLoadSlotMenuToStartMenu();
  void FromMainMenuToCharMenu();
  void FromCharMenuToMainMenu();
  void FromMainMenuToOptionsMenu();
  void FromOptionsMenuToMainMenu();
  void FromOptionsMenuToGameplayMenu();
  void FromGameplayMenuToOptionsMenu();
  void FromOptionsMenuToGraphicsMenu();
  void FromGraphicsMenuToOptionsMenu();
  void ChangeSelectedGameobject(Ref<SceneObject> Obj);
  void QuitGame();
  void PlayClickSound();

  // The first one in the scene, or null.
  static MainMenuController* FindFirst(World& world);

  void Start() override;

 private:
  void Transition(const std::string& state);
  Routine SelectLater(Ref<SceneObject> target);
};

}  // namespace Lumo
}  // namespace lw
