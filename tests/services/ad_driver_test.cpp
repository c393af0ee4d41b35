/*
 * Runs an AdDriver against simulated ad networks in a headless world, so no real advert or clock
 * is involved. A Rig joins the world, its ad services, a log capture and the driver; a test
 * adjusts the simulation settings, makes requests and then steps frames, because loads finish only
 * as frames pass. Results are read back from three places: the driver's tagged log lines, its
 * ready state and the list of banners on screen. Refused calls are judged by their return value
 * and error text instead.
 */
#include "platform/services/ad_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/ad_services.h"

namespace lw::services {
namespace {

// Ends in a space, so cutting the tag off leaves a line that starts with the network name.
constexpr std::string_view kTag = "[scenario] ";

// Fills in an order so that a test names only what it cares about. The defaults ask for a banner
// at the bottom with neither a size name nor a custom size; the full-screen requests leave them
// untouched.
AdOrder Order(AdNetwork network, AdFormat format, std::string size = "",
              AdPosition position = AdPosition::Bottom,
              std::optional<AdSize> customSize = std::nullopt) {
  AdOrder order;
  order.network = network;
  order.format = format;
  order.size = std::move(size);
  order.position = position;
  order.customSize = customSize;
  return order;
}

// A headless world with the simulated networks and a driver, stepped at 60 frames a second.
struct Rig {
  // The initialisers depend on the member order below: the world must exist before its services
  // are fetched, and the services before the driver is built on them.
  Rig() : services(world.GetService<AdServices>()), driver(std::make_unique<AdDriver>(services)) {}

  // Takes a dotted path such as "admob.rewarded.closeAfterSeconds". A failed ASSERT here returns
  // from this helper only, so the test is marked as failed but its body carries on; the same goes
  // for Request and Show.
  void Set(const std::string& path, const nlohmann::json& value) {
    ASSERT_TRUE(services.settings().Set(path, value)) << path;
  }
  void RunFor(double seconds) {
    // Adding 0.5 before the cut to int rounds to the nearest frame, so a product that falls a hair
    // short of a whole number does not lose one: 0.1 s gives 6 frames and 0.6 s gives 36.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) world.Step();
  }
  // Steps until `done` holds; false after `seconds` without it.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each step, so one that already holds costs no frame. It is
    // asked once more after the loop, so a change made by the very last step still counts.
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && !done(); ++i) world.Step();
    return done();
  }
  // The driver's own lines, without the tag: "AdMob rewarded loaded,AdMob rewarded opened".
  std::string Lines() const {
    std::string out;
    for (const LogRecord& r : log.Records()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. Lines that merely contain the tag further in, or lack it, are skipped.
      if (r.message.rfind(kTag, 0) != 0) continue;
      // The comma goes in front of every line but the first, so one line comes out bare and no
      // lines give an empty string.
      if (!out.empty()) out += ",";
      out += r.message.substr(kTag.size());
    }
    return out;
  }
  void Request(AdNetwork network, AdFormat format) {
    std::string error;
    ASSERT_TRUE(driver->Request(Order(network, format), error)) << error;
  }
  void Show(AdNetwork network, AdFormat format) {
    std::string error;
    ASSERT_TRUE(driver->Show(network, format, error)) << error;
  }

  // Members are destroyed in reverse order. The driver goes first, while the services it refers to
  // are still there, and the capture goes last, so it is in place for the whole life of the world.
  LogCapture log;
  World world;
  AdServices& services;
  std::unique_ptr<AdDriver> driver;
};

