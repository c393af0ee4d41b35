/*
 * Exercises the mission manager from creation to destruction by calling its handlers, clicking
 * scene buttons or changing the player's health, and then reading the flags, screens and clock
 * that result. Build also runs the first frame, so its effects can be checked straight away, while
 * the move into the helicopter needs a further second of running clock. Pausing works by setting
 * the world clock's speed to 0, which also holds that start back. Several tests undo a result by
 * hand and repeat the trigger, to tell a one-time effect from a repeated one.
 */
#include "tests/heli_mission/heli_fixture.h"

// Set-up, the timed start from the helicopter, the objective screen, pause and game over.
namespace lw::test {
namespace {

constexpr std::string_view kGameOverText =
    "Don't lose hope Agent! Try achieving to complete mission objective again!";

using Start = HeliScene;

TEST_F(Start, CreationFindsThePlayerTheControlsAndTheSaveScreenParts) {
  Build();
  EXPECT_EQ(gm->player.get(), playerObject);  // the first mainFPS entry with the player
  EXPECT_EQ(gm->fpsComponent.get(), health);
  EXPECT_EQ(gm->playerControls.get(), fps[8]);
  EXPECT_EQ(gm->sldr_SaveGame.get(), saveSlider);
  EXPECT_EQ(gm->txt_DescriptionSaveGameScreen.get(), saveText);
  EXPECT_EQ(gm->btn_OKSaveGameScreen.get(), okButton);
  // The first frame hides the save screen, swaps the lap for the interior, takes the helmets off.
  EXPECT_EQ(saveScreen->alpha, 0.0f);
  EXPECT_FALSE(saveScreen->blocksRaycasts);
  EXPECT_FALSE(innerLap->activeSelf());
  EXPECT_TRUE(interior->activeSelf());
  EXPECT_TRUE(crossHair->activeSelf());
  for (SceneObject* helmet : helmets) EXPECT_FALSE(helmet->activeSelf());
}

TEST_F(Start, OneSecondInThePlayerIsInTheHelicopterAndTheFirstObjectiveIsDone) {
  Build();
  // Stops short of the one second mark; the 0.2 s further down brings the total to 1.1 s, so the
  // two groups of checks stand on either side of the switch.
  Run(0.9f);
  EXPECT_TRUE(AllFpsActive(true));
  EXPECT_FALSE(heli->activeSelf());
  EXPECT_FALSE(map->activeSelf());
  EXPECT_FALSE(gm->objectives[0].status);
  EXPECT_FALSE(listener->enabled());
  Run(0.2f);
  EXPECT_TRUE(AllFpsActive(false));
  EXPECT_TRUE(heli->activeSelf());
  EXPECT_TRUE(map->activeSelf());
  EXPECT_TRUE(gm->objectives[0].status);
  EXPECT_FALSE(gm->objectives[1].status);
  EXPECT_TRUE(listener->enabled());
  // Entering the helicopter switches the fps objects off but must not leave the player
  // invulnerable.
  EXPECT_FALSE(health->invulnerable);
  // The objective screen was built before: it shows what it showed then.
  EXPECT_EQ(RowLabel(0, 2)->text, "INCOMPLETE.");
}

TEST_F(Start, APausedClockHoldsTheStartAndItsDelayedCalls) {
  Build();
  gm->OnPause();
  EXPECT_EQ(world.clock().speed(), 0.0f);
  EXPECT_TRUE(pauseScreen->activeSelf());
  EXPECT_FALSE(crossHair->activeSelf());
  // Five seconds is well past the one second start, so a call that ignored the clock's speed would
  // show up in the checks below.
  Run(5.0f);
  EXPECT_FALSE(heli->activeSelf());
  EXPECT_FALSE(gm->objectives[0].status);
  EXPECT_FALSE(map->activeSelf());
  gm->OnResume();
  EXPECT_EQ(world.clock().speed(), 1.0f);
  EXPECT_FALSE(pauseScreen->activeSelf());
  EXPECT_TRUE(crossHair->activeSelf());
  Run(1.1f);
  EXPECT_TRUE(heli->activeSelf());
  EXPECT_TRUE(gm->objectives[0].status);
}

TEST_F(Start, ObjectiveRowsShowTheRecordsAndRefreshOnlyWhenOpened) {
  Build();
  ASSERT_EQ(gm->ref_Objectives.size(), 3u);
  EXPECT_EQ(gm->ref_Objectives[1]->transform().parent(), &rows->transform());
  EXPECT_EQ(RowLabel(1, 0)->text, "Objective : 20");
  EXPECT_EQ(RowLabel(1, 1)->text, "Task 2");
  EXPECT_EQ(RowLabel(1, 2)->text, "INCOMPLETE.");
  EXPECT_EQ(RowLabel(1, 2)->color, (Color{1, 0, 0, 1}));

  // Objective numbers count from one while the list and the rows count from zero: number 2 is
  // objectives[1] and row 1.
  gm->CompleteObjective(2);
  EXPECT_TRUE(gm->GetStatusOfObjective(2));
  // The record has changed but the label has not, because rows are rewritten when the screen opens
  // and not when an objective completes.
  EXPECT_EQ(RowLabel(1, 2)->text, "INCOMPLETE.");
  map->SetActive(true);
  ASSERT_TRUE(buttons[0]->Click());  // btn_Objectve
  EXPECT_EQ(RowLabel(1, 2)->text, "COMPLETED.");
  EXPECT_EQ(RowLabel(1, 2)->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(RowLabel(0, 2)->text, "INCOMPLETE.");
  EXPECT_TRUE(objectiveScreen->activeSelf());
  EXPECT_FALSE(map->activeSelf());
  gm->OnBackObjective();
  EXPECT_FALSE(objectiveScreen->activeSelf());
  // Opening the objective screen switched the map off, and going back does not switch it on again.
  EXPECT_FALSE(map->activeSelf());
}

TEST_F(Start, NumbersZeroAndOneBothCompleteTheFirstObjectiveAndStartItsGroupEachTime) {
  Build({3, true});
  gm->CompleteObjective(1);
  Run(0.1f);
  EXPECT_TRUE(gm->objectives[0].status);
  EXPECT_TRUE(groupEnemies[0]->activeSelf());
  // Switched off by hand so that the second completion has something to show: the group starts
  // again although its objective is already done.
  groupEnemies[0]->SetActive(false);
  gm->CompleteObjective(0);
  Run(0.1f);
  EXPECT_TRUE(groupEnemies[0]->activeSelf());
  // The last objective done does not end the mission.
  gm->CompleteObjective(2);
  gm->CompleteObjective(3);
  EXPECT_FALSE(gameOverScreen->activeSelf());
  EXPECT_FALSE(gm->GetStatusOfObjective(4));
  // A number past the list is a designer error, not a crash.
  gm->CompleteObjective(9);
  // Number 9 becomes index 8, and the message names the index.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "KestrinGameManager.objectives[8]"));
}

TEST_F(Start, TheLookoutCounterCompletesTheSecondObjectiveOnceAtTheTotal) {
  Build();
  gm->OnLookOutEnemyKilled();
  gm->OnLookOutEnemyKilled();
  EXPECT_FALSE(gm->objectives[1].status);
  gm->OnLookOutEnemyKilled();
  EXPECT_EQ(gm->counterKilledLookOutEnemies, 3);
  EXPECT_TRUE(gm->objectives[1].status);
  // Cleared by hand to expose a repeat. The objective completes when the count reaches 3, so a
  // count of 4 must leave the flag false.
  gm->objectives[1].status = false;
  gm->OnLookOutEnemyKilled();  // the fourth does nothing more
  EXPECT_FALSE(gm->objectives[1].status);
}

TEST_F(Start, HealthAtZeroEndsTheGameOnceAndTheBarFollowsTheHitPoints) {
  Build();
  health->hitPoints = 40.0f;
  Run(kFrame);
  // 40 hit points fill 0.4 of the bar, so a full bar stands for 100.
  EXPECT_NEAR(healthBar->fillAmount(), 0.4f, 1e-5);
  EXPECT_FALSE(gm->isGameOver);

  // Without this wait the listener would still be off from the start, and the check that game over
  // switches it off would prove nothing.
  Run(1.5f);  // the listener is on once the start has run
  health->hitPoints = 0.0f;
  Run(kFrame);
  EXPECT_TRUE(gm->isGameOver);
  EXPECT_TRUE(gameOverScreen->activeSelf());
  EXPECT_EQ(gameOverText->text, kGameOverText);
  EXPECT_FALSE(listener->enabled());
  EXPECT_FALSE(crossHair->activeSelf());
  EXPECT_TRUE(fps[8]->activeSelf());  // the player's controls
  EXPECT_FALSE(thirdUi->activeSelf());
  EXPECT_EQ(healthBar->fillAmount(), 0.0f);

  // Hit points rising again undo nothing, and the check never runs a second time.
  gameOverScreen->SetActive(false);
  health->hitPoints = 50.0f;
  Run(kFrame);
  health->hitPoints = -5.0f;
  Run(kFrame);
  EXPECT_TRUE(gm->isGameOver);
  EXPECT_FALSE(gameOverScreen->activeSelf());
}

TEST_F(Start, ReplayAndMainMenuRestoreTheClockAndLoadNothing) {
  Build();
  for (int button : {3, 4}) {  // btn_Replay, btn_MainMenu
    SCOPED_TRACE(button);
    // Pausing on each pass puts the clock at 0 again, so each button has to restore it by itself.
    gm->OnPause();
    ASSERT_TRUE(buttons[static_cast<std::size_t>(button)]->Click());
    EXPECT_EQ(world.clock().speed(), 1.0f);
    EXPECT_FALSE(pauseScreen->activeSelf());
    // A frame passes so that a requested scene load could take effect before the scene and the
    // manager are compared.
    Run(kFrame);
    EXPECT_EQ(world.scenes().activeSceneName(), "Heli");
    EXPECT_EQ(world.FindFirst<KestrinGameManager>(), gm);
  }
}

TEST_F(Start, TheManagersButtonListenersGoWithIt) {
  Build();
  const std::size_t before = buttons[1]->onClick.listenerCount();
  ASSERT_GT(before, 0u);
  world.DestroyImmediate(gm);
  // Exactly one listener may go: a larger drop would mean that listeners of others were removed
  // too.
  EXPECT_EQ(buttons[1]->onClick.listenerCount(), before - 1);
  EXPECT_TRUE(buttons[1]->Click());  // nothing left to reach a destroyed manager
  // Pausing would set the speed to 0, so 1 shows that the click paused nothing.
  EXPECT_EQ(world.clock().speed(), 1.0f);
}

TEST_F(Start, NotRecordedAsTheSingleInstanceNorKeptAcrossLoads) {
  Build();
  EXPECT_FALSE(KestrinGameManager::HasInstance());
  // An object kept across loads would have left the active scene.
  EXPECT_EQ(gm->gameObject().scene(), world.scenes().activeScene());
}

}  // namespace
}  // namespace lw::test
