/*
 * Runs the flow between menu screens by playing animator states whose names come from designer
 * fields. Start prepares the sounds, records the quick-save slot and finds the event system that
 * SelectLater uses afterwards. The screen-change methods funnel into Transition, which plays the
 * state and then the click. A new game either changes screen in the same way or stores the scene
 * to load and fades to the loading screen.
 */
#include "frontend/lumo/main_menu_controller.h"

#include "foundation/game_configuration.h"
#include "frontend/fader.h"
#include "frontend/lumo/character_select_menu_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/ui/event_system.h"

namespace lw::Lumo {

MainMenuController* MainMenuController::FindFirst(World& world) {
  return world.FindFirst<MainMenuController>();
}

void MainMenuController::Start() {
  // The audio utility is ensured before Play because the sound calls here are skipped when
  // Current() gives null.
  EasyAudioUtility::EnsureExists(world());
  GameConfiguration::SetIntegerGameKeyValue("quickSaveSlot", quickSaveSlotID);
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play(MainMenuSFX);
  eventSystem = world().FindFirst<EventSystem>();
}

void MainMenuController::Transition(const std::string& state) {
  // A missing animator is logged, but the click below still plays, so the press is heard even when
  // the screen stays.
  if (MenuButtonsAnimator) {
    MenuButtonsAnimator->Play(state);
  } else {
    Log::Error("Lumo::MainMenuController on '" + gameObject().name() +
               "': MenuButtonsAnimator is not set; the screen does not change");
  }
  PlayClickSound();
}

void MainMenuController::FromMainMenuToStartMenu() {
  Transition(MainMenuToStartMenu);
}
void MainMenuController::FromStartMenuToMainMenu() {
  Transition(StartMenuToMainMenu);
}
// The way into this screen is FromStartMenuToNewGame with UseLevelSelectMenu set.
void MainMenuController::FromLevelSelectMenuToStartMenu() {
  Transition(LevelSelectMenuToStartMenu);
}
void MainMenuController::FromStartMenuToLoadSlotMenu() {
  Transition(StartMenuToLoadSlotMenu);
}
void MainMenuController::FromLoadSlotMenuToStartMenu() {
  Transition(LoadSlotMenuToStartMenu);
}
void MainMenuController::FromMainMenuToCharMenu() {
  Transition(MainMenuToCharMenu);
}
void MainMenuController::FromMainMenuToOptionsMenu() {
  Transition(MainMenuToOptionsMenu);
}
void MainMenuController::FromOptionsMenuToMainMenu() {
  Transition(OptionsMenuToMainMenu);
}
void MainMenuController::FromOptionsMenuToGameplayMenu() {
  Transition(OptionsMenuToGameplayMenu);
}
void MainMenuController::FromGameplayMenuToOptionsMenu() {
  Transition(GameplayMenuToOptionsMenu);
}
void MainMenuController::FromOptionsMenuToGraphicsMenu() {
  Transition(OptionsMenuToGraphicsMenu);
}
void MainMenuController::FromGraphicsMenuToOptionsMenu() {
  Transition(GraphicsMenuToOptionsMenu);
}

void MainMenuController::FromCharMenuToMainMenu() {
  Transition(CharMenuToMainMenu);
  // An unconfirmed browse is dropped: the stored character shows again next time.
  if (auto* browser = world().FindFirst<CharacterSelectMenuController>()) browser->GetCharacter();
}

void MainMenuController::FromStartMenuToNewGame() {
  if (UseLevelSelectMenu) {
    Transition(StartMenuToLevelSelectMenu);
    // Transition has already played the click, so returning here avoids a second one and leaves
    // sceneToLoad untouched.
    return;
  }
  // The fade leads to the loading screen, not to the game scene, so the real destination has to be
  // stored before the fade starts.
  GameConfiguration::SetStringGameKeyValue("sceneToLoad", newGameSceneName);
  if (Fader* fader = Fader::FindFirst(world())) {
    fader->FadeIntoLevel("LoadingScreen");
  } else {
    Log::Error("Lumo::MainMenuController: no Fader in the scene; the new game does not start");
  }
  PlayClickSound();
}

void MainMenuController::ChangeSelectedGameobject(Ref<SceneObject> Obj) {
  StartRoutine(SelectLater(std::move(Obj)));
}

// The target is taken by value so that the coroutine frame keeps its own Ref across the wait; a
// reference parameter could dangle by then.
Routine MainMenuController::SelectLater(Ref<SceneObject> target) {
  co_await Wait(0.25);
  // Selecting a button through the event system is what gives it its highlighted look.
  if (eventSystem) eventSystem->SetSelected(target.get());
}

void MainMenuController::QuitGame() {
  world().app().Quit();
}

void MainMenuController::PlayClickSound() {
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play(ButtonClickSFX);
}

}  // namespace lw::Lumo
