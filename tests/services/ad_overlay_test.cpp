/*
 * Loads the ad overlay prefab into a headless world and checks that banners held by the ad clients
 * turn into scene objects with the right rectangle, name and label. Tests never draw directly:
 * they call a client, step the world so the overlay picks up the change, then read the children of
 * the overlay's banner layer. Screen coordinates start at the bottom left with y going up. The
 * fixture also sets the process-wide resource loader, which it clears again when it ends.
 */
#include "platform/services/ad_overlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/services/ad_services.h"
#include "platform/services/overlay_registration.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/registration.h"

namespace lw::services {
namespace {

// The shipped overlay prefab in a headless world: the default 1280x720 screen and reference
// size, so one reference pixel is one screen pixel.
class AdOverlayTest : public ::testing::Test {
 protected:
  // The order matters: the component types are registered before the loader is built on the
  // registry, and the loader is installed before the prefab is loaded through Resources.
  AdOverlayTest() {
    RegisterUi(registry);
    RegisterAdOverlay(registry);
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    loader = ContentLoader::Create(LW_SERVICES_CONTENT_DIR, registry);
    Resources::SetLoader(loader);
    SceneObject* made = Instantiate(Resources::Load("Prefabs/AdOverlay"), world);
    // Stays null if the prefab cannot be made or has no AdOverlay. A constructor cannot stop the
    // test with ASSERT, so each test checks the pointer first.
    overlay = made ? made->GetComponent<AdOverlay>() : nullptr;
    world.Step();
  }
  // The loader setting is static and would otherwise outlast this fixture and carry over into the
  // next test.
  ~AdOverlayTest() override { Resources::SetLoader(nullptr); }

  AdServices& ads() { return world.GetService<AdServices>(); }
  // Waits up to 40 frames for the load, then steps once more so the overlay can draw the result. A
  // banner that never loads is returned all the same; the callers notice through the count of
  // drawn objects.
  std::shared_ptr<BannerView> LoadedBanner(AdSize size, AdPosition position) {
    auto banner = ads().mobileAds().CreateBanner(
        ads().settings().UnitId(AdNetwork::AdMob, AdFormat::Banner), size, position);
    banner->LoadAd({});
    for (int i = 0; i < 40 && !banner->IsLoaded(); ++i) world.Step();
    world.Step();
    return banner;
  }
  // The banner objects drawn now.
  std::vector<SceneObject*> Drawn() {
    std::vector<SceneObject*> out;
    // One test clears the banner layer on purpose, so a missing layer counts as nothing drawn.
    if (!overlay || !overlay->banners) return out;
    for (Transform* child : overlay->banners->transform().children()) {
      // Inactive children do not count, so a banner object that is switched off but not yet
      // removed is left out.
      if (child->gameObject().activeInHierarchy()) out.push_back(&child->gameObject());
    }
    return out;
  }
  // Expects the object to have a RectTransform; there is no null check.
  static UiRect RectOf(SceneObject* object) {
    return object->GetComponent<RectTransform>()->ScreenRect();
  }

  // Declared before the world, so it is destroyed after the world that its dispatcher was
  // installed in.
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
  AdOverlay* overlay = nullptr;
};

// Expected corners follow from a 300x250 banner on a 1280x720 screen: centred x is (1280 - 300) /
// 2 = 490, the right edge gives 980, the top gives 720 - 250 = 470 and the middle gives 235.
TEST_F(AdOverlayTest, BannerIsDrawnAtItsPositionWithItsSizeAndFollowsEachMove) {
  ASSERT_NE(overlay, nullptr);
  auto banner = LoadedBanner(AdSize::MediumRectangle(), AdPosition::Bottom);
  const struct {
    AdPosition position;
    glm::vec2 min;
  } cases[] = {
      {AdPosition::Bottom, {490, 0}},   {AdPosition::Top, {490, 470}},
      {AdPosition::TopLeft, {0, 470}},  {AdPosition::TopRight, {980, 470}},
      {AdPosition::BottomLeft, {0, 0}}, {AdPosition::BottomRight, {980, 0}},
      {AdPosition::Center, {490, 235}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PositionName(c.position)));
    banner->SetPosition(c.position);
    world.Step();
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u) << "a move redraws the same banner";
    EXPECT_EQ(RectOf(drawn[0]), (UiRect{c.min, c.min + glm::vec2(300, 250)}));
    EXPECT_EQ(drawn[0]->name(), "AdMob medium rectangle");
    auto* view = drawn[0]->GetComponent<AdBanner>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->position, PositionName(c.position));
    ASSERT_TRUE(view->label);
    EXPECT_EQ(view->label->text, "AdMob medium rectangle 300x250");
  }
}

