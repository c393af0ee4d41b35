/*
 * Drives a UIController through its public calls and checks what that does to the scene: canvases,
 * game clock, animator states, stored flag, advert counters and cursor. Opening a panel hides
 * canvases and slows the clock, and closing brings back those the open recorded, so most tests run
 * as open, check, close, check. A world step usually comes first, since work such as the tutorial
 * check happens in the controller's first frame. The pause and unpause events are counted in the
 * fixture, which also notes whether the camera blur was already set when they fired.
 */
#include "mission_ui/ui_controller.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "ads/banner_manager.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/kits/menu/load_slot_entry.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw {
namespace {

// Three canvases start shown and Spare starts hidden, so a close that switched on everything would
// be caught. The save menu and tutorial start active and the pause menu inactive.
class UIControllerTest : public test::MissionUiScene {
 protected:
  UIControllerTest() {
    hud = AddCanvas("HUD");
    fader = AddCanvas("Fader");
    adLoader = AddCanvas("AdLoader");
    spare = AddCanvas("Spare", false);
    pauseMenu = world.CreateObject("PauseMenu");
    pauseMenu->SetActive(false);
    saveMenu = world.CreateObject("SaveMenu");
    tutorial = world.CreateObject("Tutorial");
    ui = AddController();
    ui->pauseMenu = pauseMenu;
    ui->saveMenu = saveMenu;
    ui->tutorialScrn = tutorial;
    ui->PopUpString = world.CreateObject("PopUpText")->AddComponent<Text>();
    // The camera state has to be sampled inside the event: once the call has returned, blur before
    // event and event before blur look the same. Without a main camera cameraAnimator is null and
    // the flag simply stays false.
    ui->onPause.AddListener([this] {
      ++pauses;
      blurAtPause = cameraAnimator && cameraAnimator->currentState() == "BlurOff";
    });
    ui->onUnpause.AddListener([this] {
      ++unpauses;
      blurAtUnpause = cameraAnimator && cameraAnimator->currentState() == "BlurOff";
    });
  }

  // Left out of the constructor because some tests need a scene without an advertising manager
  // first.
  AdsManager* AddAds() { return world.CreateObject("Ads")->AddComponent<AdsManager>(); }

  SceneObject* hud = nullptr;
  SceneObject* fader = nullptr;
  SceneObject* adLoader = nullptr;
  SceneObject* spare = nullptr;
  SceneObject* pauseMenu = nullptr;
  SceneObject* saveMenu = nullptr;
  SceneObject* tutorial = nullptr;
  UIController* ui = nullptr;
  int pauses = 0;
  int unpauses = 0;
  bool blurAtPause = false;
  bool blurAtUnpause = false;
};

struct PanelCase {
  const char* name;
  // Holds either a member function pointer or a lambda; ShowPopUp needs the lambda because it
  // takes a task number.
  std::function<void(UIController&)> open;
  std::function<void(UIController&)> close;  // none for the save screen
  const char* openState;
  const char* closeState;
  bool showsPauseMenu;
  bool pauseEventBeforeBlur;  // on open; closing the pause menu blurs first, the others last
  int interstitialsOnClose;
};

TEST_F(UIControllerTest, PanelsHideTheOtherCanvasesAndSlowTheClockUntilClosed) {
  const PanelCase cases[] = {
      {"pause", &UIController::openPauseMenu, &UIController::closePauseMenu, "OpenPauseMenu",
       "ClosePauseMenu", true, true, 0},
      {"game over", &UIController::openGameOver, &UIController::closeGameOver, "GameOverOpen",
       "GameOverClose", false, false, 0},
      {"objective", &UIController::openObjective, &UIController::closeObjective, "OpenObjective",
       "CloseObjective", false, false, 0},
      {"pop-up", [](UIController& c) { c.ShowPopUp(2); }, &UIController::DismissPopUp,
       "InGamePopUpOpen", "InGamePopUpClose", false, false, 1},
      {"save screen", &UIController::SaveGame, nullptr, "saveGameUI_open", nullptr, false, false,
       0},
  };
  AddMainCamera();
  ui->useBlur = true;
  AdsManager* ads = AddAds();
  world.Step();
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    pauses = unpauses = 0;
    // The counter runs on through the whole table, so each row compares the increase. The pop-up
    // row must add exactly 1 on closing.
    const int adsBefore = ads->requests().interstitial;
    // Opening hides the save menu, so it is switched on again for each row; otherwise the check
    // that it was hidden would pass without the controller doing anything.
    saveMenu->SetActive(true);
    cameraAnimator->Play("loadGameOpen");  // anything but the blur

    c.open(*ui);
    EXPECT_FALSE(hud->activeSelf());
    EXPECT_TRUE(fader->activeSelf());
    EXPECT_TRUE(adLoader->activeSelf());
    EXPECT_FALSE(saveMenu->activeSelf());
    EXPECT_EQ(pauseMenu->activeSelf(), c.showsPauseMenu);
    EXPECT_FLOAT_EQ(world.clock().speed(), GameClock::kPausedSpeed);
    EXPECT_TRUE(ui->isOpen);
    EXPECT_EQ(animator->currentState(), c.openState);
    EXPECT_EQ(cameraAnimator->currentState(), "BlurOff");
    EXPECT_EQ(pauses, 1);
    // For the pause menu the event comes first, so the blur must not be seen yet (false); for the
    // other rows the blur is already set (true).
    EXPECT_EQ(blurAtPause, !c.pauseEventBeforeBlur);
    // HUD, Fader and AdLoader are recorded, although the last two stay visible while the panel is
    // up. The count must not grow from row to row.
    EXPECT_EQ(ui->allUI.size(), 3u);  // the canvas that was already hidden is not among them

    // The save screen's null close makes an empty std::function, which tests false and skips the
    // closing checks.
    if (c.close) {
      // Moves the camera off the blur state left by the open, so finding BlurOff in the unpause
      // event proves that the close set it beforehand.
      cameraAnimator->Play("loadGameOpen");
      c.close(*ui);
      EXPECT_TRUE(hud->activeSelf());
      EXPECT_TRUE(fader->activeSelf());
      EXPECT_FALSE(spare->activeSelf());
      EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
      EXPECT_FALSE(ui->isOpen);
      EXPECT_EQ(animator->currentState(), c.closeState);
      EXPECT_EQ(unpauses, 1);
      EXPECT_EQ(blurAtUnpause, c.showsPauseMenu);
      EXPECT_EQ(ads->requests().interstitial - adsBefore, c.interstitialsOnClose);
    }
    // A row without a close leaves the HUD hidden and the clock slowed, so the starting state is
    // put back by hand for whatever row follows.
    hud->SetActive(true);
    pauseMenu->SetActive(false);
    world.clock().SetSpeed(1.0f);
  }
}

