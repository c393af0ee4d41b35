/*
 * Runs StatusBar in a live world with a player, a UI controller and a full set of widgets. MakeBar
 * builds the HUD inactive, fills in the bar's fields and then activates it; a test next changes
 * the player, sends events or advances time, and reads the widgets. The player, the controller and
 * the preference store outlive a HUD, so tests that loop over a table destroy the HUD after each
 * row and reset what they share. Delays are checked from both sides, just before and just after
 * they run out, with Run turning seconds into frames of 1/60 s.
 */
#include "mission_ui/status_bar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ads/ads_manager.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/kits/fps/fps_game_link.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw {
namespace {

// Pairs a non-null dummy handle with a path, so the reference counts as filled in without an image
// being loaded. Tests look only at the path.
PictureRef FakePicture(const std::string& path) {
  return PictureRef{std::make_shared<int>(0), path};
}

class StatusBarTest : public test::MissionUiScene {
 protected:
  StatusBarTest() {
    player = world.CreateObject("Player");
    player->SetTag("Player");
    health = player->AddComponent<PlayerHealth>();
    movement = player->AddComponent<PlayerMovement>();
    movement->SetEnabled(false);  // stamina stays where a test puts it
    weapons = player->AddComponent<WeaponManager>();
    controller = AddController();
    // Game-over screens are counted through onPause, which the tests expect to fire once each time
    // the screen opens.
    controller->onPause.AddListener([this] { ++gameOverOpens; });
  }

  // Hangs the new object under the current hud, so hud has to be set first. The widget is then
  // destroyed together with that HUD.
  template <class T>
  T* Widget(const std::string& name) {
    return world.CreateObject(name, &hud->transform())->AddComponent<T>();
  }

  // A status bar with every designer field filled in.
  // Filled in before it wakes, as a scene fills it in.
  StatusBar* MakeBar() {
    hud = world.CreateObject("HUD");
    // Adding the component to an active object would wake the bar while its fields are still
    // empty.
    hud->SetActive(false);
    bar = hud->AddComponent<StatusBar>();
    bar->Player = health;
    // The chained assignments give the fixture a raw pointer to the same widget that the bar
    // receives.
    bar->energy_bar = energy = Widget<Image>("Energy");
    bar->remainingGame_bar = gameBar = Widget<Image>("Game");
    bar->hp_bar = hp = Widget<Image>("Health");
    bar->killedEnemy_bar = killedBar = Widget<Image>("Kills");
    bar->totalBullet_txt = magazine = Widget<Text>("Magazine");
    bar->remainingBullet_txt = left = Widget<Text>("Left");
    bar->remainingGrenades_txt = grenades = Widget<Text>("Grenades");
    bar->killedEnemy_txt = killedLabel = Widget<Text>("Killed");
    bar->totalEnemy_txt = totalLabel = Widget<Text>("Total");
    bar->GunImage = Widget<Image>("Gun");
    bar->Bullets = spare = Widget<Text>("Spare");
    bar->uIController = controller;
    bar->pickUpButton = pickUp = world.CreateObject("PickUp", &hud->transform());
    pickUp->SetActive(false);
    bar->spr_AutoShootOn = FakePicture("auto_on.png");
    bar->spr_AutoShootOff = FakePicture("auto_off.png");
    autoShoot = Widget<Button>("AutoShoot");
    // The bar is given only the button; the picture it swaps is the Image on the same object.
    autoShootFace = autoShoot->gameObject().AddComponent<Image>();
    bar->btn_autoShoot = autoShoot;
    bar->btn_Fire = fire = world.CreateObject("Fire", &hud->transform());
    // The bar wakes here, so preferences it should pick up at that moment must be stored before
    // MakeBar is called.
    hud->SetActive(true);
    return bar;
  }

  SceneObject* player = nullptr;
  PlayerHealth* health = nullptr;
  PlayerMovement* movement = nullptr;
  WeaponManager* weapons = nullptr;
  UIController* controller = nullptr;
  int gameOverOpens = 0;

