/*
 * Checks the results panel: what it shows when it is switched on, the difficulty title it works
 * out, and where its buttons lead. The panel reads the outcome, kills and head shots from the
 * status bar when it becomes active, so ShowResults fills in the bar first and activates the panel
 * last. Link openings go to a recording handler and advert requests are counted by the manager, so
 * the tests compare counts and never leave the program. Scene changes asked for by a button are
 * checked after a world step.
 */
#include "mission_ui/game_finish_stats.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "platform/core/application.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw {
namespace {

// The results panel, switched off until the mission ends, over a status bar that knows the
// mission's figures.
class GameFinishStatsTest : public test::MissionUiScene {
 protected:
  GameFinishStatsTest() {
    links = std::make_shared<RecordingLinkHandler>();
    world.app().SetLinkHandler(links);
    bar = world.CreateObject("HUD")->AddComponent<StatusBar>();
    panel = world.CreateObject("Results");
    // Stays off until ShowResults, so the panel does not read the bar before a test has set its
    // figures.
    panel->SetActive(false);
    stats = panel->AddComponent<GameFinishStats>();
    for (Ref<Text>* label :
         {&stats->Title, &stats->SubTitle, &stats->Discription, &stats->reward_enenmyKilled,
          &stats->reward_headShoot, &stats->reward_remainingHealth, &stats->Total}) {
      *label = world.CreateObject("Label", &panel->transform())->AddComponent<Text>();
    }
    stats->Total->text = "designer text";
    stats->NextGame = world.CreateObject("Next", &panel->transform());
    stats->nextGamePopup = world.CreateObject("NextPopup", &panel->transform());
    stats->nextGamePopup->SetActive(false);
    stats->nextEpisodeUrl = "https://example.org/next";
    // Lets the status bar start while the panel is still hidden.
    world.Step();
  }

  void ShowResults(bool failed, int kills, int headShots) {
    bar->GameFailed = failed;
    bar->killedEnemy = kills;
    bar->headShoot = headShots;
    panel->SetActive(true);
  }

  std::shared_ptr<RecordingLinkHandler> links;
  StatusBar* bar = nullptr;
  SceneObject* panel = nullptr;
  GameFinishStats* stats = nullptr;
};

TEST_F(GameFinishStatsTest, OutcomeDecidesTheTextsAndTheNextMissionButton) {
  struct Case {
    bool failed;
    const char* title;
    const char* subtitle;
    bool next;
  };
  for (const Case& c : {Case{true, "Game Over", "Better Luck!", false},
                        Case{false, "Game Finished", "Congrats!", true}}) {
    SCOPED_TRACE(c.title);
    // Switches the panel off again, so that the second case activates it anew; an already active
    // panel would keep the first case's texts.
    panel->SetActive(false);
    ShowResults(c.failed, 7, 2);
    EXPECT_EQ(stats->Title->text, c.title);
    EXPECT_EQ(stats->SubTitle->text, c.subtitle);
    EXPECT_EQ(stats->NextGame->activeSelf(), c.next);
    EXPECT_EQ(stats->reward_enenmyKilled->text, "7");
    EXPECT_EQ(stats->reward_headShoot->text, "2");
    EXPECT_EQ(stats->reward_remainingHealth->text, "0") << "always reported as 0";
  }
  // The loop ends with the successful case, so this is the text for a cleared mission.
  EXPECT_EQ(stats->Discription->text,
            "Congratulation you have cleared the mission successfully.for next mission download "
            "next part from app store.");
}

TEST_F(GameFinishStatsTest, DifficultyTitleFromTheStoredLevel) {
  struct Case {
    int stored;  // -1: nothing stored
    const char* title;
  };
  // The order matters: 3 writes "Veteran", and 7 has no title of its own, so the label still reads
  // "Veteran" afterwards.
  for (const Case& c :
       {Case{-1, "Recruit"}, Case{1, "Regular"}, Case{3, "Veteran"}, Case{7, "Veteran"}}) {
    SCOPED_TRACE(c.stored);
    // For -1 the key stays absent, which gives the same title as the lowest level.
    if (c.stored >= 0) store->SetInt("playerselectedLevel", c.stored);
    // The negative kill count shows that the number is printed as given, without being raised to
    // 0.
    stats->giveReward(-3, 0, 0);
    EXPECT_EQ(stats->Total->text, c.title) << "7 keeps what the label held";
    EXPECT_EQ(stats->reward_enenmyKilled->text, "-3");
  }
}

TEST_F(GameFinishStatsTest, ButtonsRequestAdvertsAndLeave) {
  SceneObject* ads = world.CreateObject("Ads");
  ads->AddComponent<AdsManager>();
  ShowResults(false, 0, 0);
  // Taken as the base for the later count, since opening the panel has already asked for one
  // interstitial.
  const int shownAtOpen = AdsManager::Instance->requests().interstitial;
  EXPECT_EQ(shownAtOpen, 1) << "the status bar's figures come with an interstitial";

  stats->ShowNextPopup();
  EXPECT_TRUE(stats->nextGamePopup->activeSelf());
  stats->onNextClicked();
  EXPECT_FALSE(stats->nextGamePopup->activeSelf());
  ASSERT_EQ(links->opened().size(), 1u);
  EXPECT_EQ(links->opened()[0], "https://example.org/next");
  // Going to the link leaves the banner alone; it is hidden when the player leaves for the main
  // menu.
  EXPECT_EQ(AdsManager::Instance->requests().bannerHidden, 0);

  stats->MainMenu();
  EXPECT_EQ(AdsManager::Instance->requests().bannerHidden, 1);
  // Two more since the panel opened, counted over the popup, the next button and the menu button
  // together: 1 + 2 = 3.
  EXPECT_EQ(AdsManager::Instance->requests().interstitial, shownAtOpen + 2);
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "MainMenu");
  world.DestroyImmediate(ads);
}

TEST_F(GameFinishStatsTest, RestartLoadsTheMissionAgainWithoutAnAdvertManager) {
  // Made at run time and so not part of the scene's own data; a reload drops it, which tells a
  // fresh scene from one that was kept.
  SceneObject* marker = world.CreateObject("Marker");
  stats->Restart();
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "Mission");
  EXPECT_EQ(world.FindByName("Marker"), nullptr) << "a fresh copy of the scene";
  (void)marker;
}

}  // namespace
}  // namespace lw