// Each case plays one advert from request to close. The expected strings also pin the differences
// between networks: Unity Ads adds the final state to its closing line and gives no amount with
// its reward, while the other two report 100 coins.
TEST(AdDriver, RewardedVideoPaysOnlyWhenWatchedToTheEndOnEveryNetwork) {
  const struct {
    AdNetwork network;
    bool closeEarly;
    std::string expected;
  } cases[] = {
      {AdNetwork::AdMob, false,
       "AdMob rewarded loaded,AdMob rewarded opened,AdMob rewarded earned a reward: 100 coins,"
       "AdMob rewarded closed"},
      {AdNetwork::AdMob, true, "AdMob rewarded loaded,AdMob rewarded opened,AdMob rewarded closed"},
      {AdNetwork::IronSource, false,
       "ironSource rewarded loaded,ironSource rewarded opened,"
       "ironSource rewarded earned a reward: 100 coins,ironSource rewarded closed"},
      {AdNetwork::IronSource, true,
       "ironSource rewarded loaded,ironSource rewarded opened,ironSource rewarded closed"},
      {AdNetwork::UnityAds, false,
       "Unity Ads rewarded loaded,Unity Ads rewarded opened,Unity Ads rewarded earned a reward,"
       "Unity Ads rewarded closed (COMPLETED)"},
      {AdNetwork::UnityAds, true,
       "Unity Ads rewarded loaded,Unity Ads rewarded opened,Unity Ads rewarded closed (SKIPPED)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(DisplayName(c.network)) + (c.closeEarly ? " closed early" : ""));
    Rig rig;
    // Three seconds sits between the two waits below: the early close comes after about one
    // second, well before the advert would end, and the natural end falls inside the four seconds
    // allowed.
    rig.Set(std::string(SettingsKey(c.network)) + ".rewarded.closeAfterSeconds", 3.0);
    rig.Request(c.network, AdFormat::Rewarded);
    // No frame has run since the request, so the load cannot have finished yet.
    EXPECT_FALSE(rig.driver->IsReady(c.network, AdFormat::Rewarded));
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.driver->IsReady(c.network, AdFormat::Rewarded); }, 5.0))
        << rig.Lines();
    rig.Show(c.network, AdFormat::Rewarded);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.services.screen().IsShowing(); }, 1.0));
    EXPECT_FALSE(rig.driver->IsReady(c.network, AdFormat::Rewarded)) << "used up by the show";
    if (c.closeEarly) {
      rig.RunFor(1.0);
      ASSERT_TRUE(rig.services.screen().CloseEarly());
    }
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.services.screen().IsShowing(); }, 4.0));
    // Six more frames let events raised by the closing reach the log before the whole sequence is
    // compared.
    rig.RunFor(0.1);
    EXPECT_EQ(rig.Lines(), c.expected);
  }
}

// Both shows happen in one world on one load, so the single expected string covers the normal run
// and the refused repeat.
TEST(AdDriver, EachAdMobFullScreenFormatLoadsAndShowsOnce) {
  for (AdFormat format :
       {AdFormat::Interstitial, AdFormat::AppOpen, AdFormat::RewardedInterstitial}) {
    const std::string name = "AdMob " + std::string(SettingsKey(format));
    SCOPED_TRACE(name);
    Rig rig;
    // With a two second advert, the three seconds run after the first show are enough for it to
    // close before the second show is tried.
    rig.Set("admob." + std::string(SettingsKey(format)) + ".closeAfterSeconds", 2.0);
    rig.Request(AdNetwork::AdMob, format);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.driver->IsReady(AdNetwork::AdMob, format); }, 3.0));
    rig.Show(AdNetwork::AdMob, format);
    rig.RunFor(3.0);
    // The driver itself accepts this call, since rig.Show asserts success. The refusal arrives
    // afterwards as a "failed to show" line, which is why frames are run before comparing.
    rig.Show(AdNetwork::AdMob, format);  // the client refuses an advert it already showed
    rig.RunFor(0.1);
    std::string expected = name + " loaded," + name + " opened,";
    // Of the three formats, only the rewarded interstitial pays, and its reward line comes before
    // the closing line.
    if (format == AdFormat::RewardedInterstitial) expected += name + " earned a reward: 100 coins,";
    expected += name + " closed," + name + " failed to show: The ad has already been shown.";
    EXPECT_EQ(rig.Lines(), expected);
  }
}