TEST_F(UIControllerTest, WithUfpsTheClockIsLeftAlone) {
  ui->usingUFPS = true;
  world.Step();
  ui->openPauseMenu();
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
  EXPECT_FALSE(hud->activeSelf());
  // A speed that is neither normal nor paused shows that closing does not write the clock: a reset
  // to 1 would be noticed.
  world.clock().SetSpeed(0.5f);
  ui->closePauseMenu();
  EXPECT_FLOAT_EQ(world.clock().speed(), 0.5f);
  EXPECT_TRUE(hud->activeSelf());
}

TEST_F(UIControllerTest, ThePopUpNamesTheTask) {
  world.Step();
  ui->ShowPopUp(3);
  EXPECT_EQ(ui->PopUpString->text, "You have completed task 3 successfully !!!");
}

TEST_F(UIControllerTest, ClosingBeforeAnyOpenOnlyRestoresTheClock) {
  world.Step();
  // Hidden by the test and not by a panel, so no open has recorded it and the close has nothing to
  // bring back.
  hud->SetActive(false);
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  ui->closeObjective();
  EXPECT_FALSE(hud->activeSelf());
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
  EXPECT_FALSE(ui->isOpen);
}

TEST_F(UIControllerTest, ThePauseMenuClosedAfterTheSaveScreenBringsTheDisplayBack) {
  world.Step();
  ui->openPauseMenu();
  SceneObject* saveCanvas = AddCanvas("SaveCanvas");  // shown by the save screen's state
  // The HUD is already hidden when this second open runs. A list rebuilt from just the visible
  // canvases would lose it, yet the single close below must restore both the HUD and SaveCanvas.
  ui->SaveGame();
  EXPECT_FALSE(saveCanvas->activeSelf());
  ui->closePauseMenu();
  EXPECT_TRUE(hud->activeSelf());
  EXPECT_TRUE(saveCanvas->activeSelf());
  EXPECT_FALSE(spare->activeSelf());
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
}

TEST_F(UIControllerTest, ClosingShowsTheCanvasesOfTheLastOpen) {
  world.Step();
  ui->openPauseMenu();
  fader->SetActive(false);  // hidden while the panel is up, e.g. by the fader itself
  ui->closePauseMenu();
  EXPECT_TRUE(fader->activeSelf());
  EXPECT_TRUE(hud->activeSelf());
}

TEST_F(UIControllerTest, TheTutorialShowsOnTheFirstMissionOnly) {
  // Switched off first, so the step itself has to turn it on; the stored flag then becomes 1,
  // which is what the later controller reads.
  tutorial->SetActive(false);
  world.Step();
  EXPECT_TRUE(tutorial->activeSelf());
  EXPECT_EQ(store->GetInt(UIController::kFirstTimeKey), 1);

  // The next mission's controller hides its screen and leaves it hidden.
  SceneObject* later = world.CreateObject("LaterTutorial");
  world.CreateObject("LaterUI")->AddComponent<UIController>()->tutorialScrn = later;
  world.Step();
  EXPECT_FALSE(later->activeSelf());
  EXPECT_EQ(store->GetInt(UIController::kFirstTimeKey), 1);
}

