/*
 * Exercises the simulated LevelPlay client by recording its callbacks as short text entries and
 * comparing the joined sequence. The fixture subscribes to the interstitial and rewarded events
 * once, and each test then calls Init, loads, advances the manual scheduler past the load, shows
 * and advances again. Since the order of entries is compared as well, a callback that is early,
 * missing or repeated fails the test. Ads are not handed out as objects here: the client itself
 * holds the current one and answers whether it is ready.
 */
#include "platform/services/level_play.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;

class LevelPlayTest : public ::testing::Test {
 protected:
  // The listeners capture this and write to events, which is declared last and so destroyed first.
  // The Shutdown in the destructor body therefore has to come before the members go.
  LevelPlayTest() {
    auto& i = client->interstitialEvents;
    i.onAdReady.Add([this](const LevelPlayAdInfo&) { events.Add("ready"); });
    i.onAdLoadFailed.Add(
        [this](const LevelPlayError& e) { events.Add("load failed " + std::to_string(e.code)); });
    i.onAdOpened.Add([this](const LevelPlayAdInfo&) { events.Add("opened"); });
    i.onAdShowSucceeded.Add([this](const LevelPlayAdInfo&) { events.Add("show succeeded"); });
    i.onAdShowFailed.Add([this](const LevelPlayError& e, const LevelPlayAdInfo&) {
      events.Add("show failed " + std::to_string(e.code));
    });
    i.onAdClicked.Add([this](const LevelPlayAdInfo&) { events.Add("clicked"); });
    i.onAdClosed.Add([this](const LevelPlayAdInfo&) { events.Add("closed"); });

    auto& r = client->rewardedEvents;
    r.onAdAvailable.Add([this](const LevelPlayAdInfo&) { events.Add("available"); });
    r.onAdUnavailable.Add([this] { events.Add("unavailable"); });
    r.onAdOpened.Add([this](const LevelPlayAdInfo&) { events.Add("opened"); });
    r.onAdShowFailed.Add([this](const LevelPlayError& e, const LevelPlayAdInfo&) {
      events.Add("show failed " + std::to_string(e.code));
    });
    r.onAdClicked.Add(
        [this](const LevelPlayPlacement&, const LevelPlayAdInfo&) { events.Add("clicked"); });
    r.onAdRewarded.Add([this](const LevelPlayPlacement& p, const LevelPlayAdInfo&) {
      // The cast drops any decimals, so the entry reads "rewarded ExtraLife 100".
      events.Add("rewarded " + p.placementName + " " +
                 std::to_string(static_cast<int>(p.rewardAmount)));
    });
    r.onAdClosed.Add([this](const LevelPlayAdInfo&) { events.Add("closed"); });
  }
  ~LevelPlayTest() override { sim->Shutdown(); }

  // A failed ASSERT returns only from this helper, not from the calling test, which carries on
  // with the failure recorded.
  void Set(const std::string& path, const nlohmann::json& value) {
    ASSERT_TRUE(sim->settings().Set(path, value));
  }
  void Advance(double seconds) { sim->scheduler().Advance(seconds); }
  // Kept out of the constructor so that a test can act before initialisation.
  void Init() { client->Init(sim->settings().AppId(AdNetwork::IronSource)); }

  std::shared_ptr<AdSimulation> sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
  std::shared_ptr<SimulatedLevelPlay> client = std::make_shared<SimulatedLevelPlay>(sim);
  EventLog events;
};

TEST_F(LevelPlayTest, InterstitialOutcomes) {
  // "no fill" goes on to call show although nothing is loaded, which is why its sequence holds two
  // failures: one for the load and one for the show.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, nlohmann::json>> settings;
    std::string expected;
  } cases[] = {
      {"fills and shows",
       {{"ironsource.interstitial.userClicks", true}},
       "ready,opened,show succeeded,clicked,closed"},
      {"no fill", {{"ironsource.interstitial.fill", false}}, "load failed 509,show failed 1036"},
      {"show fails", {{"ironsource.interstitial.showFails", true}}, "ready,show failed 520"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    // The client and its listeners are reused for each case, so the settings are put back to their
    // defaults; otherwise fill = false would leak into the next case.
    sim->settings() = SimulationSettings();
    for (const auto& [path, value] : c.settings) Set(path, value);
    Init();
    client->LoadInterstitial();
    Advance(1.0);
    // Read before the show, because showing uses up the ad and the check below it expects false in
    // each case.
    const bool ready = client->IsInterstitialReady();
    client->ShowInterstitial("LevelEnd");
    Advance(0.0);
    EXPECT_FALSE(client->IsInterstitialReady());
    Advance(5.0);
    EXPECT_EQ(events.Joined(), c.expected);
    // rfind with position 0 tests for a prefix: the ad must have been ready exactly when the
    // expected sequence starts with "ready".
    EXPECT_EQ(ready, c.expected.rfind("ready", 0) == 0);
  }
  // The log is cleared per case, so this looks at the callbacks of the last case only.
  EXPECT_TRUE(events.AllOn(sim->scheduler().workerId()));
}