// Each call is followed by exactly one step before the check, so a change that took two frames to
// show would fail.
TEST_F(AdOverlayTest, HideAndDestroyTakeTheBannerOffInTheFrameTheyAreCalledIn) {
  ASSERT_NE(overlay, nullptr);
  auto low = LoadedBanner(AdSize::Banner(), AdPosition::Bottom);
  auto& levelPlay = ads().levelPlay();
  levelPlay.Init(ads().settings().AppId(AdNetwork::IronSource));
  levelPlay.LoadBanner(LevelPlayBannerSize::Banner, LevelPlayBannerPosition::Top);
  for (int i = 0; i < 40 && Drawn().size() < 2; ++i) world.Step();
  auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->name(), "AdMob banner");
  // A 320x50 banner centred on 1280 runs from x 480 to 800. At the top it spans y 670 to 720.
  EXPECT_EQ(RectOf(drawn[0]), (UiRect{{480, 0}, {800, 50}}));
  EXPECT_EQ(drawn[1]->name(), "ironSource banner");
  EXPECT_EQ(RectOf(drawn[1]), (UiRect{{480, 670}, {800, 720}}));
  EXPECT_EQ(drawn[1]->GetComponent<AdBanner>()->label->text, "ironSource banner 320x50");

  low->Hide();
  world.Step();
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->name(), "ironSource banner");
  levelPlay.HideBanner();
  world.Step();
  EXPECT_TRUE(Drawn().empty());

  // Hiding kept both banners loaded, so they return in one frame without a new load.
  low->Show();
  levelPlay.DisplayBanner();
  world.Step();
  EXPECT_EQ(Drawn().size(), 2u);
  low->Destroy();
  levelPlay.DestroyBanner();
  world.Step();
  EXPECT_TRUE(Drawn().empty());
  // The first step only has to take the banners out of view. This second one gives the destroyed
  // objects time to leave the layer, which the child count below checks, inactive ones included.
  world.Step();
  EXPECT_EQ(overlay->banners->transform().children().size(), 0u) << "the objects are gone too";
}

TEST_F(AdOverlayTest, ShowsFromOtherThreadsReachTheScreenOnTheMainThread) {
  ASSERT_NE(overlay, nullptr);
  auto banner = LoadedBanner(AdSize::Banner(), AdPosition::TopRight);
  banner->Hide();
  world.Step();
  ASSERT_TRUE(Drawn().empty());

  // From the ad thread, as a completion handler of the game would.
  ads().scheduler().Schedule(0.0, [banner] { banner->Show(); });
  // This single step both runs the scheduled task and draws its result.
  world.Step();
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(RectOf(Drawn()[0]), (UiRect{{960, 670}, {1280, 720}}));

  // And from a thread of its own while frames run.
  std::atomic<bool> done{false};
  // The loop ends with i = 299, which is odd, so the last call is Show whatever the timing. The
  // lambda uses locals by reference and the thread must be joined before they go; an ASSERT placed
  // before the join could return early and end the process.
  std::thread flipper([&] {
    for (int i = 0; i < 300; ++i) {
      if (i % 2) {
        banner->Show();
      } else {
        banner->Hide();
      }
    }
    done = true;
  });
  while (!done) world.Step();
  flipper.join();
  // The last Show may have come after the final frame of the loop had already looked at the
  // banner, so one more frame is needed for a settled result.
  world.Step();
  ASSERT_EQ(Drawn().size(), 1u) << "the last call was a show";
}

// A scene may keep the close button after the overlay goes (the button moved elsewhere, or the
// overlay component removed): a click then reaches nobody.
TEST_F(AdOverlayTest, CloseButtonOutlivingTheOverlayCallsNothing) {
  ASSERT_NE(overlay, nullptr);
  Ref<Button> close = overlay->closeButton;
  ASSERT_TRUE(close);
  // Detached from the overlay's hierarchy so that the button does not depend on its old parent.
  close->transform().SetParent(nullptr);
  // Removes the component, not the scene object it sits on. The overlay pointer must not be used
  // after this.
  world.Destroy(overlay);
  world.Step();
  world.Step();
  ASSERT_TRUE(close);
  close->gameObject().SetActive(true);
  close->Click();
  world.Step();
  EXPECT_EQ(close->onClick.listenerCount(), 0u) << "the overlay's listener left with it";
}

TEST_F(AdOverlayTest, MissingDesignerFieldsAreReportedOnceAndDrawNothing) {
  ASSERT_NE(overlay, nullptr);
  for (const char* field : {"banners", "bannerTemplate"}) {
    SCOPED_TRACE(field);
    // A fresh capture for each field, so the count of one starts from zero and is not mixed with
    // the other.
    LogCapture log;
    // Keeps the layer reachable after the field is cleared, both for the child count and for
    // putting it back.
    Ref<SceneObject> layer = overlay->banners;
    TemplateRef templ = overlay->bannerTemplate;
    if (std::string(field) == "banners") {
      overlay->banners = nullptr;
    } else {
      overlay->bannerTemplate = {};
    }
    auto banner = LoadedBanner(AdSize::Banner(), AdPosition::Bottom);
    // The overlay has a banner to draw in all of these frames, yet the missing field may be logged
    // only once.
    for (int i = 0; i < 5; ++i) world.Step();
    EXPECT_EQ(log.CountContaining(std::string(field) + " is not set"), 1u);
    EXPECT_EQ(layer->transform().children().size(), 0u);
    overlay->banners = layer;
    overlay->bannerTemplate = templ;
    // The banner loaded while the field was missing now appears without a new request.
    world.Step();
    EXPECT_EQ(Drawn().size(), 1u) << "drawn once the field is back";
    // Leaves the layer empty for the next field, whose check expects no children.
    banner->Destroy();
    world.Step();
  }
}

}  // namespace
}  // namespace lw::services
