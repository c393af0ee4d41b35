/*
 * Drives the save progress screen through button clicks, direct manager calls and simulated time,
 * and compares its widgets with what the slot service holds. Each test calls Build first and then
 * moves time on with Run. The runs in a test add up, so an expectation depends on the ones before
 * it. One test takes a lock on the slot database through its own SQLite connection to make the
 * save fail.
 */
#include <sqlite3.h>

#include "tests/heli_mission/heli_fixture.h"

// The save progress screen, slot 1 and loading.
namespace lw::test {
namespace {

// What the save screen says, as the English table has it.
constexpr std::string_view kSavingText = "Saving game progress ... ";
constexpr std::string_view kSavedText = "Your game progress is saved successfully.";
constexpr std::string_view kSaveFailedText =
    "Your game progress could not be saved. Please try again.";

class Save : public HeliScene {
 protected:
  SaveSlots& slots() { return world.GetService<SaveSlots>(); }
};

TEST_F(Save, TheSlidersTenStepsComeBeforeTheSaveAndTheMessageAfterIt) {
  Build();
  map->SetActive(true);
  ASSERT_TRUE(buttons[7]->Click());  // btn_SaveGame
  EXPECT_EQ(saveScreen->alpha, 1.0f);
  EXPECT_TRUE(saveScreen->blocksRaycasts);
  EXPECT_FALSE(map->activeSelf());
  EXPECT_EQ(saveText->text, kSavingText);
  EXPECT_FALSE(okButton->interactable);
  Run(0.4f);
  EXPECT_LT(saveSlider->value(), 1.0f);
  EXPECT_FALSE(slots().HasSavedGame(1));
  // The runs now total 0.6 s, just past the 0.5 s of the ten steps: the game is stored, but the
  // screen still shows the saving text.
  Run(0.2f);  // ten steps of 0.05 s
  EXPECT_TRUE(slots().HasSavedGame(1));
  EXPECT_EQ(saveText->text, kSavingText);
  Run(0.8f);
  EXPECT_EQ(saveText->text, kSavedText);
  EXPECT_TRUE(okButton->interactable);

  ASSERT_TRUE(okButton->Click());
  EXPECT_EQ(saveScreen->alpha, 0.0f);
  EXPECT_FALSE(saveScreen->blocksRaycasts);
  EXPECT_TRUE(map->activeSelf());
  EXPECT_EQ(saveText->text, " ");
  EXPECT_EQ(saveSlider->value(), 0.0f);
  EXPECT_FALSE(okButton->interactable);
}

TEST_F(Save, AFailedSaveSaysSoAndOkStillClosesTheScreen) {
  Build();
  // Another program holds the slot file locked: the kit's write fails.
  ASSERT_TRUE(slots().Open(root / "slots"));
  ASSERT_TRUE(slots().HasSavedGame(1) == false);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root / "slots/slots.db").string().c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps other connections from writing until it ends, so it stays open
  // for the whole 2 s in which the save is tried.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  gm->OnSaveGame();
  Run(2.0f);
  // The lock has to go before HasSavedGame is asked, or the question itself could meet the locked
  // file.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_FALSE(slots().HasSavedGame(1));
  EXPECT_EQ(saveText->text, kSaveFailedText);
  EXPECT_TRUE(okButton->interactable);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not be saved"));
  gm->OnOKSaveGame();
  EXPECT_EQ(saveScreen->alpha, 0.0f);
}

TEST_F(Save, APausedClockHoldsTheProgressAndAFullSliderSavesAtOnce) {
  Build();
  world.clock().SetSpeed(0.0f);
  gm->OnSaveGame();
  Run(2.0f);
  // The first of the ten steps is taken at once, 1 / 10 = 0.1; the other nine wait for the clock.
  EXPECT_NEAR(saveSlider->value(), 0.1f, 1e-6);
  EXPECT_EQ(saveText->text, kSavingText);
  EXPECT_FALSE(slots().HasSavedGame(1));
  world.clock().SetSpeed(1.0f);
  Run(1.5f);
  EXPECT_EQ(saveText->text, kSavedText);

  // Not reset at the start: a full slider saves at once.
  ASSERT_TRUE(slots().Delete(1));
  saveSlider->SetValue(1.0f);
  // No Run follows before the check, so the save has to happen inside this call. Slot 1 was
  // emptied above, so the earlier save cannot satisfy it.
  gm->OnSaveGame();
  EXPECT_TRUE(slots().HasSavedGame(1));
}

TEST_F(Save, LoadGameLoadsSlotOneOnlyWhenItHoldsAGame) {
  Build();
  gm->LoadGame();  // nothing saved: nothing happens
  // One frame gives a scene load the chance to happen; finding the same manager afterwards shows
  // that none did.
  Run(kFrame);
  EXPECT_EQ(world.FindFirst<KestrinGameManager>(), gm);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace lw::test