  // From here on the pointers belong to the HUD of the latest MakeBar. They dangle once it is
  // destroyed, and a second MakeBar overwrites them without destroying the earlier HUD.
  SceneObject* hud = nullptr;
  StatusBar* bar = nullptr;
  Image* energy = nullptr;
  Image* gameBar = nullptr;
  Image* hp = nullptr;
  Image* killedBar = nullptr;
  Text* magazine = nullptr;
  Text* left = nullptr;
  Text* grenades = nullptr;
  Text* killedLabel = nullptr;
  Text* totalLabel = nullptr;
  Text* spare = nullptr;
  SceneObject* pickUp = nullptr;
  Button* autoShoot = nullptr;
  Image* autoShootFace = nullptr;
  SceneObject* fire = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Counting and progress

struct ProgressCase {
  const char* name;
  int totalEnemy;
  int totalTask;
  int kills;
  int tasks;
  // Each fraction is done divided by total, capped at 1, and a total of zero counts as full.
  // gamePercent is the mean of the two: 11 of 33 kills and 2 of 5 tasks give (1/3 + 2/5) / 2 =
  // 11/30.
  float enemyPercent;
  float taskPercent;
  float gamePercent;
};

TEST_F(StatusBarTest, EventsCountAndTurnIntoProgress) {
  const ProgressCase cases[] = {
      {"defaults", 33, 5, 11, 2, 1.0f / 3.0f, 0.4f, 11.0f / 30.0f},
      {"nothing yet", 33, 5, 0, 0, 0.0f, 0.0f, 0.0f},
      {"kills only", 10, 4, 3, 0, 0.3f, 0.0f, 0.15f},
      {"no enemies in the mission", 0, 5, 2, 1, 1.0f, 0.2f, 0.6f},
      {"no tasks in the mission", 33, 0, 0, 2, 0.0f, 1.0f, 0.5f},
      {"more kills than enemies", 4, 5, 6, 0, 1.0f, 0.0f, 0.5f},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    StatusBar* b = MakeBar();
    // The totals change after the bar has woken and no frame runs in this loop, so the events
    // themselves have to recompute the fractions and fill the bars.
    b->totalEnemy = c.totalEnemy;
    b->totalTask = c.totalTask;
    b->GameEvent(EventNamee::EnemySpawned);  // counts nothing
    for (int i = 0; i < c.kills; ++i) b->GameEvent(EventNamee::EnemyKilled);
    for (int i = 0; i < c.tasks; ++i) b->GameEvent(EventNamee::TaskCompleted);
    EXPECT_EQ(b->killedEnemy, c.kills);
    EXPECT_EQ(b->taskCompleted, c.tasks);
    EXPECT_NEAR(b->enemyPercent, c.enemyPercent, 1e-6f);
    EXPECT_NEAR(b->taskPercent, c.taskPercent, 1e-6f);
    EXPECT_NEAR(b->gamePercent, c.gamePercent, 1e-6f);
    EXPECT_NEAR(killedBar->fillAmount(), c.enemyPercent, 1e-6f);
    EXPECT_NEAR(gameBar->fillAmount(), c.gamePercent, 1e-6f);
    // Without this the old HUD would live on in the world beside the next row's.
    world.DestroyImmediate(hud);
  }
}

TEST_F(StatusBarTest, ReachingTheTaskTotalOpensTheGameOverScreenTwoSecondsLater) {
  StatusBar* b = MakeBar();
  Run(1.1f);  // the first progress update has run
  // Set by hand to show that reaching the task total clears it.
  b->GameFailed = true;
  for (int i = 0; i < 5; ++i) b->GameEvent(EventNamee::TaskCompleted);
  EXPECT_FALSE(b->GameFailed);
  // 1.8 s falls short of the two-second delay; the further 0.3 s brings it to 2.1 s.
  Run(1.8f);
  EXPECT_EQ(gameOverOpens, 0);
  Run(0.3f);
  EXPECT_EQ(gameOverOpens, 1);
  EXPECT_EQ(animator->currentState(), "GameOverOpen");

  // Still at the total: a kill schedules the screen again.
  controller->closeGameOver();
  b->GameEvent(EventNamee::EnemyKilled);
  Run(2.1f);
  EXPECT_EQ(gameOverOpens, 2);

  // Past the total: nothing more.
  controller->closeGameOver();
  // The sixth task of five. The screen is scheduled when the count equals the total, not when it
  // exceeds it, and three seconds would be long enough for a two-second delay to show.
  b->GameEvent(EventNamee::TaskCompleted);
  Run(3.0f);
  EXPECT_EQ(gameOverOpens, 2);
}

// Zero completed tasks already equal a total of zero, so the mission ends without any event. The
// checks fall at 174 and 186 frames, on either side of the 180 that make three seconds.
TEST_F(StatusBarTest, AMissionWithoutTasksEndsThreeSecondsAfterStart) {
  // totalTask is changed after the bar wakes but before its first frame, so the test holds only if
  // the total is read later than waking.
  MakeBar()->totalTask = 0;
  Run(2.9f);
  EXPECT_EQ(gameOverOpens, 0);
  Run(0.2f);
  EXPECT_EQ(gameOverOpens, 1);
  EXPECT_FALSE(bar->GameFailed);
}

TEST_F(StatusBarTest, ACompletedTaskPopsUpThreeSecondsLater) {
  // AddController leaves this label unset, and the message text needs somewhere to go.
  controller->PopUpString = world.CreateObject("PopUpText")->AddComponent<Text>();
  StatusBar* b = MakeBar();
  world.Step();
  // The count and the fraction (1 of 5) change at once; only the message waits. Its number is the
  // count of completed tasks.
  b->taskcompelete();
  EXPECT_EQ(b->taskCompleted, 1);
  EXPECT_NEAR(b->taskPercent, 0.2f, 1e-6f);
  Run(2.9f);
  EXPECT_EQ(controller->PopUpString->text, "");
  Run(0.2f);
  EXPECT_EQ(controller->PopUpString->text, "You have completed task 1 successfully !!!");
  EXPECT_EQ(animator->currentState(), "InGamePopUpOpen");
}

struct RestoreCase {
  const char* name;
  int playLoadedGame;
  int expectedKills;
};

TEST_F(StatusBarTest, TheKillCountComesFromTheSlotOnlyWhenASavedGameIsLoaded) {
  const RestoreCase cases[] = {{"loaded game", 1, 7}, {"new game", 0, 0}};
  // The key is the name followed by the slot number. Slot 0 holds 99 as a decoy, so a bar that
  // ignored saveSlot would show 99 and not 7.
  store->SetInt("saveSlot", 2);
  store->SetInt("totalenemieskilled2", 7);
  store->SetInt("totalenemieskilled0", 99);
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    store->SetInt("playloadedGame", c.playLoadedGame);
    // Checked without a step, so the count has to be restored as the bar wakes. The new-game row
    // must give 0 although slot 2 still holds 7.
    EXPECT_EQ(MakeBar()->killedEnemy, c.expectedKills);
    world.DestroyImmediate(hud);
  }
}

// ---------------------------------------------------------------------------------------------
// The heads-up refresh

TEST_F(StatusBarTest, TheDisplayMirrorsThePlayer) {
  StatusBar* b = MakeBar();
  // The selection is a routine, yet the next line uses currentWeapon() straight away, so it must
  // have set the weapon before its first wait.
  weapons->StartRoutine(weapons->SelectWeapon(2, true, true));
  weapons->currentWeapon()->bulletsLeft = 17;
  weapons->currentWeapon()->spareAmmo = 45;
  weapons->grenades = 2;
  movement->stamina = 0.25f;
  // Written directly, without an event, to show that the label follows the field on each refresh.
  b->killedEnemy = 4;
  world.Step();
  EXPECT_EQ(left->text, "17");
  // The test never sets 30; it comes from the weapon, so this label shows the magazine's size
  // while "Left" shows the 17 rounds remaining.
  EXPECT_EQ(magazine->text, "30");
  EXPECT_EQ(spare->text, "45");
  EXPECT_EQ(grenades->text, "2");
  EXPECT_EQ(totalLabel->text, "33");
  EXPECT_EQ(killedLabel->text, "4");
  EXPECT_FLOAT_EQ(energy->fillAmount(), 0.25f);
}

struct HealthCase {
  const char* name;
  float hitPoints;
  float maxHitPoints;
  // hitPoints divided by maxHitPoints, held between 0 and 1: 40 / 80 gives 0.5 and 130 / 100 gives
  // 1. With a maximum of zero there is no ratio, so the bar is full for a living player and empty
  // for a dead one.
  float fill;
  bool failed;
};

// Failure depends on hitPoints being zero or less, whatever the maximum.
TEST_F(StatusBarTest, HealthFillsTheBarAndEndsTheMissionWhenEmpty) {
  const HealthCase cases[] = {
      {"half", 40, 80, 0.5f, false},
      {"over the maximum", 130, 100, 1.0f, false},
      {"empty", 0, 100, 0.0f, true},
      {"below zero", -5, 100, 0.0f, true},
      {"no maximum, alive", 10, 0, 1.0f, false},
      {"no maximum, dead", 0, 0, 0.0f, true},
  };
  for (const HealthCase& c : cases) {
    SCOPED_TRACE(c.name);
    gameOverOpens = 0;
    StatusBar* b = MakeBar();
    health->hitPoints = c.hitPoints;
    health->maxHitPoints = c.maxHitPoints;
    world.Step();
    EXPECT_FLOAT_EQ(hp->fillAmount(), c.fill);
    EXPECT_EQ(b->GameFailed, c.failed);
    // Death opens the screen within the same frame, unlike a finished mission, which waits two
    // seconds.
    EXPECT_EQ(gameOverOpens, c.failed ? 1 : 0);
    // The controller is shared by the rows, so its screen has to be closed before the next death
    // can open it again.
    if (c.failed) controller->closeGameOver();
    world.DestroyImmediate(hud);
  }
}

TEST_F(StatusBarTest, AfterDeathTheScreenOpensOnceAndTheDisplayFreezes) {
  MakeBar();
  weapons->StartRoutine(weapons->SelectWeapon(1, true, true));
  world.Step();
  EXPECT_EQ(left->text, "7");
  health->hitPoints = 0.0f;
  world.Step();
  ASSERT_TRUE(bar->GameFailed);
  // These changes come after death, so neither may reach the display: the label keeps 7 and the
  // energy bar stays full.
  weapons->currentWeapon()->bulletsLeft = 3;
  movement->stamina = 0.1f;
  // Sixty more frames with the health still at zero must not open the screen a second time.
  Run(1.0f);
  EXPECT_EQ(gameOverOpens, 1);
  EXPECT_EQ(left->text, "7");
  EXPECT_FLOAT_EQ(energy->fillAmount(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// What the first-person kit reports

TEST_F(StatusBarTest, TheKitReportsKillsHeadShotsAndThePickUpButton) {
  auto& link = world.GetService<FpsGameLink>();
  int cameraHits = 0;
  // A listener that the bar does not own. It returns true when called, which lets the last line of
  // the test see that it is still connected.
  link.onHitObject.Add([&cameraHits](SceneObject&) { return ++cameraHits > 0; });
  StatusBar* first = MakeBar();
  SceneObject* enemy = world.CreateObject("Soldier");

  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemySpawned, *enemy);
  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemyKilled, *enemy);
  // Only headShoot goes up here; the kill count stays at 1. A kill by head shot therefore needs
  // both events.
  FpsGameLink::HeadShotKill(world);
  EXPECT_EQ(first->killedEnemy, 1);
  EXPECT_EQ(first->headShoot, 1);
  EXPECT_NEAR(first->enemyPercent, 1.0f / 33.0f, 1e-6f);

  FpsGameLink::PickUpButtonVisible(world, true);
  EXPECT_TRUE(pickUp->activeSelf());
  FpsGameLink::PickUpButtonVisible(world, false);
  EXPECT_FALSE(pickUp->activeSelf());

  // A later status bar listens too; the first one going leaves the newer one connected.
  SceneObject* firstHud = hud;
  StatusBar* second = MakeBar();
  EXPECT_EQ(StatusBar::instance.get(), second);
  // The older bar has to remove only its own listeners and must leave instance alone, as it now
  // refers to the newer bar.
  world.DestroyImmediate(firstHud);
  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemyKilled, *enemy);
  // Each bar keeps its own count: the second was created after the first kill, so it has seen only
  // this one.
  EXPECT_EQ(second->killedEnemy, 1);

  world.DestroyImmediate(hud);
  // The link outlives the bars, so a listener left behind would be called on a destroyed
  // component.
  EXPECT_FALSE(StatusBar::instance);
  EXPECT_TRUE(link.onEnemyEvent.empty());
  EXPECT_TRUE(link.onHeadShotKill.empty());
  EXPECT_TRUE(link.onPickUpButtonVisible.empty());
  EXPECT_TRUE(FpsGameLink::HitObject(world, *enemy));  // other listeners keep theirs
}

// ---------------------------------------------------------------------------------------------
// Results and saving

TEST_F(StatusBarTest, GameOverStatsReportNoHealthAndAskForAnInterstitial) {
  StatusBar* b = MakeBar();
  b->killedEnemy = 3;
  b->headShoot = 2;
  b->GameFailed = true;
  // The player is plainly alive here, yet the reported remaining health has to be 0.
  health->hitPoints = 80.0f;
  // Starting at -1 makes an output that was never written fail the checks below.
  int kills = -1, heads = -1, remaining = -1;
  bool failed = false;
  b->GetGameOverStats(kills, heads, remaining, failed);  // no advertising manager: no advert
  EXPECT_EQ(kills, 3);
  EXPECT_EQ(heads, 2);
  EXPECT_EQ(remaining, 0);
  EXPECT_TRUE(failed);

  auto* ads = world.CreateObject("Ads")->AddComponent<AdsManager>();
  b->GetGameOverStats(kills, heads, remaining, failed);
  // The manager is looked up at the time of the call, and the earlier call without one is not made
  // up for later.
  EXPECT_EQ(ads->requests().interstitial, 1);
}

// Only x, y and z of the facing are stored; the loader rebuilds w as positive. Every yaw must come
// back facing the same way, also those whose rotation has a negative w.
TEST_F(StatusBarTest, StoredFacingRebuildsToTheSameDirectionForEveryYaw) {
  StatusBar* b = MakeBar();
  // At yaw 270 the half angle is 135 degrees, so w is about -0.707 and y 0.707. Stored as it is
  // and rebuilt with a positive w, that would face 90 degrees. Negating all four parts keeps the
  // rotation, so y has to be stored as -0.707. 179 and 181 sit on either side of the change of
  // sign.
  for (float yaw : {0.0f, 90.0f, 179.0f, 181.0f, 270.0f, 359.0f}) {
    SCOPED_TRACE(yaw);
    player->transform().SetEulerAngles({0.0f, yaw, 0.0f});
    // Called for its side effect: besides returning the percentage it stores the player's position
    // and facing for that slot.
    b->GetGamePercent(1);
    const float x = store->GetFloat("saveTriggerId_1_rotX");
    const float y = store->GetFloat("saveTriggerId_1_rotY");
    const float z = store->GetFloat("saveTriggerId_1_rotZ");
    // glm::quat takes w first. The max keeps a rounding error from putting a negative number under
    // the root, which would give NaN.
    const glm::quat rebuilt(std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z)), x, y, z);
    const glm::vec3 forward = player->transform().rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 again = rebuilt * glm::vec3(0, 0, 1);
    // Directions are compared, not components, because a quaternion and its negative describe the
    // same rotation.
    EXPECT_NEAR(glm::dot(forward, again), 1.0f, 1e-4f);
  }
}

