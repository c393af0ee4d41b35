/*
 * Routes the pause, game-over, objective, pop-up and save panels through a shared opening routine,
 * and closes panels through a matching one; the public methods mostly just pick the panel and its
 * animator state. Opening records the scene's canvases in `allUI` and switches them off, and
 * closing switches that same list back on. `isOpen` ties the two together: it decides whether the
 * list starts afresh, lets the cursor be freed, and stops the background notice from opening the
 * pause menu over another panel. The load screen works outside this bookkeeping.
 */
#include "mission_ui/ui_controller.h"

#include <algorithm>
#include <string>

#include "ads/ads_manager.h"
#include "ads/banner_manager.h"
#include "mission_ui/pause_menu_options.h"
#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/strings.h"
#include "platform/input/input.h"
#include "platform/kits/menu/load_slot_entry.h"
#include "platform/kits/menu/save_screen.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

namespace lw {
namespace {

// Canvases that stay up while a panel is open: the scene fader, the advert loader and the short
// messages (a "Saved" shows over the pause menu the save returns to).
bool StaysVisible(const Canvas& canvas) {
  // The match is on the exact canvas name, so renaming one of these in the scene makes it vanish
  // whenever a panel opens.
  return canvas.name() == "Fader" || canvas.name() == "AdLoader" || canvas.name() == "Notices";
}

}  // namespace

void UIController::Start() {
  StartRoutine(FirstRun());
  // The callback captures `this`, so the listener must not outlive the component; OnDestroy
  // removes it by this id.
  pauseListener_ = world().app().AddPauseListener([this](bool paused) {
    if (paused && !isOpen && canOpen()) openPauseMenu();
  });
}

void UIController::OnDestroy() {
  // An id of 0 means Start never registered a listener.
  if (pauseListener_ != 0) world().app().RemovePauseListener(pauseListener_);
  pauseListener_ = 0;
}

Routine UIController::FirstRun() {
  if (tutorialScrn) {
    tutorialScrn->SetActive(false);
    PreferenceStore* prefs = world().FindService<PreferenceStore>();
    if (!prefs || prefs->GetInt(kFirstTimeKey) == 0) {
      tutorialScrn->SetActive(true);
      // Marked as seen when shown, not when dismissed, so quitting halfway through the tutorial
      // does not bring it back. Without a preference store it shows on each start.
      if (prefs) prefs->SetInt(kFirstTimeKey, 1);
    }
  }
  // The fader is a front-end component; scenes without one leave this empty.
  const ComponentRegistry& registry = ComponentRegistry::Global();
  // Looked up by type name, which keeps this file free of the fader's header; if the type is not
  // registered, the walk over the scene's objects is skipped.
  if (registry.Find("Fader")) {
    for (SceneObject* object : world().AllObjects(false)) {
      if (Component* found = registry.FindComponent(*object, "Fader")) {
        fader = found;
        break;
      }
    }
  }
  // The only suspension in the body, and what makes this function a coroutine; without it there
  // would be no Routine to return.
  co_await Wait(0.5);
}

void UIController::Update() {
  if (usingUFPS || !forceCursorOnWhilePause) return;
  // `saveMenu` is tested as well because it can be active while `isOpen` is false.
  if (!isOpen && !(saveMenu && saveMenu->activeInHierarchy())) return;
  if (Input* input = world().FindService<Input>()) {
    input->SetCursorVisible(true);
    input->SetCursorLocked(false);
  }
}

void UIController::ShowObject(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void UIController::HideCanvases() {
  // A panel opened over another (the save screen from the pause menu) keeps the canvases the
  // first one hid, or the close would leave the heads-up display hidden for good.
  if (!isOpen) allUI.clear();
  // Canvases destroyed since the first panel opened leave empty references behind.
  std::erase_if(allUI, [](const Ref<Canvas>& canvas) { return !canvas; });
  for (Canvas* canvas : world().FindAll<Canvas>()) {
    // With a panel already up the list is not cleared, so this test keeps a canvas from being
    // entered twice.
    if (std::find(allUI.begin(), allUI.end(), Ref<Canvas>(canvas)) == allUI.end())
      allUI.emplace_back(canvas);
  }
  for (const Ref<Canvas>& canvas : allUI) {
    if (canvas && !StaysVisible(*canvas)) canvas->gameObject().SetActive(false);
  }
}

void UIController::PlayState(const char* state) {
  auto* animator = GetComponent<Animator>();
  if (check_.Require(animator != nullptr, *this, "UIController's Animator",
                     "the panels are not animated"))
    animator->Play(state);
}

void UIController::PlayClickSound() {
  // The sound belongs to the save screen on the same object; without that component the panels
  // open and close silently.
  if (auto* saveScreen = GetComponent<SaveScreen>()) saveScreen->PlayClickSound();
}

void UIController::Blur() {
  if (!useBlur) return;
  Camera* camera = FindMainCamera(world());
  if (!camera) return;
  if (auto* animator = camera->GetComponent<Animator>()) animator->Play("BlurOff");
}

void UIController::OpenPanel(Panel panel, const char* state) {
  if (panel == Panel::GameOver && BannerManager::instance)
    BannerManager::instance->ShowLargeBanner();
  // Has to come before `isOpen` is set below, because HideCanvases reads the flag to tell a first
  // panel from one opened over another.
  HideCanvases();
  ShowObject(saveMenu, false);
  if (panel == Panel::Pause) ShowObject(pauseMenu, true);
  PlayClickSound();
  PlayState(state);
  if (!usingUFPS) world().clock().SetSpeed(GameClock::kPausedSpeed);
  isOpen = true;
  if (panel == Panel::Pause) {
    // The options are initialised before `onPause` runs its listeners.
    if (auto* options = GetComponent<PauseMenuOptions>()) options->Init();
    onPause.Invoke();
    Blur();
  } else {
    Blur();
    onPause.Invoke();
  }
}

// One close undoes several opens, since `isOpen` is a flag and not a count: after pause and then
// save, a single call restores the canvases hidden by both and the clock. `allUI` keeps its
// entries until the next opening from the closed state.
void UIController::ClosePanel(Panel panel, const char* state) {
  for (const Ref<Canvas>& canvas : allUI) {
    if (canvas) canvas->gameObject().SetActive(true);
  }
  // The speed returns to 1, not to whatever it was before the panel opened.
  if (!usingUFPS) world().clock().SetSpeed(1.0f);
  PlayClickSound();
  PlayState(state);
  isOpen = false;
  if (panel == Panel::Pause) {
    Blur();
    onUnpause.Invoke();
  } else {
    onUnpause.Invoke();
    Blur();
  }
  if (panel == Panel::PopUp && AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

void UIController::openPauseMenu() {
  OpenPanel(Panel::Pause, "OpenPauseMenu");
}
void UIController::closePauseMenu() {
  ClosePanel(Panel::Pause, "ClosePauseMenu");
}
void UIController::openGameOver() {
  OpenPanel(Panel::GameOver, "GameOverOpen");
}
void UIController::closeGameOver() {
  ClosePanel(Panel::GameOver, "GameOverClose");
}
void UIController::openObjective() {
  OpenPanel(Panel::Objective, "OpenObjective");
}
void UIController::closeObjective() {
  ClosePanel(Panel::Objective, "CloseObjective");
}

void UIController::ShowPopUp(int j) {
  if (PopUpString)
    PopUpString->text = world().GetService<Strings>().Format("mission.taskCompleted",
                                                             {{"number", std::to_string(j)}});
  OpenPanel(Panel::PopUp, "InGamePopUpOpen");
}

void UIController::DismissPopUp() {
  ClosePanel(Panel::PopUp, "InGamePopUpClose");
}

void UIController::SaveGame() {
  OpenPanel(Panel::Save, "saveGameUI_open");
}

// Does not go through OpenPanel, so the canvases, the clock, `isOpen` and `onPause` are left as
// they are.
void UIController::openLoadGame() {
  PlayState("loadGameOpen");
  initLoadGameMenu();
}

void UIController::closeLoadGame() {
  PlayState("loadGameClose");
}

void UIController::initLoadGameMenu() {
  for (std::size_t i = 0; i < loadSlots.size(); ++i) {
    // An empty row is skipped and the rows after it are still initialised.
    if (check_.Require(loadSlots[i], *this, {"UIController.loadSlots", i},
                       "that row is not filled in"))
      loadSlots[i]->Init();
  }
}

void UIController::hideMenus() {
  ShowObject(saveMenu, false);
  ShowObject(pauseMenu, false);
}

void UIController::goToMainMenu() {
  if (AdsManager::Instance) {
    AdsManager::Instance->HideBanner();
    AdsManager::Instance->ShowInterstitial();
  }
  world().scenes().LoadScene("MainMenu");
}

}  // namespace lw
