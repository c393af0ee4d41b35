/*
 * Checks what the banner board lists after each call to the two simulated ad clients, which share
 * one AdSimulation and so one board. Loads finish only when a test advances the manual scheduler,
 * whereas show, hide, move and destroy are checked with no Advance in between. Describe() turns
 * the board into one string, so a single comparison covers network, size, position and order. The
 * last test changes a banner from scheduled tasks while another thread reads the board.
 */
#include "platform/services/banner_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/services/level_play.h"
#include "platform/services/simulated_mobile_ads.h"

namespace lw::services {
namespace {

// What the board has up, as "AdMob medium rectangle 300x250 bottomRight; ...".
std::string Describe(const BannerBoard& board) {
  std::string out;
  for (const ShownBanner& b : board.Shown()) {
    if (!out.empty()) out += "; ";
    out += std::string(DisplayName(b.network)) + " " + b.sizeName + " " +
           std::to_string(b.size.width) + "x" + std::to_string(b.size.height) + " " +
           std::string(PositionName(b.position));
  }
  return out;
}

class BannerTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the simulation is shut down while both clients still
  // exist.
  ~BannerTest() override { sim->Shutdown(); }

  void Advance(double seconds) { sim->scheduler().Advance(seconds); }
  std::string Board() const { return Describe(sim->banners()); }
  std::shared_ptr<BannerView> Create(AdSize size, AdPosition position) {
    return ads->CreateBanner(sim->settings().UnitId(AdNetwork::AdMob, AdFormat::Banner), size,
                             position);
  }

  // Declared first because the two clients below are built from it; members are initialised in
  // declaration order.
  std::shared_ptr<AdSimulation> sim = std::make_shared<AdSimulation>(TaskScheduler::Mode::Manual);
  std::shared_ptr<SimulatedMobileAds> ads = std::make_shared<SimulatedMobileAds>(sim);
  std::shared_ptr<SimulatedLevelPlay> levelPlay = std::make_shared<SimulatedLevelPlay>(sim);
};

TEST_F(BannerTest, AdMobBannerIsUpOnlyWhileLoadedAndShownAndEveryChangeLandsAtOnce) {
  auto banner = Create(AdSize::MediumRectangle(), AdPosition::BottomRight);
  banner->LoadAd({});
  EXPECT_EQ(Board(), "") << "nothing to draw before the load";
  Advance(0.5);
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 bottomRight");

  // No Advance between the calls and the checks: the screen sees them at once.
  banner->SetPosition(AdPosition::TopLeft);
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 topLeft");
  banner->Hide();
  EXPECT_EQ(Board(), "");
  banner->SetPosition(AdPosition::Center);
  EXPECT_EQ(Board(), "") << "moving a hidden banner does not show it";
  banner->Show();
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 center");

  // A failed reload keeps the advert it has.
  ASSERT_TRUE(sim->settings().Set("admob.banner.fill", false));
  banner->LoadAd({});
  Advance(0.5);
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 center");

  banner->Destroy();
  EXPECT_EQ(Board(), "");
  // The test still holds the view after Destroy, so a late Show can reach it and must have no
  // effect.
  banner->Show();
  EXPECT_EQ(Board(), "") << "a destroyed banner stays down";
}

TEST_F(BannerTest, HiddenBeforeItLoadsStaysDownAndADroppedViewLeavesTheScreen) {
  auto low = Create(AdSize::Banner(), AdPosition::Bottom);
  auto large = Create(AdSize::MediumRectangle(), AdPosition::BottomLeft);
  low->LoadAd({});
  // Hide comes before the load has finished, so the view has to remember it: at 0.5 seconds both
  // banners are loaded but only the large one goes up.
  low->Hide();  // the game hides each banner as soon as it asks for it
  large->LoadAd({});
  Advance(0.5);
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 bottomLeft");
  low->Show();
  // The order is that of going up, not of creation: low was created first but is listed second,
  // because it was shown after large.
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 bottomLeft; AdMob banner 320x50 bottom");
  large->SetPosition(AdPosition::Top);
  EXPECT_EQ(Board(), "AdMob medium rectangle 300x250 top; AdMob banner 320x50 bottom")
      << "an update keeps the banner's place";

  // A new request replaces a view without destroying it; nothing could hide it any more.
  large.reset();
  EXPECT_EQ(Board(), "AdMob banner 320x50 bottom");
}

TEST_F(BannerTest, IronSourceBannerFollowsLoadDisplayHideAndDestroy) {
  levelPlay->Init(sim->settings().AppId(AdNetwork::IronSource));
  levelPlay->LoadBanner(LevelPlayBannerSize::Rectangle, LevelPlayBannerPosition::Top);
  EXPECT_EQ(Board(), "");
  Advance(0.5);
  EXPECT_EQ(Board(), "ironSource medium rectangle 300x250 top");
  levelPlay->HideBanner();
  EXPECT_EQ(Board(), "");
  levelPlay->DisplayBanner();
  EXPECT_EQ(Board(), "ironSource medium rectangle 300x250 top");

  // No Advance before the next check: the old banner must leave when the load is requested, not
  // when the new one arrives.
  levelPlay->LoadBanner(LevelPlayBannerSize::Large, LevelPlayBannerPosition::Bottom);
  EXPECT_EQ(Board(), "") << "the old banner goes while the new one loads";
  Advance(0.5);
  EXPECT_EQ(Board(), "ironSource large banner 320x90 bottom");

  levelPlay->LoadBanner(LevelPlayBannerSize::Smart, LevelPlayBannerPosition::Top);
  // The load above is still pending here. Half a second later it would have completed, so an empty
  // board shows that its result was discarded.
  levelPlay->DestroyBanner();
  Advance(0.5);
  EXPECT_EQ(Board(), "") << "a load that was out when the banner was destroyed";
  levelPlay->DisplayBanner();
  EXPECT_EQ(Board(), "") << "nothing loaded to display";
}

TEST_F(BannerTest, ShowsAndHidesFromTheAdThreadRaceNothing) {
  auto banner = Create(AdSize::Banner(), AdPosition::Top);
  banner->LoadAd({});
  Advance(0.5);
  // The worker flips the banner while this thread reads the board, as the overlay does.
  for (int i = 0; i < 50; ++i) {
    // The task copies the shared_ptr and i, so it owns what it needs however late it runs.
    sim->scheduler().Schedule(0.0, [banner, i] {
      if (i % 2) {
        banner->Show();
      } else {
        banner->Hide();
      }
    });
  }
  std::thread reader([this] {
    // Only the reading matters, not the result, which may catch the banner up or down. The value
    // of this loop is in running beside the flips, above all under a thread checker.
    for (int i = 0; i < 200; ++i) (void)sim->banners().Shown();
  });
  // The queued flips must have run before the final check. The last one has i = 49, which is odd,
  // so it calls Show and the banner ends up on the board.
  sim->scheduler().WaitIdle();
  reader.join();
  EXPECT_EQ(Board(), "AdMob banner 320x50 top") << "the last change wins";
}

}  // namespace
}  // namespace lw::services