TEST_F(StatusBarTest, SavingWritesThePlayersPlaceAndTheCounters) {
  StatusBar* b = MakeBar();
  player->transform().SetPosition({1.0f, 2.0f, 3.0f});
  player->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  b->totalEnemy = 10;
  b->totalTask = 4;
  for (int i = 0; i < 5; ++i) b->GameEvent(EventNamee::EnemyKilled);
  b->GameEvent(EventNamee::TaskCompleted);
  b->headShoot = 2;

  // 5 of 10 kills and 1 of 4 tasks give (0.5 + 0.25) / 2 = 0.375, returned here as 37.5 but stored
  // by saveGame as the fraction.
  EXPECT_FLOAT_EQ(b->GetGamePercent(2), 37.5f);
  const glm::quat facing = player->transform().rotation();
  const std::vector<std::pair<std::string, float>> place = {
      {"saveTriggerId_2_posX", 1.0f},     {"saveTriggerId_2_posY", 2.0f},
      {"saveTriggerId_2_posZ", 3.0f},     {"saveTriggerId_2_rotX", facing.x},
      {"saveTriggerId_2_rotY", facing.y}, {"saveTriggerId_2_rotZ", facing.z},
  };
  for (const auto& [key, value] : place) {
    SCOPED_TRACE(key);
    // The kind is checked as well as the value, so a number stored as the wrong type fails even
    // when it reads back equal.
    EXPECT_EQ(store->KindOf(key), PrefKind::Float);
    EXPECT_NEAR(store->GetFloat(key), value, 1e-5f);
  }
  // Guards the test itself: a quarter turn gives y of about 0.707, whereas a player who never
  // turned would have 0 and prove little about the stored facing.
  EXPECT_GT(std::abs(facing.y), 0.5f);

  b->saveGame(2);
  const std::vector<std::pair<std::string, int>> counters = {{"slot_killedEnemy_2", 5},
                                                             {"slot_totalEnemy_2", 10},
                                                             {"slot_totalTask_2", 4},
                                                             {"slot_taskCompleted_2", 1},
                                                             {"slot_headShoot_2", 2}};
  for (const auto& [key, value] : counters) {
    SCOPED_TRACE(key);
    EXPECT_EQ(store->KindOf(key), PrefKind::Int);
    EXPECT_EQ(store->GetInt(key), value);
  }
  const std::vector<std::pair<std::string, float>> fractions = {
      {"slot_enemyPercent_2", 0.5f}, {"slot_taskPercent_2", 0.25f}, {"slot_gamePercent_2", 0.375f}};
  for (const auto& [key, value] : fractions) {
    SCOPED_TRACE(key);
    EXPECT_EQ(store->KindOf(key), PrefKind::Float);
    EXPECT_FLOAT_EQ(store->GetFloat(key), value);
  }
}

