/*
 * Checks the ad services as a world provides them: stepping frames moves the simulated networks
 * forward and delivers their events, and settings are layered from two JSON files. EventLog notes
 * the thread of each event, which lets the first test tell main-thread delivery from
 * network-thread delivery.
 */
#include "platform/services/ad_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;

TEST(AdServices, HeadlessFramesDriveTheSimulationAndHandEventsToTheMainThread) {
  World world;
  AdServices& services = world.GetService<AdServices>();
  ASSERT_EQ(services.scheduler().mode(), TaskScheduler::Mode::Manual);
  // Affects the AdMob client only; the ironSource listener below serves as the contrast.
  services.mobileAds().SetRaiseAdEventsOnMainThread(true);

  EventLog events;
  std::uint64_t loadedFrame = 0;
  std::shared_ptr<InterstitialAd> ad;
  // The callback writes to locals by reference, so they have to outlive the load. Taking over the
  // loaded advert is also what ends the wait loop.
  services.mobileAds().LoadInterstitial(
      services.settings().UnitId(AdNetwork::AdMob, AdFormat::Interstitial), {},
      [&](std::shared_ptr<InterstitialAd> loaded, std::optional<AdError>) {
        events.Add("loaded");
        loadedFrame = world.clock().frameCount();
        ad = std::move(loaded);
      });
  EventLog ironSource;
  services.levelPlay().interstitialEvents.onAdReady.Add(
      [&](const LevelPlayAdInfo&) { ironSource.Add("ready"); });
  services.levelPlay().Init(services.settings().AppId(AdNetwork::IronSource));
  services.levelPlay().LoadInterstitial();

  for (int frame = 0; frame < 90 && !ad; ++frame) world.Step();
  ASSERT_TRUE(ad);
  // A 1 s load at 60 frames a second lands in frame 60 (or the next, by rounding).
  EXPECT_GE(loadedFrame, 60u);
  EXPECT_LE(loadedFrame, 61u);
  EXPECT_TRUE(events.AllOn(std::this_thread::get_id()));
  EXPECT_TRUE(ironSource.NoneOn(std::this_thread::get_id())) << "ironSource stays on its thread";

  // Added before Show so that the closing cannot be missed.
  ad->OnAdFullScreenContentClosed.Add([&] { events.Add("closed"); });
  ad->Show();
  // One frame is enough to bring the advert up. The loop after it allows at most 360 frames for it
  // to close by itself.
  world.Step();
  ASSERT_TRUE(services.screen().Current());
  for (int frame = 0; frame < 6 * 60 && services.screen().IsShowing(); ++frame) world.Step();
  // The close event is handed over to the main thread, so it gets one more frame to arrive.
  world.Step();
  EXPECT_EQ(events.Joined(), "loaded,closed");
}

TEST(AdServices, SettingsFromContentThenCommandLineFile) {
  World world;
  AdServices& services = world.GetService<AdServices>();
  testing::TempFiles files;
  // Overrides a single value, leaving everything else to the content file.
  const auto overrideFile =
      files.Write("cli.json", R"({"admob": {"interstitial": {"fill": false}}})");
  std::vector<std::string> errors;
  EXPECT_TRUE(services.LoadSettings(
      std::filesystem::path(LW_SERVICES_CONTENT_DIR) / "ads" / "simulation.json", overrideFile,
      errors));
  EXPECT_TRUE(errors.empty());
  // The JSON false is read as a fill rate of 0.0. Rewarded, which the override does not mention,
  // keeps 1.0, so the second file is merged in rather than replacing the first.
  EXPECT_EQ(services.settings().Format(AdNetwork::AdMob, AdFormat::Interstitial).fill, 0.0);
  EXPECT_EQ(services.settings().Format(AdNetwork::AdMob, AdFormat::Rewarded).fill, 1.0);
}

}  // namespace
}  // namespace lw::services
