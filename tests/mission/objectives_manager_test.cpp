/*
 * Checks the mission manager from its first frame to the end of the mission: completing
 * objectives, the objective screen, saved progress, cameras, the single instance, sound, the
 * starting weapon and the objective button. Tests set preferences, call Build so that the manager
 * reads them, then call the manager directly and look at the objects it drives. Changes to the
 * manager's data or to switches read at start must come on the right side of Build. Parameterised
 * suites hold the cases that differ only in stored values or call order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission/my_game_manager.h"
#include "tests/mission/objectives_fixture.h"

namespace lw {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

using Manager = test::ObjectivesScene;

// ---------------------------------------------------------------------------------------------
// Completing objectives and winning

struct WinCase {
  const char* name;
  // As long as `openedAfter`; the test reads both lists with one index.
  std::vector<int> numbers;       // CompleteObjective calls, in order
  std::vector<bool> openedAfter;  // game-over screen open after each call
};

class Winning : public Manager, public ::testing::WithParamInterface<WinCase> {};

TEST_P(Winning, GameOverOpensOnlyWhenANumberedCallCompletesTheLastObjective) {
  Build({});
  // Starts as failed so that a win has to clear the flag; if it began false, a win that never
  // touched it would pass unnoticed.
  bar->GameFailed = true;
  for (std::size_t i = 0; i < GetParam().numbers.size(); ++i) {
    gm->CompleteObjective(GetParam().numbers[i]);
    EXPECT_EQ(screens->isOpen, GetParam().openedAfter[i]) << "after call " << i;
  }
  // The last entry tells whether the mission was won, and only a win may change the flag.
  EXPECT_EQ(bar->GameFailed, !GetParam().openedAfter.back());
}

// Three objectives each time. In ZeroThenOne, 0 clears objective 1 and the numbered call 3 closes
// the list, so the mission ends. In RepeatsDoNotCount four calls clear only two objectives.
const WinCase kWinCases[] = {
    {"InOrder", {1, 2, 3}, {false, false, true}},
    {"OutOfOrder", {3, 1, 2}, {false, false, true}},
    // 0 names the first objective but never ends the mission, even when it closes the list.
    {"ZeroClosesTheList", {2, 3, 0}, {false, false, false}},
    {"ZeroThenOne", {0, 2, 3}, {false, false, true}},
    {"RepeatsDoNotCount", {1, 1, 2, 2}, {false, false, false, false}},
};
INSTANTIATE_TEST_SUITE_P(Objectives, Winning, ::testing::ValuesIn(kWinCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Manager, ZeroCompletesTheFirstObjectiveAndAnnouncesNumberZero) {
  Build({});
  gm->CompleteObjective(0);
  EXPECT_TRUE(gm->GetStatusOfObjective(1));
  EXPECT_FALSE(gm->GetStatusOfObjective(2));
  EXPECT_EQ(gm->ClearedObjectives(), 1);
  // The message carries the number as it was passed in, although the status was set on objective
  // 1.
  EXPECT_EQ(panel->message, "Congratulation Soldier! \nYour Objective 0 is completed.");
  EXPECT_TRUE(panel->gameObject().activeSelf());
}

TEST_F(Manager, LastObjectiveStartsItsGroupAndAdvertBeforeTheMissionEnds) {
  Build({.ads = true});
  for (GameObjective& o : gm->objectives) o.spawnEnemy = o.isShowAD = true;
  // Objective 1 is left without group or advert as the control: its call must start nothing, so
  // the two requests counted below come from objectives 2 and 3.
  gm->objectives[0].spawnEnemy = gm->objectives[0].isShowAD = false;
  gm->CompleteObjective(1);
  EXPECT_FALSE(groupEntries[0]->activeSelf());
  EXPECT_EQ(ads->requests().interstitial, 0);
  gm->CompleteObjective(2);
  gm->CompleteObjective(3);
  EXPECT_TRUE(groupEntries[1]->activeSelf());
  EXPECT_TRUE(groupEntries[2]->activeSelf());
  EXPECT_EQ(ads->requests().interstitial, 2);
  EXPECT_TRUE(screens->isOpen);
  EXPECT_FALSE(bar->GameFailed);
}

TEST_F(Manager, CompletingTwiceStartsTheGroupAndTheAdvertAgain) {
  Build({.ads = true});
  gm->objectives[1].spawnEnemy = gm->objectives[1].isShowAD = true;
  gm->CompleteObjective(2);
  ASSERT_TRUE(groupEntries[1]->activeSelf());
  // Switched off by hand so that a second start can be seen. The advert count of 2 is one request
  // per call, even though the objective was already complete.
  groupEntries[1]->SetActive(false);
  gm->CompleteObjective(2);
  EXPECT_TRUE(groupEntries[1]->activeSelf());
  EXPECT_EQ(ads->requests().interstitial, 2);
  EXPECT_FALSE(groupEntries[0]->activeSelf()) << "only the objective's own group";
}

TEST_F(Manager, WrongNumbersFromSceneDataAreLoggedAndSkipped) {
  Build({.objectives = 2, .markers = 2});
  gm->objectives[1].spawnEnemy = true;
  // Leaves one group for two objectives, so position 1 is past the end of the list.
  gm->spawners.pop_back();  // objective 2 has no group
  gm->CompleteObjective(7);
  gm->CompleteObjective(-1);
  // This call takes a position counted from 0, unlike CompleteObjective: with two objectives 2 is
  // already out of range, while CompleteObjective(2) further down succeeds.
  gm->SetObjectStatus(2);
  EXPECT_EQ(gm->ClearedObjectives(), 0);
  EXPECT_FALSE(gm->GetStatusOfObjective(7));
  EXPECT_FALSE(gm->GetStatusOfObjective(0));
  EXPECT_FALSE(panel->gameObject().activeSelf()) << "nothing to announce";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "myGameManager.objectives[6]"));

  gm->CompleteObjective(2);
  EXPECT_TRUE(gm->GetStatusOfObjective(2)) << "the objective completes without its group";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "myGameManager.spawners[1]"));
}

TEST_F(Manager, RunsWithoutAdvertsStatusBarOrScreens) {
  // With a single objective the call below also wins the mission, so it goes through the ending
  // with neither status bar nor screens there.
  Build({.objectives = 1, .markers = 1});
  gm->objectives[0].isShowAD = true;
  world.DestroyImmediate(&bar->gameObject());
  world.DestroyImmediate(&screens->gameObject());
  // The screens were just destroyed, so the manager's reference is cleared as well, as in a scene
  // that never had any.
  gm->uIController = nullptr;
  gm->CompleteObjective(1);
  EXPECT_TRUE(gm->GetStatusOfObjective(1));
  EXPECT_TRUE(panel->gameObject().activeSelf());
}

// ---------------------------------------------------------------------------------------------
// The objective screen

TEST_F(Manager, RowsAreBuiltUnderTheContainerInObjectiveOrder) {
  Build({});
  ASSERT_EQ(gm->ref_Objectives.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& row = gm->ref_Objectives[i];
    EXPECT_EQ(row->transform().parent(), &rows->transform());
    EXPECT_EQ(row->transform().GetSiblingIndex(), i);
    EXPECT_EQ(row->transform().localPosition(), glm::vec3(5, 0, 0)) << "keeps the layout";
    EXPECT_EQ(RowLabel(i, 0)->text, "Objective : " + std::to_string(i + 1));
    EXPECT_EQ(RowLabel(i, 1)->text, "Task " + std::to_string(i + 1));
  }
  EXPECT_FALSE(objectiveScreen->activeSelf()) << "built, not shown";
}

// One start of the manager: what the preferences hold beforehand, and what each objective and the
// camera count must be afterwards.
struct StatusCase {
  const char* name;
  int playloadedGame;  // -1: absent
  int slot;
  // Keys read `game_objective_<number>_<slot>`, so `game_objective_2_3` is objective 2 in slot 3.
  std::vector<std::string> completeKeys;  // stored as 1
  std::vector<bool> completed;            // per objective
  int cameras;                            // camerasDestroyed after start
};

class StatusColumn : public Manager, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusColumn, ShowsSavedStateOnlyForALoadedGame) {
  const StatusCase& c = GetParam();
  if (c.playloadedGame >= 0) prefs->SetInt("playloadedGame", c.playloadedGame);
  prefs->SetInt("saveSlot", c.slot);
  // Stored for slot 3 only. New games must ignore it even with slot 3 selected, and a game loaded
  // from slot 1 must start at 0.
  prefs->SetInt("totalcamerasdestroyed3", 2);
  for (const std::string& key : c.completeKeys) prefs->SetInt(key, 1);
  Build({});
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Text* status = RowLabel(i, 2);
    EXPECT_EQ(gm->objectives[i].status, c.completed[i]);
    EXPECT_EQ(status->text, c.completed[i] ? "COMPLETED." : "INCOMPLETE.");
    EXPECT_EQ(status->color, c.completed[i] ? kBlue : kRed);
    // A marker is shown exactly while its objective is open.
    EXPECT_EQ(markers[i]->isActive, !c.completed[i]);
  }
  EXPECT_EQ(gm->camerasDestroyed, c.cameras);
}

// OtherSlotsDoNotCount has one key of slot 2 and one of slot 30; the second begins with the digit
// of slot 3 and would slip through a comparison by prefix. Its cameras are still 2, since the
// count is stored under slot 3 itself.
const StatusCase kStatusCases[] = {
    {"NewGameIgnoresTheSlot", 0, 3, {"game_objective_2_3"}, {false, false, false}, 0},
    {"AbsentFlagIsANewGame", -1, 3, {"game_objective_2_3"}, {false, false, false}, 0},
    {"LoadedGame", 1, 3, {"game_objective_2_3"}, {false, true, false}, 2},
    {"OtherSlotsDoNotCount",
     1,
     3,
     {"game_objective_2_2", "game_objective_3_30"},
     {false, false, false},
     2},
    {"LoadedSlotWithoutCameras",
     1,
     1,
     {"game_objective_1_1", "game_objective_3_1"},
     {true, false, true},
     0},
};
INSTANTIATE_TEST_SUITE_P(Objectives, StatusColumn, ::testing::ValuesIn(kStatusCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Manager, SavedStateIsReadUnderTheObjectivesOwnNumber) {
  prefs->SetInt("playloadedGame", 1);
  prefs->SetInt("saveSlot", 4);
  prefs->SetInt("game_objective_20_4", 1);
  Build({.objectives = 2, .markers = 2});
  // Scene data may number objectives freely; the key follows `index`, not the position.
  gm->objectives[0].index = 20;
  // Build has already read the state once under number 1 and found nothing, so this passes only if
  // each showing reads the preferences again with the current `index`.
  gm->OnObjectiveScreen();
  EXPECT_TRUE(gm->objectives[0].status);
  EXPECT_FALSE(gm->objectives[1].status);
}

TEST_F(Manager, ObjectivesBeyondTheMarkersRefreshWithoutMarkers) {
  prefs->SetInt("playloadedGame", 1);
  // No `saveSlot` is stored here, so the keys end in 0, the slot used when none is set.
  for (int n = 1; n <= 3; ++n) prefs->SetInt("game_objective_" + std::to_string(n) + "_0", 1);
  Build({.objectives = 3, .markers = 1});
  EXPECT_EQ(gm->ClearedObjectives(), 3);
  EXPECT_FALSE(markers[0]->isActive);
  EXPECT_EQ(RowLabel(2, 2)->text, "COMPLETED.");
  EXPECT_FALSE(log.Contains(LogLevel::Error, "objectiveMarkers"));
}

TEST_F(Manager, ObjectivesTabRefreshesAndShowsTheScreen) {
  Build({});
  gm->CompleteObjective(2);
  EXPECT_EQ(RowLabel(1, 2)->text, "INCOMPLETE.") << "the column waits for the next showing";
  // Completing changed only the objective's own status; the text and colour of the row catch up
  // when the tab shows the screen.
  ASSERT_TRUE(objectivesTab->Click());
  EXPECT_TRUE(objectiveScreen->activeSelf());
  EXPECT_EQ(RowLabel(1, 2)->text, "COMPLETED.");
  EXPECT_EQ(RowLabel(1, 2)->color, kBlue);
  EXPECT_FALSE(markers[1]->isActive);
  EXPECT_EQ(RowLabel(0, 2)->text, "INCOMPLETE.");
  EXPECT_EQ(gm->ref_Objectives.size(), 3u) << "rows are built once";
}

TEST_F(Manager, RowWithoutAStatusLabelIsLoggedOnceAndSkipped) {
  Build({.row = "templates/short_row.json"});
  ASSERT_EQ(gm->ref_Objectives.size(), 3u);
  EXPECT_EQ(RowLabel(2, 1)->text, "Task 3");
  gm->CompleteObjective(1);
  gm->OnObjectiveScreen();
  EXPECT_TRUE(objectiveScreen->activeSelf());
  // Three rows lack the label and the column is refreshed at start and again on showing, yet one
  // message covers them all.
  EXPECT_EQ(log.CountContaining("itemObjective child 2"), 1u);
}

TEST_F(Manager, MissingScreenPartsAreLoggedAndTheMissionStillRuns) {
  {
    // Build is not used, so every reference of the manager is null, as in a scene where nothing
    // was filled in. The objectives alone must be enough to count progress.
    World::LifecycleBatch batch(world);
    gm = world.CreateObject("GameManager")->AddComponent<myGameManager>();
    gm->objectives.resize(2);
    gm->objectives[0].index = 1;
    gm->objectives[1].index = 2;
  }
  world.Step();
  gm->OnObjectiveScreen();
  gm->CompleteObjective(1);
  gm->CompleteObjective(2);
  EXPECT_EQ(gm->ClearedObjectives(), 2);
  for (const char* field :
       {"btn_Objective", "itemObjective", "scrn_Objectives", "objectivePanel", "playerWeapon"}) {
    // Start, showing the screen and two completions may each meet the same missing field, but it
    // is reported a single time.
    EXPECT_EQ(log.CountContaining(std::string("myGameManager.") + field), 1u) << field;
  }
}

// ---------------------------------------------------------------------------------------------
// Cameras

TEST_F(Manager, TheLastCameraCompletesObjectiveSixOnce) {
  Build({.objectives = 6, .markers = 6, .ads = true});
  // Set after Build, which leaves the total alone. The fourth camera completes objective 6; the
  // fifth still raises the count to 5 but does not complete it again, so the advert is requested
  // once.
  gm->totalCameras = 4;
  gm->objectives[5].isShowAD = true;
  for (int i = 1; i <= 5; ++i) {
    gm->DestroyCamera();
    EXPECT_EQ(gm->camerasDestroyed, i);
    EXPECT_EQ(gm->GetStatusOfObjective(6), i >= 4) << "camera " << i;
  }
  EXPECT_EQ(ads->requests().interstitial, 1) << "a fifth camera changes nothing";
  // Each destroyed camera writes one information line with exactly this text, the fifth included.
  int gmLines = 0;
  for (const LogRecord& r : log.Records())
    gmLines += r.level == LogLevel::Info && r.message == "gm";
  EXPECT_EQ(gmLines, 5);
  EXPECT_EQ(gm->ClearedObjectives(), 1);
}

TEST_F(Manager, CamerasOfALoadedGameCountOnFromTheSavedNumber) {
  prefs->SetInt("playloadedGame", 1);
  prefs->SetInt("saveSlot", 2);
  prefs->SetInt("totalcamerasdestroyed2", 3);
  Build({.objectives = 6, .markers = 6});
  gm->totalCameras = 4;
  // Three saved cameras and this one make 4, the total.
  gm->DestroyCamera();
  EXPECT_TRUE(gm->GetStatusOfObjective(6));
}

TEST_F(Manager, CamerasInAMissionWithoutObjectiveSixAreLogged) {
  Build({.objectives = 2, .markers = 2});
  // One camera is the whole total, so the first call already tries to complete objective 6, which
  // is position 5 in a list of two.
  gm->totalCameras = 1;
  gm->DestroyCamera();
  EXPECT_EQ(gm->ClearedObjectives(), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "myGameManager.objectives[5]"));
}

// ---------------------------------------------------------------------------------------------
// Creation and the first frame

TEST_F(Manager, ASecondManagerRemovesOnlyItsComponent) {
  Build({});
  SceneObject* spare = world.CreateObject("SpareManager");
  // The returned pointer is not kept, because this component is gone after the next step while its
  // object stays.
  spare->AddComponent<myGameManager>();
  world.Step();
  EXPECT_EQ(myGameManager::Instance.get(), gm);
  EXPECT_EQ(spare->GetComponent<myGameManager>(), nullptr);
  EXPECT_FALSE(spare->IsDestroyed());
  EXPECT_EQ(world.FindByName("SpareManager"), spare);
}

TEST_F(Manager, AManagerKeptFromAnEarlierSceneGivesWayToTheNewOne) {
  Build({});
  // Carries the old manager through the scene load, so that two managers exist when the new one is
  // added.
  world.DontDestroyOnLoad(&gm->gameObject());
  world.scenes().LoadSceneNow("Next");
  myGameManager* fresh = world.CreateObject("GameManager")->AddComponent<myGameManager>();
  // Checked before any step: the new manager takes over as soon as it is added, and the step after
  // must not undo that.
  EXPECT_EQ(myGameManager::Instance.get(), fresh);
  world.Step();
  EXPECT_NE(gm->gameObject().GetComponent<myGameManager>(), nullptr) << "the old one is left be";
}

TEST_F(Manager, InstanceIsClearedWithTheManager) {
  Build({});
  ASSERT_EQ(myGameManager::Instance.get(), gm);
  world.DestroyImmediate(&gm->gameObject());
  // The instance must turn empty on destruction, so later code that tests it does not reach a dead
  // manager.
  EXPECT_FALSE(myGameManager::Instance);
}

struct VolumeCase {
  int gameSound;  // -1: absent
  float volume;
};

class MasterVolume : public Manager, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(MasterVolume, FollowsTheSoundSwitch) {
  // Starts at neither 0 nor 1, so either result proves that the manager set the volume. Only a
  // stored 1 gives full volume; 0, 2 and an absent switch all give silence.
  world.GetService<AudioSystem>().SetMasterVolume(0.5f);
  if (GetParam().gameSound >= 0) prefs->SetInt("gameSound", GetParam().gameSound);
  Build({});
  EXPECT_EQ(world.GetService<AudioSystem>().masterVolume(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Objectives, MasterVolume,
                         ::testing::Values(VolumeCase{1, 1.0f}, VolumeCase{0, 0.0f},
                                           VolumeCase{-1, 0.0f}, VolumeCase{2, 0.0f}));

TEST_F(Manager, FirstFrameShowsTheBannerWhenThereAreAdverts) {
  Build({.ads = true});
  EXPECT_EQ(ads->requests().bannerShown, 1);
}

struct GunCase {
  const char* name;
  int playloadedGame;  // -1: absent
  // Counted from 1 for a drawn weapon: the stored 2 ends as number 3. A loaded game leaves the
  // number at 0, with nothing drawn by the manager.
  int drawn;           // weapon number in hand afterwards
};

class StoredGun : public Manager, public ::testing::WithParamInterface<GunCase> {};

TEST_P(StoredGun, IsDrawnOnlyForANewGame) {
  // Stored before Build, as the draw begins in the first frame.
  prefs->SetInt("playerWeapon", 2);
  if (GetParam().playloadedGame >= 0) prefs->SetInt("playloadedGame", GetParam().playloadedGame);
  Build({.player = true});
  // The switch takes several frames; a second is enough for it to finish, which the check of
  // `isSwitching` confirms.
  Run(1.0f);
  EXPECT_EQ(weapons->currentWeaponNumber(), GetParam().drawn);
  EXPECT_FALSE(weapons->isSwitching());
}

const GunCase kGunCases[] = {
    {"NewGame", 0, 3},
    {"AbsentFlag", -1, 3},
    {"LoadedGame", 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Objectives, StoredGun, ::testing::ValuesIn(kGunCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Manager, PlayerRemovedWhileTheGunIsDrawnEndsTheSwitchQuietly) {
  prefs->SetInt("playerWeapon", 1);
  Build({.player = true});
  // Makes sure the player is removed in the middle of the switch. Had it already ended, the test
  // would pass without trying anything.
  ASSERT_TRUE(weapons->isSwitching());
  world.DestroyImmediate(playerObject);
  Run(1.0f);  // under ASan a switch that went on would read the freed weapon manager
  EXPECT_EQ(myGameManager::Instance.get(), gm);
}

// ---------------------------------------------------------------------------------------------
// The objective button

class Owner : public Component {};

TEST_F(Manager, ObjectiveButtonRunsOnlyTheActionOfTheTriggerLastEntered) {
  Build({});
  // The component does nothing; it only gives each action a distinct owner, which is how the
  // manager tells whose action is being withdrawn.
  Owner* a = world.CreateObject("A")->AddComponent<Owner>();
  Owner* b = world.CreateObject("B")->AddComponent<Owner>();
  std::vector<std::string> ran;
  // The actions write into `ran` by reference, so it must outlive every click below.
  const ObjectiveAction actionA{a, [&] { ran.push_back("A"); }};
  const ObjectiveAction actionB{b, [&] { ran.push_back("B"); }};

  gm->ObjectiveButtonAction(true, actionA);
  EXPECT_TRUE(objectiveButton->gameObject().activeSelf());
  gm->ObjectiveButtonAction(false, actionA);
  EXPECT_FALSE(objectiveButton->gameObject().activeSelf());
  // A was left before B was entered, so a click may run B alone; an A in the list would mean that
  // its action was still attached.
  gm->ObjectiveButtonAction(true, actionB);
  objectiveButton->Click();
  EXPECT_EQ(ran, std::vector<std::string>{"B"});

  // Leaving A while already inside B hides the button but leaves B's action attached.
  ran.clear();
  gm->ObjectiveButtonAction(true, actionA);
  gm->ObjectiveButtonAction(true, actionB);
  gm->ObjectiveButtonAction(false, actionA);
  EXPECT_FALSE(objectiveButton->gameObject().activeSelf());
  // The event is raised directly because the button is hidden here, and the point is which action
  // is still attached to it.
  objectiveButton->onClick.Invoke();
  EXPECT_EQ(ran, std::vector<std::string>{"B"});

  ran.clear();
  // B is the owner of the attached action, so this time leaving removes it and raising the event
  // runs nothing.
  gm->ObjectiveButtonAction(false, actionB);
  objectiveButton->onClick.Invoke();
  EXPECT_TRUE(ran.empty());
  // Entering and leaving swap the action behind one lasting listener. If each entry added its own,
  // a click would run old actions as well.
  EXPECT_EQ(objectiveButton->onClick.listenerCount(), 1u) << "one listener, however many turns";
}

}  // namespace
}  // namespace lw