TEST_F(LevelPlayTest, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
  Init();
  for (bool closeEarly : {true, false}) {
    SCOPED_TRACE(closeEarly ? "closed early" : "watched");
    events.Clear();
    client->LoadRewardedVideo();
    Advance(1.5);
    ASSERT_TRUE(client->IsRewardedVideoAvailable());
    client->ShowRewardedVideo("ExtraLife");
    // One second into the advert, so it is on screen and can still be closed early.
    Advance(1.0);
    auto showing = sim->screen().Current();
    ASSERT_TRUE(showing);
    EXPECT_EQ(showing->network, AdNetwork::IronSource);
    EXPECT_TRUE(showing->rewarded);
    if (closeEarly) {
      ASSERT_TRUE(sim->screen().CloseEarly());
      Advance(0.0);
    } else {
      // Together with the second above this makes 15 seconds, the point at which the reward is
      // due.
      Advance(14.0);
    }
    // Long enough for a late reward or a second close to turn up and spoil the sequence.
    Advance(30.0);
    EXPECT_EQ(events.Joined(), closeEarly
                                   ? "available,unavailable,opened,closed"
                                   : "available,unavailable,opened,rewarded ExtraLife 100,closed");
  }
  // The advert of the last round is used up and no new one was loaded. The log still holds that
  // round, so the check searches for the error instead of comparing everything.
  client->ShowRewardedVideo("ExtraLife");
  Advance(0.0);
  EXPECT_NE(events.Joined().find("show failed 1036"), std::string::npos);
}

TEST_F(LevelPlayTest, LoadsBeforeInitFailAndRemovedListenersHearNothing) {
  // Without Init both loads fail at once, but in different forms: the interstitial reports an
  // error code, the rewarded video only "unavailable".
  client->LoadInterstitial();
  client->LoadRewardedVideo();
  Advance(0.0);
  EXPECT_EQ(events.Joined(), "load failed 508,unavailable");

  EventLog banner;
  // The id is kept so that this one listener can be removed later. It refers to the local banner
  // log, which is gone before the fixture shuts the simulation down.
  const auto id = client->bannerEvents.onAdLoaded.Add(
      [&](const LevelPlayAdInfo& info) { banner.Add("loaded " + info.adUnit); });
  Init();
  client->LoadBanner(LevelPlayBannerSize::Banner, LevelPlayBannerPosition::Bottom);
  Advance(0.5);
  EXPECT_EQ(banner.Joined(), "loaded banner");
  EXPECT_TRUE(client->bannerVisible());
  client->HideBanner();
  EXPECT_FALSE(client->bannerVisible());
  client->DisplayBanner();
  EXPECT_TRUE(client->bannerVisible());

  EXPECT_TRUE(client->bannerEvents.onAdLoaded.Remove(id));
  // This load completes with the listener removed, so the log must not grow. The next one is still
  // pending when DestroyBanner is called and must not bring the banner back.
  client->LoadBanner(LevelPlayBannerSize::Banner, LevelPlayBannerPosition::Top);
  Advance(0.5);
  client->LoadBanner(LevelPlayBannerSize::Banner, LevelPlayBannerPosition::Top);
  client->DestroyBanner();
  Advance(0.5);
  EXPECT_EQ(banner.Joined(), "loaded banner");
  EXPECT_FALSE(client->bannerVisible());
}

TEST_F(LevelPlayTest, LogTagsEveryEventWithTheNetworkAndMasksTheAppKey) {
  // Created before Init, because the line about the app key is written during that call.
  LogCapture capture;
  Init();
  client->LoadInterstitial();
  Advance(1.0);
  EXPECT_TRUE(capture.Contains("[ironSource] onInterstitialAdReady"));
  EXPECT_TRUE(capture.Contains("[ironSource] init with app key"));
  // Contains looks for the whole key, so a shortened form of it in the log still passes.
  EXPECT_FALSE(capture.Contains(sim->settings().AppId(AdNetwork::IronSource)));
}

}  // namespace
}  // namespace lw::services
