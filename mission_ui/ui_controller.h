#pragma once

// Opens and closes the full-screen panels of a mission: pause menu, game-over screen (won and
// lost), objective screen, in-mission pop-up, save screen and load screen. Opening hides every
// other canvas of the scene (but the fader and the advert loader), slows the game clock almost to
// a stop, plays the panel's animator state and fires `onPause`; closing reverses that. The menu
// kit's save screen on the same object gives the click sound. The tutorial screen shows once per
// installation. When the game goes to the background (its window loses the focus or is
// minimised) the pause menu opens, unless a panel is already up.
//
// Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class Canvas;
class LoadSlotEntry;
class SceneObject;

class UIController : public Component {
 public:
  static constexpr const char* kFirstTimeKey = "firstTime";

  // Designer data.
  Ref<SceneObject> tutorialScrn;
  bool useBlur = false;
  bool forceCursorOnWhilePause = false;
  Ref<Text> PopUpString;
  Ref<SceneObject> saveMenu;
  Ref<SceneObject> pauseMenu;
  Ref<SceneObject> skipButton;  // not used

  // Run-time: the scene's fader, found at start (empty when the scene has none).
  Ref<Component> fader;
  bool isOpen = false;
  std::vector<Ref<Canvas>> allUI;  // the canvases found by the last open

  ActionEvent onPause;
  ActionEvent onUnpause;

  std::vector<Ref<LoadSlotEntry>> loadSlots;
  bool usingUFPS = false;  // opening and closing leave the game clock alone
  bool openPMenu = true;

  void openPauseMenu();
  void closePauseMenu();
  void openGameOver();
  void closeGameOver();
  void openObjective();
  void closeObjective();
  // `j`: number of the completed task.
  void ShowPopUp(int j);
  void DismissPopUp();
  // Opens the save screen.
  void SaveGame();
  void openLoadGame();
  void closeLoadGame();
  void initLoadGameMenu();
  // Hides the save menu and the pause menu.
  void hideMenus();
  void goToMainMenu();
  bool canOpen() const { return openPMenu; }
  void sendCurrentSavePointData() {}

  void Awake() override { check_.RequireFields(*this); }
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Panel { Pause, GameOver, Objective, PopUp, Save };

  void OpenPanel(Panel panel, const char* state);
  void ClosePanel(Panel panel, const char* state);
  void HideCanvases();
  void PlayState(const char* state);
  void PlayClickSound();
  void Blur();
  void ShowObject(const Ref<SceneObject>& object, bool shown);
  Routine FirstRun();

  DesignerCheck check_;
  std::uint64_t pauseListener_ = 0;  // on the application's pause notice
};

}  // namespace lw
