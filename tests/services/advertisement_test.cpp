/*
 * Exercises the simulated Unity Ads client on its own, without a world, by advancing a manual
 * scheduler in seconds. Listeners turn each callback into a word in a shared EventLog, and tests
 * compare the joined words, which checks both the outcome and the order. A usable advert needs
 * initialisation, then a load, then a show, with the scheduler advanced after each so that its
 * callbacks run.
 */
#include "platform/services/advertisement.h"

#include <gtest/gtest.h>

#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;

class AdvertisementTest : public ::testing::Test {
 protected:
  // Runs before any member is destroyed. The listeners capture this and write to events, which is
  // the first member to go, so the simulation is stopped while the log still exists.
  ~AdvertisementTest() override { sim->Shutdown(); }

  // Records success or failure as a word and does not assert, so the failure test can use it too.
  // Half a second covers either outcome.
  void Initialize() {
    client->Initialize(
        sim->settings().AppId(AdNetwork::UnityAds), true,
        {[this] { events.Add("init ok"); },
         [this](UnityAdsInitializationError, const std::string&) { events.Add("init failed"); }});
    sim->scheduler().Advance(0.5);
  }
  // Errors are logged as the number of their enum value, so the expected strings depend on the
  // order of that enum.
  UnityAdsLoadListener LoadListener() {
    return {[this](const std::string& unit) { events.Add("loaded " + unit); },
            [this](const std::string&, UnityAdsLoadError error, const std::string&) {
              events.Add("load failed " + std::to_string(static_cast<int>(error)));
            }};
  }
  UnityAdsShowListener ShowListener() {
    return {[this](const std::string&, UnityAdsShowError error, const std::string&) {
              events.Add("show failed " + std::to_string(static_cast<int>(error)));
            },
            [this](const std::string&) { events.Add("start"); },
            [this](const std::string&) { events.Add("click"); },
            [this](const std::string&, UnityAdsShowCompletionState state) {
              events.Add(std::string(ToString(state)));
            }};
  }
  std::string Unit(AdFormat format) { return sim->settings().UnitId(AdNetwork::UnityAds, format); }

  std::shared_ptr<AdSimulation> sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
  std::shared_ptr<SimulatedAdvertisement> client = std::make_shared<SimulatedAdvertisement>(sim);
  EventLog events;
};

TEST_F(AdvertisementTest, ShowEndsInTheStateTheUserLeftItIn) {
  // Waits means only that the test does not close the advert. Whether it is watched to the end is
  // then up to the settings, so a waiting case can still end in SKIPPED.
  enum class User { Waits, ClosesEarly };
  const struct {
    const char* name;
    AdFormat format;
    std::vector<std::pair<std::string, nlohmann::json>> settings;
    User user;
    const char* expected;
  } cases[] = {
      {"rewarded watched", AdFormat::Rewarded, {}, User::Waits, "start,COMPLETED"},
      {"rewarded closed early", AdFormat::Rewarded, {}, User::ClosesEarly, "start,SKIPPED"},
      {"simulated user skips",
       AdFormat::Interstitial,
       {{"unityads.interstitial.userWatchesToEnd", false}},
       User::Waits,
       "start,SKIPPED"},
      {"ending unknown",
       AdFormat::Interstitial,
       {{"unityads.interstitial.completionUnknown", true},
        {"unityads.interstitial.userClicks", true}},
       User::Waits,
       "start,click,UNKNOWN"},
      {"show fails",
       AdFormat::Rewarded,
       {{"unityads.rewarded.showFails", true}},
       User::Waits,
       "show failed 6"},
  };
  Initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the defaults, so that a setting such as showFails does not leak into the next case.
    // The client stays initialised from the single call above.
    sim->settings() = SimulationSettings();
    for (const auto& [path, value] : c.settings) ASSERT_TRUE(sim->settings().Set(path, value));
    events.Clear();
    client->Load(Unit(c.format), LoadListener());
    sim->scheduler().Advance(1.5);
    ASSERT_EQ(events.Joined(), "loaded " + Unit(c.format));
    events.Clear();
    client->Show(Unit(c.format), ShowListener());
    // Advancing by zero runs what is already due, which puts the advert on screen. Without it
    // CloseEarly would have nothing to close.
    sim->scheduler().Advance(0.0);
    if (c.user == User::ClosesEarly) {
      ASSERT_TRUE(sim->screen().CloseEarly());
      sim->scheduler().Advance(0.0);
    }
    // Long enough for an advert left alone to reach its end.
    sim->scheduler().Advance(15.0);
    EXPECT_EQ(events.Joined(), c.expected);
    // Holds even though the test thread is the one advancing the scheduler: the callbacks run on
    // another thread.
    EXPECT_TRUE(events.NoneOn(std::this_thread::get_id()));
  }
}

TEST_F(AdvertisementTest, NothingLoadsOrShowsWithoutInitAndEachLoadShowsOnce) {
  client->Load(Unit(AdFormat::Rewarded), LoadListener());
  client->Show(Unit(AdFormat::Rewarded), ShowListener());
  // Both refusals are due at once, so no simulated time has to pass.
  sim->scheduler().Advance(0.0);
  EXPECT_EQ(events.Joined(), "load failed 0,show failed 0");

  Initialize();
  ASSERT_TRUE(sim->settings().Set("unityads.rewarded.fill", false));
  events.Clear();
  client->Load(Unit(AdFormat::Rewarded), LoadListener());
  sim->scheduler().Advance(1.5);
  EXPECT_EQ(events.Joined(), "load failed 3");

  ASSERT_TRUE(sim->settings().Set("unityads.rewarded.fill", true));
  events.Clear();
  client->Load(Unit(AdFormat::Rewarded), LoadListener());
  sim->scheduler().Advance(1.5);
  client->Show(Unit(AdFormat::Rewarded), ShowListener());
  sim->scheduler().Advance(15.0);
  // Repeats the show without a new load. The first show used up the advert, so this one fails
  // although the unit did load earlier.
  client->Show(Unit(AdFormat::Rewarded), ShowListener());
  sim->scheduler().Advance(0.0);
  EXPECT_EQ(events.Joined(),
            "loaded " + Unit(AdFormat::Rewarded) + ",start,COMPLETED,show failed 1");
}

TEST_F(AdvertisementTest, InitializationCanFail) {
  // Set before Initialize, which both starts the attempt and advances past its result.
  ASSERT_TRUE(sim->settings().Set("unityads.initFails", true));
  Initialize();
  EXPECT_EQ(events.Joined(), "init failed");
  EXPECT_FALSE(client->isInitialized());
}

}  // namespace
}  // namespace lw::services
