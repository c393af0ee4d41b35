/*
 * Drives a mission countdown inside the shared objectives scene and checks its text, when it runs,
 * and how it ends. Tests add a clock on a hidden object, switch it on, then step frames; the count
 * falls only while that object is shown and no pause menu is open. Expiry reaches the status bar
 * and the screens as a failed mission, while completing all objectives freezes the count. Time
 * left travels through a preference keyed by save slot, which a clock reads back when it is first
 * shown.
 */
#include <string>

#include <gtest/gtest.h>

#include "mission/mission_clock.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/prefs/preference_store.h"
#include "tests/mission/objectives_fixture.h"

namespace lw {
namespace {

struct FormatCase {
  float seconds;
  const char* shown;
};

TEST(MissionClockFormat, ShowsMinutesAndSecondsRoundedUp) {
  // Part seconds round up before the split: 59.2 becomes 60 and so 01:00, 754.5 becomes 755, or 12
  // minutes 35. Minutes never roll into hours, and negative time reads as zero.
  const FormatCase cases[] = {
      {0.0f, "00:00"},   {0.01f, "00:01"},   {59.2f, "01:00"}, {61.0f, "01:01"},
      {754.5f, "12:35"}, {3600.0f, "60:00"}, {-3.0f, "00:00"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(MissionClock::Format(c.seconds), c.shown) << c.seconds;
}

// The objectives scene with a clock on an object of its own, placed switched off as the
// heads-up display is until the intro's map closes.
class MissionClockTest : public test::ObjectivesScene {
 protected:
  void AddClock(float seconds) {
    Build({});
    bar->uIController = screens;
    World::LifecycleBatch batch(world);
    clockObject = world.CreateObject("Clock");
    // Switched off before the clock is added, so `seconds` and `label` are in place by the time a
    // test shows it.
    clockObject->SetActive(false);
    label = clockObject->AddComponent<Text>();
    clock = clockObject->AddComponent<MissionClock>();
    clock->seconds = seconds;
    clock->label = label;
  }

  // A second clock, as the mission scene has when a saved game is loaded into it.
  MissionClock* AnotherClock(float seconds) {
    World::LifecycleBatch batch(world);
    SceneObject* o = world.CreateObject("LoadedClock");
    o->SetActive(false);
    auto* c = o->AddComponent<MissionClock>();
    c->seconds = seconds;
    return c;
  }

  SceneObject* clockObject = nullptr;
  Text* label = nullptr;
  MissionClock* clock = nullptr;
};

TEST_F(MissionClockTest, RunsOutOnlyWhileShownAndFailsTheMissionAsADeathDoes) {
  AddClock(2.0f);
  Run(3.0f);  // still in the intro
  EXPECT_FALSE(clock->expired);
  EXPECT_FALSE(screens->isOpen);

  clockObject->SetActive(true);
  Run(0.5f);
  EXPECT_EQ(label->text, "00:02");
  EXPECT_NEAR(clock->remaining, 1.5f, 0.05f);
  EXPECT_FALSE(bar->GameFailed);

  // With the 0.5 seconds already run this makes 2.1, just past the limit of 2.
  Run(1.6f);
  EXPECT_TRUE(clock->expired);
  EXPECT_FALSE(clock->running);
  EXPECT_EQ(label->text, "00:00");
  EXPECT_TRUE(bar->GameFailed);
  EXPECT_TRUE(screens->isOpen);
}

TEST_F(MissionClockTest, StandsStillUnderThePauseMenu) {
  AddClock(1.0f);
  clockObject->SetActive(true);
  screens->openPauseMenu();
  Run(3.0f);
  EXPECT_NEAR(clock->remaining, 1.0f, 0.01f);
  screens->closePauseMenu();
  Run(1.2f);
  EXPECT_TRUE(clock->expired);
}

TEST_F(MissionClockTest, AWonMissionStopsTheCount) {
  AddClock(1.0f);
  clockObject->SetActive(true);
  Run(0.5f);
  // The default scene has three objectives, so the third call wins.
  for (int n = 1; n <= 3; ++n) gm->CompleteObjective(n);
  EXPECT_FALSE(bar->GameFailed);
  Run(2.0f);
  EXPECT_FALSE(clock->expired);
  EXPECT_FALSE(bar->GameFailed);
  EXPECT_NEAR(clock->remaining, 0.5f, 0.05f);
}

TEST_F(MissionClockTest, ASaveKeepsTheTimeLeftAndAGameLoadedFromItGoesOn) {
  AddClock(100.0f);
  clockObject->SetActive(true);
  Run(1.0f);
  world.GetService<MenuGameLink>().onSaveMissionCounters.Invoke(2);
  EXPECT_NEAR(prefs->GetFloat(MissionClock::SlotKey(2)), 99.0f, 0.05f);

  prefs->SetInt("playloadedGame", 1);
  prefs->SetInt("saveSlot", 2);
  MissionClock* loaded = AnotherClock(100.0f);
  loaded->gameObject().SetActive(true);
  // No frame runs between showing the clock and this check, so the saved time must be taken up on
  // activation.
  EXPECT_NEAR(loaded->remaining, 99.0f, 0.05f);

  // A slot never gives more time than the mission has; one without a record gives it all.
  prefs->SetFloat(MissionClock::SlotKey(3), 500.0f);
  prefs->SetInt("saveSlot", 3);
  MissionClock* longer = AnotherClock(100.0f);
  longer->gameObject().SetActive(true);
  EXPECT_FLOAT_EQ(longer->remaining, 100.0f);
  prefs->SetInt("saveSlot", 4);
  MissionClock* fresh = AnotherClock(60.0f);
  fresh->gameObject().SetActive(true);
  EXPECT_FLOAT_EQ(fresh->remaining, 60.0f);
}

TEST_F(MissionClockTest, NegativeSecondsAreLoggedAndStartAtZero) {
  AddClock(-5.0f);
  clockObject->SetActive(true);
  // Six frames are enough: starting from zero, the clock runs out at once.
  Run(0.1f);
  EXPECT_TRUE(log.Contains("MissionClock.seconds must be 0 or more"));
  EXPECT_TRUE(clock->expired);
  EXPECT_TRUE(bar->GameFailed);
}

}  // namespace
}  // namespace lw