// The texts are not uniform: ironSource rewarded says "unavailable", while the other cases say "No
// fill.".
TEST(AdDriver, NoFillIsReportedAsAFailedLoad) {
  const struct {
    AdNetwork network;
    AdFormat format;
    std::string expected;
  } cases[] = {
      {AdNetwork::AdMob, AdFormat::Interstitial, "AdMob interstitial failed to load: No fill."},
      {AdNetwork::AdMob, AdFormat::Banner, "AdMob banner failed to load: No fill."},
      {AdNetwork::IronSource, AdFormat::Interstitial,
       "ironSource interstitial failed to load: No fill."},
      {AdNetwork::IronSource, AdFormat::Rewarded,
       "ironSource rewarded failed to load: unavailable"},
      {AdNetwork::IronSource, AdFormat::Banner, "ironSource banner failed to load: No fill."},
      {AdNetwork::UnityAds, AdFormat::Rewarded, "Unity Ads rewarded failed to load: No fill."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Rig rig;
    // Builds a path such as "admob.interstitial.fill". It is set before the request so that the
    // load already sees it.
    rig.Set(
        std::string(SettingsKey(c.network)) + "." + std::string(SettingsKey(c.format)) + ".fill",
        false);
    rig.Request(c.network, c.format);
    rig.RunFor(3.0);
    // The exact match also rules out a second attempt: another failure line within these 180
    // frames would break it.
    EXPECT_EQ(rig.Lines(), c.expected);
    EXPECT_FALSE(rig.driver->IsReady(c.network, c.format));
    EXPECT_TRUE(rig.services.banners().Shown().empty());
  }
}

// Both requests are made before any frame runs, so the second arrives while the start caused by
// the first is still pending. One initialize line in the log with both formats ready shows that
// the second request waited for that start.
TEST(AdDriver, UnityAdsInitialisesOnceForRequestsMadeWhileItStarts) {
  Rig rig;
  rig.Request(AdNetwork::UnityAds, AdFormat::Interstitial);
  rig.Request(AdNetwork::UnityAds, AdFormat::Rewarded);
  rig.RunFor(2.5);
  EXPECT_TRUE(rig.driver->IsReady(AdNetwork::UnityAds, AdFormat::Interstitial)) << rig.Lines();
  EXPECT_TRUE(rig.driver->IsReady(AdNetwork::UnityAds, AdFormat::Rewarded)) << rig.Lines();
  EXPECT_EQ(rig.log.CountContaining("[Unity Ads] initialize requested"), 1u);

  Rig failing;
  // Must come before the request, because the request is what starts the initialisation. The
  // failure then surfaces as a failed load of the waiting format.
  failing.Set("unityads.initFails", true);
  failing.Request(AdNetwork::UnityAds, AdFormat::Interstitial);
  failing.RunFor(1.0);
  EXPECT_EQ(failing.Lines(), "Unity Ads interstitial failed to load: Simulated init failure.");
}

TEST(AdDriver, BannersGoUpWhenLoadedAndHideMoveAndDestroyAtOnce) {
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.driver->Request(
      Order(AdNetwork::AdMob, AdFormat::Banner, "mediumRectangle", AdPosition::BottomLeft), error))
      << error;
  ASSERT_TRUE(rig.driver->Request(
      Order(AdNetwork::IronSource, AdFormat::Banner, "", AdPosition::Top), error))
      << error;
  // 36 frames are enough for both banners to load. They go up without a Show call.
  rig.RunFor(0.6);
  EXPECT_TRUE(rig.driver->IsReady(AdNetwork::AdMob, AdFormat::Banner));
  EXPECT_TRUE(rig.driver->IsReady(AdNetwork::IronSource, AdFormat::Banner));
  auto shown = rig.services.banners().Shown();
  ASSERT_EQ(shown.size(), 2u);
  // The list follows the order of the requests here, so AdMob is at index 0 and ironSource at
  // index 1. The size key "mediumRectangle" comes back as a readable name.
  EXPECT_EQ(shown[0].sizeName, "medium rectangle");
  EXPECT_EQ(shown[0].position, AdPosition::BottomLeft);
  EXPECT_EQ(shown[1].network, AdNetwork::IronSource);
  EXPECT_EQ(shown[1].position, AdPosition::Top);

  // No frame is stepped between these calls and the check below, so both must take effect
  // immediately. Hiding ironSource leaves the moved AdMob banner as the only entry.
  ASSERT_TRUE(rig.driver->Move(AdNetwork::AdMob, AdPosition::Center, error)) << error;
  ASSERT_TRUE(rig.driver->Hide(AdNetwork::IronSource, error)) << error;
  shown = rig.services.banners().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].position, AdPosition::Center);

  // A second request replaces the held view; the old one leaves the screen.
  ASSERT_TRUE(rig.driver->Request(
      Order(AdNetwork::AdMob, AdFormat::Banner, "", AdPosition::Top, AdSize{468, 60}), error))
      << error;
  // Empty for two reasons: the ironSource banner is still hidden, and the new AdMob view has not
  // loaded yet.
  EXPECT_TRUE(rig.services.banners().Shown().empty());
  rig.RunFor(0.6);
  shown = rig.services.banners().Shown();
  ASSERT_EQ(shown.size(), 1u);
  // The order gave no size name, only 468 by 60, and the view still reports the standard name for
  // those dimensions.
  EXPECT_EQ(shown[0].sizeName, "full banner");

  ASSERT_TRUE(rig.driver->Destroy(AdNetwork::AdMob, AdFormat::Banner, error)) << error;
  EXPECT_TRUE(rig.services.banners().Shown().empty());
  EXPECT_FALSE(rig.driver->IsReady(AdNetwork::AdMob, AdFormat::Banner));
}

