/*
 * Runs the simulated AdMob client through loading, showing and closing adverts of several formats,
 * with time moved by hand. A load hands its advert to a callback once the scheduler has advanced
 * far enough; the test then subscribes with Watch, calls Show and advances again. Events go into a
 * log as text, and most tests compare the whole joined sequence, so order and repeats count as
 * well as presence. The simulation also offers a screen, which tells what is being shown and takes
 * the early close of a user.
 */
#include "platform/services/simulated_mobile_ads.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;
using Settings = std::vector<std::pair<std::string, nlohmann::json>>;

class MobileAdsTest : public ::testing::Test {
 protected:
  // Runs while events and the clients still exist, since the recorded callbacks hold a pointer to
  // this fixture.
  ~MobileAdsTest() override { sim->Shutdown(); }

  // ASSERT inside a helper ends only the helper: the remaining settings are skipped and the
  // calling test goes on.
  void Apply(const Settings& settings) {
    for (const auto& [path, value] : settings) ASSERT_TRUE(sim->settings().Set(path, value));
  }
  void Advance(double seconds) { sim->scheduler().Advance(seconds); }
  std::string Unit(AdFormat format) { return sim->settings().UnitId(AdNetwork::AdMob, format); }

  // A template because the formats are separate types with the same event members. Call it after
  // the load and before Show, or the first events are missed; calling it twice on one advert would
  // log each event twice.
  template <class Ad>
  void Watch(const std::shared_ptr<Ad>& ad) {
    ad->OnAdFullScreenContentOpened.Add([this] { events.Add("opened"); });
    ad->OnAdImpressionRecorded.Add([this] { events.Add("impression"); });
    ad->OnAdPaid.Add([this](const AdValue& v) {
      // Micros are millionths of the currency unit, so "paid 10000 USD" stands for 0.01 USD.
      events.Add("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode);
    });
    ad->OnAdClicked.Add([this] { events.Add("clicked"); });
    ad->OnAdFullScreenContentClosed.Add([this] { events.Add("closed"); });
    ad->OnAdFullScreenContentFailed.Add(
        [this](const AdError& e) { events.Add("failed " + std::to_string(e.code)); });
  }

  // Loads one rewarded advert and returns it, or null when the load failed; either way the outcome
  // is added to the log.
  std::shared_ptr<RewardedAd> LoadRewarded() {
    std::shared_ptr<RewardedAd> loaded;
    // The callback writes to the local variable loaded by reference, so it has to run before this
    // method returns. The Advance below sees to that as long as the load takes no more than 1.5
    // seconds.
    ads->LoadRewarded(Unit(AdFormat::Rewarded), {},
                      [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
                        // The error is read only when there is no advert, so a failed load has to
                        // come with an error.
                        events.Add(ad ? "loaded" : "load failed " + std::to_string(error->code));
                        loaded = std::move(ad);
                      });
    Advance(1.5);
    return loaded;
  }

  std::shared_ptr<AdSimulation> sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
  std::shared_ptr<SimulatedMobileAds> ads = std::make_shared<SimulatedMobileAds>(sim);
  EventLog events;
};

TEST_F(MobileAdsTest, RewardedAdRunsThroughEachSimulatedOutcome) {
  // None stands for the cases that end before a user could act: the load or the show has already
  // failed.
  enum class User { None, WaitsToTheEnd, ClosesEarly };
  const struct {
    const char* name;
    Settings settings;
    User user;
    std::string expected;
  } cases[] = {
      {"no fill", {{"admob.rewarded.fill", false}}, User::None, "load failed 3"},
      {"show fails", {{"admob.rewarded.showFails", true}}, User::None, "loaded,failed 4"},
      {"watched to the end",
       {{"admob.rewarded.userClicks", true}},
       User::WaitsToTheEnd,
       "loaded,opened,impression,paid 10000 USD,clicked,reward 100 coins,closed"},
      {"user closes early",
       {},
       User::ClosesEarly,
       "loaded,opened,impression,paid 10000 USD,closed"},
      {"simulated user does not watch",
       {{"admob.rewarded.userWatchesToEnd", false}},
       User::WaitsToTheEnd,
       "loaded,opened,impression,paid 10000 USD,closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new simulation with default settings and an empty screen. The client
    // must be rebuilt after it, since it is tied to the simulation it was given.
    sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
    ads = std::make_shared<SimulatedMobileAds>(sim);
    events.Clear();
    Apply(c.settings);
    auto ad = LoadRewarded();
    // In the "no fill" case there is no advert, and "load failed 3" is the whole sequence.
    if (ad) {
      EXPECT_TRUE(ad->CanShowAd());
      EXPECT_TRUE(ad->GetResponseInfo().has_value());
      Watch(ad);
      ad->Show([this](const Reward& r) {
        events.Add("reward " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
      });
      // No Advance has happened since Show, so the advert counts as used from the call itself and
      // not from the moment it opens.
      EXPECT_FALSE(ad->CanShowAd());
      Advance(0.0);
      if (c.user == User::ClosesEarly) {
        // Two seconds in, the close is allowed but the reward is not yet earned, so the sequence
        // ends in "closed" with no "reward".
        Advance(2.0);
        ASSERT_TRUE(sim->screen().CloseEarly());
        Advance(0.0);
      } else if (c.user == User::WaitsToTheEnd) {
        // Fifteen seconds cover the full advert. In the last case the simulated user gives up all
        // the same, and the reward stays out although the time has passed.
        Advance(15.0);
      }
      Advance(60.0);  // nothing more turns up later
      EXPECT_FALSE(sim->screen().IsShowing());
    }
    EXPECT_EQ(events.Joined(), c.expected);
    // The fixture's destructor reaches only the simulation held at the end, so each case shuts
    // down its own. The last one is therefore shut down twice.
    sim->Shutdown();
  }
}

TEST_F(MobileAdsTest, ShowingAdTellsTheInterfaceWhatToDrawAndCountsDown) {
  // Sets both times explicitly, so the countdown figures below do not depend on the defaults.
  Apply({{"admob.interstitial.closeAfterSeconds", 6},
         {"admob.interstitial.closeButtonAfterSeconds", 2}});
  std::shared_ptr<InterstitialAd> ad;
  ads->LoadInterstitial(Unit(AdFormat::Interstitial), {},
                        [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
  Advance(1.0);
  ASSERT_TRUE(ad);
  // A loaded advert is not on screen until it is shown.
  EXPECT_FALSE(sim->screen().Current());
  ad->Show();
  Advance(0.0);
  auto showing = sim->screen().Current();
  ASSERT_TRUE(showing);
  EXPECT_EQ(showing->network, AdNetwork::AdMob);
  EXPECT_EQ(showing->format, AdFormat::Interstitial);
  EXPECT_DOUBLE_EQ(showing->secondsLeft, 6.0);
  EXPECT_FALSE(showing->canCloseEarly);
  EXPECT_FALSE(showing->rewarded);
  EXPECT_FALSE(sim->screen().CloseEarly()) << "close button not offered yet";
  Advance(2.5);
  showing = sim->screen().Current();
  ASSERT_TRUE(showing);
  // 6 seconds in total minus the 2.5 that have passed leaves 3.5, and the close button is offered
  // because 2.5 is past its 2 seconds.
  EXPECT_DOUBLE_EQ(showing->secondsLeft, 3.5);
  EXPECT_TRUE(showing->canCloseEarly);
  // The remaining 3.5 seconds bring the total to exactly 6, at which point the advert closes by
  // itself.
  Advance(3.5);
  EXPECT_FALSE(sim->screen().Current());
}

TEST_F(MobileAdsTest, AnAdShowsOnceAndASecondAdWaitsForTheScreen) {
  // Loaded before the rewarded advert is shown, so two usable adverts compete for one screen.
  std::shared_ptr<InterstitialAd> other;
  ads->LoadInterstitial(
      Unit(AdFormat::Interstitial), {},
      [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { other = a; });
  Advance(1.0);
  ASSERT_TRUE(other);
  EventLog otherEvents;
  other->OnAdFullScreenContentFailed.Add(
      [&](const AdError& e) { otherEvents.Add("failed " + std::to_string(e.code)); });
  other->OnAdFullScreenContentOpened.Add([&] { otherEvents.Add("opened"); });

  auto rewarded = LoadRewarded();
  Watch(rewarded);
  rewarded->Show(nullptr);
  // The second Show of the same advert must fail as already used; the last check finds that error
  // in the log.
  rewarded->Show(nullptr);
  Advance(0.0);
  other->Show();
  Advance(0.0);
  EXPECT_EQ(otherEvents.Joined(), "failed " + std::to_string(kAdErrorAnotherAdShowing));
  // Being refused because the screen is taken does not use the advert up, unlike a Show that goes
  // ahead.
  EXPECT_TRUE(other->CanShowAd()) << "still good once the screen is free";
  // Lets the rewarded advert run to its end and free the screen, so the retry can open.
  Advance(15.0);
  other->Show();
  Advance(0.0);
  // The literal 3 is the value of kAdErrorAnotherAdShowing, as the comparison above shows when
  // read with this one.
  EXPECT_EQ(otherEvents.Joined(), "failed 3,opened");
  EXPECT_NE(events.Joined().find("failed " + std::to_string(kAdErrorAlreadyUsed)),
            std::string::npos);
}

TEST_F(MobileAdsTest, EventsArriveOnTheAdThreadUnlessHandedToTheMainThread) {
  // Both rounds use the same client, which shows that the option can be switched between adverts.
  for (bool onMain : {false, true}) {
    SCOPED_TRACE(onMain ? "main thread" : "ad thread");
    events.Clear();
    // Set before the load, because the load callback follows the option too.
    ads->SetRaiseAdEventsOnMainThread(onMain);
    std::shared_ptr<InterstitialAd> ad;
    ads->LoadInterstitial(Unit(AdFormat::Interstitial), {},
                          [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) {
                            events.Add("loaded");
                            ad = a;
                          });
    Advance(1.0);
    if (onMain) {
      EXPECT_EQ(events.size(), 0u) << "delivered before the main thread drained its queue";
      // Without this drain the callback would not have run and ad would still be null.
      sim->mainThread().Drain();
    }
    ASSERT_TRUE(ad);
    Watch(ad);
    ad->Show();
    Advance(5.0);
    if (onMain) {
      // The advert has opened and closed by now, yet the log holds only the load: all four later
      // events are waiting in the main thread's queue.
      EXPECT_EQ(events.Joined(), "loaded");
      sim->mainThread().Drain();
    }
    EXPECT_EQ(events.Joined(), "loaded,opened,impression,paid 5000 USD,closed");
    if (onMain) {
      EXPECT_TRUE(events.AllOn(std::this_thread::get_id()));
    } else {
      EXPECT_TRUE(events.AllOn(sim->scheduler().workerId()));
    }
  }
}

TEST_F(MobileAdsTest, BannerRecordsOneImpressionPerLoadWhileOnScreen) {
  auto banner = ads->CreateBanner(Unit(AdFormat::Banner), AdSize::Banner(), AdPosition::Bottom);
  banner->OnBannerAdLoaded.Add([this] { events.Add("loaded"); });
  banner->OnBannerAdLoadFailed.Add([this](const AdError&) { events.Add("load failed"); });
  banner->OnAdImpressionRecorded.Add([this] { events.Add("impression"); });
  banner->OnAdPaid.Add([this](const AdValue&) { events.Add("paid"); });
  // Hidden before the load, so the load alone must produce "loaded" without an impression.
  banner->Hide();
  banner->LoadAd({});
  Advance(0.5);
  EXPECT_EQ(events.Joined(), "loaded");
  EXPECT_TRUE(banner->IsLoaded());
  EXPECT_FALSE(banner->IsVisible());
  banner->Show();
  banner->Hide();
  // Shown twice within one load, but the sequence below has a single impression and a single
  // payment.
  banner->Show();
  Advance(0.0);
  EXPECT_EQ(events.Joined(), "loaded,impression,paid");
  EXPECT_TRUE(banner->IsVisible());
  banner->SetPosition(AdPosition::Top);
  EXPECT_EQ(banner->position(), AdPosition::Top);

  // The new load fails, which adds "load failed" but no further impression.
  Apply({{"admob.banner.fill", false}});
  banner->LoadAd({});
  Advance(0.5);
  EXPECT_EQ(events.Joined(), "loaded,impression,paid,load failed");

  Apply({{"admob.banner.fill", true}});
  banner->LoadAd({});
  // The load is still pending when the banner is destroyed. Fill is on again, so without the
  // cancellation "loaded" would appear within the second that follows.
  banner->Destroy();
  Advance(1.0);
  EXPECT_EQ(events.Joined(), "loaded,impression,paid,load failed") << "load after Destroy";
  EXPECT_FALSE(banner->IsVisible());
}

TEST_F(MobileAdsTest, InitializeAndAppStateReachTheGameOffTheMainThread) {
  ads->OnAppStateChanged.Add(
      [this](AppState s) { events.Add(s == AppState::Foreground ? "foreground" : "background"); });
  ads->Initialize([this](const InitializationStatus& status) {
    events.Add("initialized " + std::to_string(status.adapters.size()));
  });
  // Sent after Initialize but logged before it completes: state changes are delivered as soon as
  // the worker runs, while initialisation needs part of the half second below.
  ads->NotifyAppStateChanged(AppState::Background);
  ads->NotifyAppStateChanged(AppState::Foreground);
  Advance(0.0);
  EXPECT_EQ(events.Joined(), "background,foreground");
  Advance(0.5);
  EXPECT_EQ(events.Joined(), "background,foreground,initialized 1");
  EXPECT_TRUE(events.NoneOn(std::this_thread::get_id()));

  // The configuration is stored without waiting, so it can be read back with no Advance in
  // between.
  RequestConfiguration configuration;
  configuration.maxAdContentRating = MaxAdContentRating::T;
  configuration.tagForUnderAgeOfConsent = RequestTag::Yes;
  ads->SetRequestConfiguration(configuration);
  EXPECT_EQ(ads->GetRequestConfiguration().maxAdContentRating, MaxAdContentRating::T);
  EXPECT_EQ(ads->GetRequestConfiguration().tagForUnderAgeOfConsent, RequestTag::Yes);
}

TEST_F(MobileAdsTest, LogNamesTheNetworkAndFormatButNeverAWholeId) {
  // In place before the first call, so the records cover initialisation as well as the load.
  LogCapture capture;
  ads->Initialize(nullptr);
  auto ad = LoadRewarded();
  ASSERT_TRUE(ad);
  EXPECT_TRUE(capture.Contains("[AdMob] rewarded "));
  EXPECT_TRUE(capture.Contains("load requested"));
  EXPECT_TRUE(capture.Contains("[AdMob] rewarded ca-a"));
  // Some lines do show the start of an id, such as "ca-a", so each record is searched for the
  // complete unit id and app id.
  for (const auto& record : capture.Records()) {
    EXPECT_EQ(record.message.find(Unit(AdFormat::Rewarded)), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find(sim->settings().AppId(AdNetwork::AdMob)), std::string::npos)
        << record.message;
  }
}

TEST_F(MobileAdsTest, OtherFullScreenFormatsFollowTheSameContract) {
  std::shared_ptr<AppOpenAd> appOpen;
  std::shared_ptr<RewardedInterstitialAd> rewardedInterstitial;
  ads->LoadAppOpen(Unit(AdFormat::AppOpen), {},
                   [&](std::shared_ptr<AppOpenAd> a, std::optional<AdError>) { appOpen = a; });
  ads->LoadRewardedInterstitial(Unit(AdFormat::RewardedInterstitial), {},
                                [&](std::shared_ptr<RewardedInterstitialAd> a,
                                    std::optional<AdError>) { rewardedInterstitial = a; });
  // One wait serves both loads, which were requested together and can be pending at the same time.
  Advance(1.5);
  ASSERT_TRUE(appOpen && rewardedInterstitial);
  Watch(appOpen);
  appOpen->Show();
  // Enough for the app open advert to finish, which frees the screen for the next one.
  Advance(5.0);
  EXPECT_EQ(events.Joined(), "opened,impression,paid 3000 USD,closed");
  events.Clear();
  Watch(rewardedInterstitial);
  // Counted outside the event log, so the sequence at the end holds only what Watch records.
  int rewards = 0;
  rewardedInterstitial->Show([&](const Reward&) { ++rewards; });
  Advance(15.0);
  EXPECT_EQ(rewards, 1);
  rewardedInterstitial->Destroy();
  // Showing a destroyed advert reports "failed 2" to its listeners and pays nothing, so the count
  // stays at 1.
  rewardedInterstitial->Show([&](const Reward&) { ++rewards; });
  Advance(15.0);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(events.Joined(), "opened,impression,paid 8000 USD,closed,failed 2");
}

}  // namespace
}  // namespace lw::services