// ---------------------------------------------------------------------------------------------
// Vision and automatic fire

struct VisionCase {
  const char* presses;  // N = Night, T = Thermal
  // The first pair is what the camera effects do, the second what the bar's flags say. The two can
  // disagree.
  bool nightOn;
  bool thermalOn;
  bool nightView;
  bool thermalView;
};

// A press tests and flips its own flag and switches the other effect off, but leaves the other
// flag set. In "TNT" the first T turns thermal on, N turns night on and thermal off, and the last
// T finds ThermalView still true and switches off. Both effects are then dark while NightView
// stays true.
TEST_F(StatusBarTest, EachVisionToggleTestsOnlyItsOwnFlag) {
  AddMainCamera();
  const VisionCase cases[] = {
      {"N", true, false, true, false},    {"NN", false, false, false, false},
      {"T", false, true, false, true},    {"TN", true, false, true, true},
      {"TNT", false, false, true, false}, {"NT", false, true, true, true},
  };
  for (const VisionCase& c : cases) {
    SCOPED_TRACE(c.presses);
    StatusBar* b = MakeBar();
    // The camera is shared by the rows, so its effects are reset by hand; the flags start afresh
    // with the new bar.
    night->SetEnabled(false);
    thermal->SetEnabled(false);
    for (const char* p = c.presses; *p; ++p) *p == 'N' ? b->Night() : b->Thermal();
    EXPECT_EQ(night->enabled(), c.nightOn);
    EXPECT_EQ(thermal->enabled(), c.thermalOn);
    EXPECT_EQ(b->NightView, c.nightView);
    EXPECT_EQ(b->ThermalView, c.thermalView);
    world.DestroyImmediate(hud);
  }
}

