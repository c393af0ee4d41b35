/*
 * Checks timed scene changes and a timed banner cover by stepping a world by hand and looking at
 * its state between steps. The base fixture starts each test in MainMenu, and the fader tests ask
 * for another scene and watch the active scene name. The derived fixture adds an ads object and a
 * hidden cover, and switching the cover on starts its five seconds.
 */
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "frontend/dummy_loading.h"
#include "frontend/fader.h"
#include "frontend/registration.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/menu/menu_game_link.h"

namespace lw {
namespace {

class TransitionsTest : public ::testing::Test {
 protected:
  TransitionsTest() {
    RegisterFrontend(registry);
    registry.InstallDispatcher(world);
    world.scenes().SetBuildList({"MainMenu", "LoadingScreen", "Outpost"});
    world.scenes().LoadSceneNow("MainMenu");
  }
  // Turns seconds into whole steps, sixty to the second. The added half rounds to the nearest
  // step, so 0.45 s gives 27 even if the float product lands just below it.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.Step();
  }
  // Declared before the world, so it is destroyed after it and outlives the dispatcher installed
  // there.
  ComponentRegistry registry;
  World world;
};

TEST_F(TransitionsTest, FaderSwitchesAfterOneSecondToTheLastSceneAskedFor) {
  auto* fader = world.CreateObject("Fader")->AddComponent<Fader>();
  fader->FadeIntoLevel("Outpost");
  Run(0.5f);
  // The second request replaces the target but does not restart the second: the switch is due by
  // 1.15 s, only 0.65 s after this call.
  fader->FadeIntoLevel("LoadingScreen");
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
  Run(0.45f);
  EXPECT_EQ(world.scenes().activeSceneName(), "MainMenu") << "not before the second is up";
  Run(0.2f);
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen");
  Run(1.5f);
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen") << "the replaced read never lands";
}

// The menu kit's scene changes (a slot loaded from the load screen) fade through the scene's
// fader; a switched-off fader leaves them to the kit, and a fader that went stops listening.
TEST_F(TransitionsTest, KitSceneChangesFadeThroughTheActiveFader) {
  SceneObject* off = world.CreateObject("SpareFader");
  off->AddComponent<Fader>();
  off->SetActive(false);
  // The scene change destroys the object, so the later check goes through this Ref and not the raw
  // pointer.
  Ref<SceneObject> spare = off;
  auto* fader = world.CreateObject("Fader")->AddComponent<Fader>();
  MenuGameLink::SwitchScene(world, "LoadingScreen");
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
  Run(0.5f);
  EXPECT_EQ(world.scenes().activeSceneName(), "MainMenu") << "the screen is still darkening";
  Run(0.7f);
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen");

  // Both faders went with the main menu, and their listeners with them.
  EXPECT_FALSE(spare);
  EXPECT_TRUE(world.GetService<MenuGameLink>().onFadeToScene.empty());
  MenuGameLink::SwitchScene(world, "Outpost");
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "Outpost") << "no fader: the kit switches itself";
}

class DummyLoadingTest : public TransitionsTest {
 protected:
  DummyLoadingTest() {
    ads = world.CreateObject("Ads");
    ads->AddComponent<AdsManager>();
    cover = world.CreateObject("Cover");
    // Switched off before the component is added, so the showing starts only when a test activates
    // the cover.
    cover->SetActive(false);
    cover->AddComponent<DummyLoading>();
  }
  // Runs before the base fixture's world goes, so the ads object is taken down while that world is
  // still whole.
  ~DummyLoadingTest() override { world.DestroyImmediate(ads); }
  const AdsManager::Requests& requests() { return AdsManager::Instance->requests(); }

  SceneObject* ads = nullptr;
  SceneObject* cover = nullptr;
};

TEST_F(DummyLoadingTest, ShowsTheLargeBannerForFiveSeconds) {
  cover->SetActive(true);
  EXPECT_EQ(requests().largeBannerShown, 1);
  EXPECT_EQ(AdsManager::Instance->lastLargeBannerPosition(), services::AdPosition::BottomLeft);
  Run(4.9f);
  EXPECT_TRUE(cover->activeSelf());
  // 294 steps and then 12 more put the two checks at 4.9 s and 5.1 s, either side of the limit.
  Run(0.2f);
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_EQ(requests().largeBannerHidden, 1);
}

TEST_F(DummyLoadingTest, HidingEarlyTakesTheBannerDownAtOnce) {
  cover->SetActive(true);
  Run(1.0f);
  cover->SetActive(false);
  EXPECT_EQ(requests().largeBannerHidden, 1);
  Run(5.0f);  // the pending TurnOff still runs, to no further effect
  EXPECT_FALSE(cover->activeSelf());
  EXPECT_EQ(requests().largeBannerHidden, 1);
}

}  // namespace
}  // namespace lw