// Each case makes one call that must be refused at once, with a reason in the error string; no
// frames are stepped.
TEST(AdDriver, CallsThatMakeNoSenseSayWhy) {
  using Call = std::function<bool(AdDriver&, std::string&)>;
  const struct {
    const char* what;
    Call call;
    const char* error;
  } cases[] = {
      {"ironSource app-open",
       [](AdDriver& d, std::string& e) {
         return d.Request(Order(AdNetwork::IronSource, AdFormat::AppOpen), e);
       },
       "ironSource has no appOpen adverts"},
      {"Unity Ads banner",
       [](AdDriver& d, std::string& e) {
         return d.Request(Order(AdNetwork::UnityAds, AdFormat::Banner), e);
       },
       "Unity Ads has no banner adverts"},
      {"AdMob show before any load",
       [](AdDriver& d, std::string& e) {
         return d.Show(AdNetwork::AdMob, AdFormat::Interstitial, e);
       },
       "no AdMob interstitial has loaded"},
      {"unknown AdMob size",
       [](AdDriver& d, std::string& e) {
         return d.Request(Order(AdNetwork::AdMob, AdFormat::Banner, "huge"), e);
       },
       "AdMob has no banner size \"huge\""},
      {"empty custom size",
       [](AdDriver& d, std::string& e) {
         // A width of zero makes the size unusable even though the height is valid.
         return d.Request(
             Order(AdNetwork::AdMob, AdFormat::Banner, "", AdPosition::Bottom, AdSize{0, 50}), e);
       },
       "AdMob has no banner size"},
      {"ironSource banner in a corner",
       [](AdDriver& d, std::string& e) {
         return d.Request(Order(AdNetwork::IronSource, AdFormat::Banner, "", AdPosition::TopLeft),
                          e);
       },
       "ironSource banners go at the top or the bottom"},
      {"moving the ironSource banner",
       [](AdDriver& d, std::string& e) {
         // Top is a position the ironSource banner may be requested at, so the refusal is about
         // moving, not about the place.
         return d.Move(AdNetwork::IronSource, AdPosition::Top, e);
       },
       "cannot be moved"},
      {"hiding a banner never requested",
       [](AdDriver& d, std::string& e) { return d.Hide(AdNetwork::AdMob, e); },
       "no AdMob banner was requested"},
      {"destroying nothing",
       [](AdDriver& d, std::string& e) {
         return d.Destroy(AdNetwork::AdMob, AdFormat::Rewarded, e);
       },
       "no AdMob rewarded is held"},
  };
  // One rig serves all the cases, so a refused request must leave nothing behind. The hide case
  // relies on this: it expects no AdMob banner to be held although two were asked for earlier in
  // the table.
  Rig rig;
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(c.call(*rig.driver, error)) << c.what;
    // Looks for the expected text anywhere in the message, so a case may give just the telling
    // part, such as "cannot be moved".
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(AdDriver, CompletionsAfterTheDriverIsGoneAreHarmless) {
  Rig rig;
  rig.Request(AdNetwork::AdMob, AdFormat::Interstitial);
  rig.Request(AdNetwork::IronSource, AdFormat::Rewarded);
  rig.Request(AdNetwork::UnityAds, AdFormat::Interstitial);
  // Dropped before the first frame, so all three loads finish with no driver left. The frames that
  // follow would expose a callback that still reached into it.
  rig.driver.reset();
  rig.RunFor(3.0);
  // AdMob's completion still reports (it was handed over with the request); the listeners of
  // the others were removed with the driver.
  EXPECT_EQ(rig.Lines(), "AdMob interstitial loaded");
}

}  // namespace
}  // namespace lw::services