TEST_F(StatusBarTest, TheJKeyTogglesNightVision) {
  AddMainCamera();
  MakeBar();
  auto& input = world.GetService<Input>();
  input.InjectKeyTap("J");
  world.Step();
  EXPECT_TRUE(night->enabled());
  // Thirty frames without a press: one tap must toggle once, not once a frame.
  Run(0.5f);
  EXPECT_TRUE(night->enabled());
  input.InjectKeyTap("J");
  world.Step();
  EXPECT_FALSE(night->enabled());
}

// Swaps the in-memory store for one on disk, so a test can open the directory a second time and
// see what was really written. The swap takes place before any bar exists.
class AutoShootTest : public StatusBarTest {
 protected:
  AutoShootTest()
      : dir(std::filesystem::temp_directory_path() /
            ("lw_autoshoot_" + std::to_string(::getpid()))) {
    // Process ids are reused, so a run that was cut short may have left a directory with this
    // name.
    std::filesystem::remove_all(dir);
    std::shared_ptr<PreferenceStore> disk(PreferenceStore::Open(dir));
    // The base fixture's pointer still refers to the store being replaced, so it has to follow the
    // new one.
    store = disk.get();
    world.AddService(disk);
  }
  ~AutoShootTest() override {
    // The service goes first, so that the world no longer holds the store when its directory is
    // deleted.
    world.RemoveService<PreferenceStore>();
    std::filesystem::remove_all(dir);
  }
  // What a fresh start of the application would read.
  int StoredOnDisk() { return PreferenceStore::Open(dir)->GetInt("isAutoShoot", -1); }