TEST_F(UIControllerTest, TheGameOverScreenAsksForTheLargeBanner) {
  AdsManager* ads = AddAds();
  world.Step();
  ui->openGameOver();
  EXPECT_EQ(ads->requests().largeBannerShown, 0);  // no banner manager in the scene
  ui->closeGameOver();

  // An advertising manager alone left the count at 0. With a banner manager present the game over
  // screen raises it to 1, and opening the objective panel leaves it there.
  world.CreateObject("Banner")->AddComponent<BannerManager>();
  world.Step();
  ui->openGameOver();
  EXPECT_EQ(ads->requests().largeBannerShown, 1);
  ui->openObjective();
  EXPECT_EQ(ads->requests().largeBannerShown, 1);
}

TEST_F(UIControllerTest, GoingToTheMainMenuHidesTheBannerAndShowsAnAdvert) {
  world.Step();
  ui->goToMainMenu();  // works without an advertising manager
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "MainMenu");

  world.scenes().LoadSceneNow("Mission");
  AdsManager* ads = AddAds();
  // A new controller is made because the fixture's belongs to the scene the first trip left. The
  // manager is new as well, so the counts of 1 come from the second trip alone.
  auto* controller = world.CreateObject("Controller")->AddComponent<UIController>();
  world.Step();
  controller->goToMainMenu();
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "MainMenu");
  EXPECT_EQ(ads->requests().bannerHidden, 1);
  EXPECT_EQ(ads->requests().interstitial, 1);
}

// The cursor is freed when force is set, ufps is not, and a panel or the save menu is up. The last
// row has both up and force set, but ufps still keeps the cursor locked.
struct CursorCase {
  const char* name;
  bool force;
  bool ufps;
  bool panelOpen;
  bool saveMenuShown;
  bool freed;
};

TEST_F(UIControllerTest, TheCursorIsFreedWhilePausedWhenAsked) {
  const CursorCase cases[] = {
      {"panel open", true, false, true, false, true},
      {"save menu up", true, false, false, true, true},
      {"nothing up", true, false, false, false, false},
      {"not asked", false, false, true, true, false},
      {"ufps", true, true, true, true, false},
  };
  auto& input = world.GetService<Input>();
  world.Step();
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui->forceCursorOnWhilePause = c.force;
    ui->usingUFPS = c.ufps;
    // Set directly, so the cursor rule is tested without the other effects of opening a panel.
    ui->isOpen = c.panelOpen;
    saveMenu->SetActive(c.saveMenuShown);
    // Locked and hidden again before each row, so a cursor freed by an earlier row cannot carry
    // over.
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
    world.Step();
    EXPECT_EQ(input.cursorVisible(), c.freed);
    EXPECT_EQ(input.cursorLocked(), !c.freed);
  }
}

TEST_F(UIControllerTest, TheLoadScreenFillsItsRowsAndSkipsEmptyOnes) {
  LogCapture log;
  auto* row = world.CreateObject("Row1")->AddComponent<LoadSlotEntry>();
  row->slot = 1;
  row->txt_saveName = world.CreateObject("Row1Name")->AddComponent<Text>();
  row->txt_saveName->text = "unset";
  // Slot 0 is an empty reference and slot 1 a real row: the error must name index 0, and filling
  // must go on past it.
  ui->loadSlots = {Ref<LoadSlotEntry>(), row};
  world.Step();
  ui->openLoadGame();
  EXPECT_EQ(animator->currentState(), "loadGameOpen");
  EXPECT_NE(row->txt_saveName->text, "unset");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "UIController.loadSlots[0]"));
  ui->closeLoadGame();
  EXPECT_EQ(animator->currentState(), "loadGameClose");
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);  // not a panel: the clock runs on
}

TEST_F(UIControllerTest, HideMenusHidesTheSaveAndPauseMenus) {
  pauseMenu->SetActive(true);
  // No frame has run yet, so hiding must work before the controller's first step.
  ui->hideMenus();
  EXPECT_FALSE(saveMenu->activeSelf());
  EXPECT_FALSE(pauseMenu->activeSelf());
  EXPECT_TRUE(ui->canOpen());
}

TEST_F(UIControllerTest, MissingDesignerDataIsReportedOnceAndSkipped) {
  LogCapture log;
  auto* bare = world.CreateObject("BareUI")->AddComponent<UIController>();
  // One empty slot, so that loadSlots[0] is among the missing references.
  bare->loadSlots.resize(1);
  world.Step();
  // The second round uses the same missing references again; a report per use would push the
  // counts below past 1.
  for (int round = 0; round < 2; ++round) {
    bare->openPauseMenu();
    bare->closePauseMenu();
    bare->ShowPopUp(1);
    bare->DismissPopUp();
    bare->SaveGame();
    bare->openLoadGame();
    bare->hideMenus();
  }
  EXPECT_FALSE(hud->activeSelf());  // the bare controller's last open hid it
  // The game over screen was never opened here, yet its close restores the canvases hidden by
  // SaveGame.
  bare->closeGameOver();
  EXPECT_TRUE(hud->activeSelf());
  for (const char* field :
       {"UIController.saveMenu", "UIController.pauseMenu", "UIController.PopUpString",
        "UIController's Animator", "UIController.tutorialScrn", "UIController.loadSlots[0]"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(log.CountContaining(field), 1u);
  }
}

}  // namespace
}  // namespace lw