  std::filesystem::path dir;
};

TEST_F(AutoShootTest, TheButtonTogglesTheStoredSettingAndItsFaces) {
  StatusBar* b = MakeBar();
  world.Step();
  EXPECT_FALSE(b->isAutoShoot);
  // The button offers what a press will do: the "on" picture while auto-shoot is off, and the
  // reverse. The Fire object is hidden while auto-shoot is on.
  EXPECT_EQ(autoShootFace->sprite.path, "auto_on.png");
  EXPECT_TRUE(fire->activeSelf());

  ASSERT_TRUE(autoShoot->Click());
  EXPECT_TRUE(b->isAutoShoot);
  EXPECT_EQ(store->GetInt("isAutoShoot"), 1);
  EXPECT_EQ(StoredOnDisk(), 1);  // on disk before the frame ends
  EXPECT_EQ(autoShootFace->sprite.path, "auto_off.png");
  EXPECT_FALSE(fire->activeSelf());

  ASSERT_TRUE(autoShoot->Click());
  EXPECT_FALSE(b->isAutoShoot);
  // StoredOnDisk gives -1 for a missing key, so 0 proves that switching off was written and not
  // merely left out.
  EXPECT_EQ(StoredOnDisk(), 0);
  EXPECT_EQ(autoShootFace->sprite.path, "auto_on.png");
  EXPECT_TRUE(fire->activeSelf());
}

TEST_F(AutoShootTest, AStoredSettingShowsAtStart) {
  store->SetInt("isAutoShoot", 1);
  StatusBar* b = MakeBar();
  world.Step();
  EXPECT_TRUE(b->isAutoShoot);
  EXPECT_EQ(autoShootFace->sprite.path, "auto_off.png");
  EXPECT_FALSE(fire->activeSelf());
}

// ---------------------------------------------------------------------------------------------
// Designer data left out

TEST_F(StatusBarTest, MissingDesignerDataIsReportedOnceAndSkipped) {
  LogCapture log;
  hud = world.CreateObject("BareHUD");
  // The object is active, so the bar wakes at once with none of its references set.
  StatusBar* b = hud->AddComponent<StatusBar>();
  b->totalTask = 1;
  // About thirty refreshes run without a player, and they may add only one report between them.
  Run(0.5f);
  b->GameEvent(EventNamee::TaskCompleted);
  b->taskcompelete();
  b->popup();
  b->GameOver();
  b->Night();
  b->Thermal();
  b->OnAutoShootPress();
  FpsGameLink::PickUpButtonVisible(world, true);
  // Two tasks were completed against a total of one, which is capped at 1, and no enemy was
  // killed: (0 + 1) / 2 gives 50.
  EXPECT_FLOAT_EQ(b->GetGamePercent(1), 50.0f);
  // With no player there is no place to store, so the key must be absent, not written as zero.
  EXPECT_FALSE(store->HasKey("saveTriggerId_1_posX"));
  // Long enough for the delayed screen (two seconds) and message (three) to run, so their missing
  // controller is included in the counts below.
  Run(4.0f);
  EXPECT_EQ(log.CountContaining("StatusBar.uIController"), 1u);
  EXPECT_EQ(log.CountContaining("StatusBar.Player"), 1u);
  EXPECT_EQ(log.CountContaining("StatusBar.pickUpButton"), 1u);
  EXPECT_EQ(log.CountContaining("main camera"), 1u);

  // A player without weapons or labels still dies.
  b->Player = health;
  health->hitPoints = 0.0f;
  world.Step();
  // The failure is recorded even though neither a health bar nor a controller is there to show it.
  EXPECT_TRUE(b->GameFailed);
  EXPECT_EQ(log.CountContaining("WeaponManager"), 0u);  // the player has one
  EXPECT_EQ(log.CountContaining("StatusBar.hp_bar"), 1u);
}

}  // namespace
}  // namespace lw
