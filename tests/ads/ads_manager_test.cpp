/*
 * Runs the adverts manager in a headless world against simulated networks and checks which advert
 * reaches the screen, which log lines appear and when rewards are paid. The fixture builds the
 * world, the preference store and the build list; a test then changes network settings, makes a
 * manager and steps frames until a condition holds. Time passes only through World::Step, so the
 * waits are frame counts and need no real sleeping. Settings changed after loading affect later
 * loads, which is how tests empty one network at a time. The consent tests reuse the same rig but
 * start in the first scene of the build list.
 */
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/banner_manager.h"
#include "ads/consent_management_system.h"
#include "ads/demo_scene.h"
#include "ads/registration.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/services/ad_services.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

using services::AdNetwork;

// A headless world with the simulated networks, the preference store and the build list of the
// first scenes, stepped at 60 frames a second.
class AdsRig : public ::testing::Test {
 protected:
  // The local shared pointer ends with the constructor, so the raw `store` pointer relies on the
  // world keeping the service it is given here.
  AdsRig() {
    RegisterAds(registry);
    registry.InstallDispatcher(world);
    std::shared_ptr<PreferenceStore> shared(PreferenceStore::OpenInMemory());
    store = shared.get();
    world.AddService(shared);
    // The position in this list is the build index the tests compare with: Consent is 0, Startup 1
    // and MainMenu 2.
    world.scenes().SetBuildList({"Consent", "Startup", "MainMenu"});
    // Away from build index 1, so the app-open advert does not take the screen by itself.
    world.scenes().LoadSceneNow("MainMenu");
    // These unit ids have to match the ones MakeManager gives the manager, or its Unity Ads loads
    // would name units the simulated network was not told about.
    Set("unityads.units.interstitial", "unity-inter");
    Set("unityads.units.rewarded", "unity-rewarded");
  }
  // The manager outlives scene loads, so it is taken down here while the log, store and registry
  // still exist. Tests that never call MakeManager leave the pointer null.
  ~AdsRig() override {
    if (manager) world.DestroyImmediate(&manager->gameObject());
  }

  // A failed ASSERT leaves only this helper: the test is marked as failed but carries on with the
  // setting unchanged. The path is printed to show which setting was refused.
  void Set(const std::string& path, const nlohmann::json& value) {
    ASSERT_TRUE(net().settings().Set(path, value)) << path;
  }
  services::AdServices& net() { return world.GetService<services::AdServices>(); }

  // A manager whose designer fields are set before it wakes.
  AdsManager* MakeManager(const std::function<void(AdsManager&)>& configure = {}) {
    SceneObject* host = world.CreateObject("AdsManager");
    host->SetActive(false);
    auto* m = host->AddComponent<AdsManager>();
    // One id serves all three banners, so a single banner fill setting decides the outcome for
    // each of them.
    m->bannerIdLow = m->bannerIdMedium = m->largeBannerId = "admob-banner";
    m->interId = "admob-inter";
    m->rewardedId = "admob-rewarded";
    m->appOpenId = "admob-app-open";
    m->rewardedInterId = "admob-rewarded-inter";
    m->UnityId = "unity-game";
    m->unityInterId = "unity-inter";
    m->unityRewardedId = "unity-rewarded";
    m->ironsourceId = "is-key";
    // Runs after the defaults, so a test can override any of them, and before activation, so the
    // manager already sees the result when it wakes.
    if (configure) configure(*m);
    host->SetActive(true);
    // Only the first manager is remembered. A later call returns its own manager but leaves this
    // pointer alone, which the test with two managers depends on.
    if (!manager) manager = m;
    return m;
  }
  void RunFor(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product that lands just below a whole number
    // does not lose a step: 1.9 s gives 114 steps.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) world.Step();
  }
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    // The condition is tested before each step, so nothing is stepped when it already holds. It is
    // asked once more after the loop, so a change made by the last step still counts.
    for (int i = 0; i < static_cast<int>(seconds * 60.0) && !done(); ++i) world.Step();
    return done();
  }
  // Start-up done and every advert the networks fill has loaded (the slowest takes 1.5 s).
  void StartAndLoadAll() {
    MakeManager();
    // About 2 s pass before loading starts and the slowest load takes 1.5 s, so 4 s, or 240
    // frames, leaves roughly half a second to spare.
    RunFor(4.0);
  }
  std::optional<services::ShowingAd> OnScreen() { return net().screen().Current(); }
  void WaitForScreenToClear() {
    // Allows up to 1800 frames for the showing to end. As in Set, a failure is recorded here but
    // does not stop the calling test.
    ASSERT_TRUE(RunUntil([&] { return !OnScreen(); }, 30.0));
  }

  // Members are destroyed in reverse order, so the registry, whose dispatcher was installed in the
  // world, must stay declared before the world.
  ComponentRegistry registry;
  World world;
  LogCapture log;
  PreferenceStore* store = nullptr;
  AdsManager* manager = nullptr;
};

// No frame is stepped, so the ids must already be replaced when MakeManager activates the host.
// The seven are three banners, interstitial, rewarded, app open and rewarded interstitial; the
// Unity Ads and ironSource ids keep their values.
TEST_F(AdsRig, TestModeReplacesTheSevenAdMobIdsOnly) {
  MakeManager([](AdsManager& m) { m.isTestMode = true; });
  for (const std::string* id :
       {&manager->bannerIdLow, &manager->bannerIdMedium, &manager->largeBannerId}) {
    EXPECT_EQ(*id, AdsManager::kTestBannerId);
  }
  EXPECT_EQ(manager->interId, AdsManager::kTestInterstitialId);
  EXPECT_EQ(manager->rewardedId, AdsManager::kTestRewardedId);
  EXPECT_EQ(manager->appOpenId, AdsManager::kTestAppOpenId);
  EXPECT_EQ(manager->rewardedInterId, AdsManager::kTestRewardedInterId);
  EXPECT_EQ(manager->UnityId, "unity-game");
  EXPECT_EQ(manager->unityInterId, "unity-inter");
  EXPECT_EQ(manager->unityRewardedId, "unity-rewarded");
  EXPECT_EQ(manager->ironsourceId, "is-key");
}

TEST_F(AdsRig, StartUpLoadsEveryAdvertAfterTwoSecondsAndMovesOnAfterSix) {
  world.scenes().LoadSceneNow("Startup");
  MakeManager([](AdsManager& m) { m.loadScene = true; });
  // The checks sit on either side of the two-second mark: 114 frames reach 1.9 s with nothing
  // requested, and 18 more reach 2.2 s, by which time every load must have been logged.
  RunFor(1.9);
  EXPECT_FALSE(log.Contains("Loading the interstitial ad."));
  RunFor(0.3);
  for (const char* line :
       {"Loading banner ad.", "Loading the interstitial ad.", "Loading the rewarded ad.",
        "Loading the rewarded interstitial ad.", "Loading the app open ad.",
        "Loading Ad: unity-inter", "Loading Ad: unity-rewarded"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
  // The same bracket around six seconds: 2.2 + 3.6 = 5.8 s is still in Startup, and 0.3 s more
  // makes 6.1 s, when the next build index must be active.
  RunFor(3.6);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
  RunFor(0.3);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 2);
  ASSERT_TRUE(AdsManager::Instance) << "the manager survives the scene load";
}

TEST_F(AdsRig, WithoutTheFlagTheManagersSceneStays) {
  world.scenes().LoadSceneNow("Startup");
  MakeManager();
  // Seven seconds go well past the six-second scene change of the previous test, so staying at
  // index 1 is not just a matter of stopping too early.
  RunFor(7.0);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(AdsRig, TheAppOpenAdvertWaitsForBuildIndexOneAndShowsOnceOnItsSecondFrame) {
  world.scenes().LoadSceneNow("Consent");
  MakeManager();
  // Waiting for showAd first means an advert is already held, so the active scene is the only
  // thing left that can keep it off the screen.
  ASSERT_TRUE(RunUntil([&] { return manager->showAd; }, 5.0));
  RunFor(0.5);
  EXPECT_FALSE(manager->isShownAd) << "not while build index 0 is active";
  EXPECT_FALSE(manager->canShow);

  world.scenes().LoadSceneNow("Startup");
  // Single steps are used because the order is frame by frame: canShow must turn true in one frame
  // and isShownAd in the next. A longer run would hide the difference.
  world.Step();
  EXPECT_TRUE(manager->canShow) << "the first frame only notes the scene";
  EXPECT_FALSE(manager->isShownAd);
  world.Step();
  EXPECT_TRUE(manager->isShownAd) << "the second frame asks for the showing";
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::AdMob);
  WaitForScreenToClear();
  // Closing reloads it; the new one is held but never shown by itself in this run.
  ASSERT_TRUE(RunUntil([&] { return manager->showAd; }, 5.0));
  // Two more seconds at build index 1 with an advert held give a second showing the chance to
  // occur. The log was not cleared, so the count covers the whole test.
  RunFor(2.0);
  EXPECT_EQ(log.CountContaining("Showing app open ad."), 1u);
}

TEST_F(AdsRig, ReturningToTheForeground) {
  StartAndLoadAll();
  ASSERT_TRUE(RunUntil([&] { return manager->appOpenAd && manager->appOpenAd->CanShowAd(); }, 5.0));

  // Over another full-screen advert it is held back.
  manager->ShowInterstitial();
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  // Cleared after the interstitial is on screen, so the lines checked below can only come from the
  // change to the foreground.
  log.Clear();
  manager->OnAppStateChanged(services::AppState::Foreground);
  RunFor(0.1);
  // This line proves the state change was handled, so the missing app-open line means the advert
  // was held back and not that the call was lost.
  EXPECT_TRUE(log.Contains("Here"));
  EXPECT_FALSE(log.Contains("Showing app open ad."));
  WaitForScreenToClear();

  // Removing adverts does not stop it.
  store->SetString("RemoveAds", "true");
  // Going to the background must show nothing; only the return to the foreground does. With
  // RemoveAds set, the advert that appears must still be the app-open one.
  manager->OnAppStateChanged(services::AppState::Background);
  RunFor(0.1);
  EXPECT_FALSE(OnScreen());
  manager->OnAppStateChanged(services::AppState::Foreground);
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->format, services::AdFormat::AppOpen);
}

TEST_F(AdsRig, TheGameComingBackToTheForegroundShowsTheAppOpenAdvert) {
  StartAndLoadAll();
  ASSERT_TRUE(manager->appOpenAd && manager->appOpenAd->CanShowAd());
  // Goes through the application's own background flag instead of calling OnAppStateChanged, so it
  // also covers the link from the application to the manager.
  world.app().SetInBackground(true);  // the window lost the focus or was minimised
  RunFor(0.2);
  EXPECT_FALSE(OnScreen());
  world.app().SetInBackground(false);
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->format, services::AdFormat::AppOpen);
}

TEST_F(AdsRig, ForegroundWithNothingHeldSaysSo) {
  // Only six frames follow, far short of the two seconds before loading starts, so the manager
  // cannot be holding an app-open advert yet.
  MakeManager();
  manager->OnAppStateChanged(services::AppState::Foreground);
  RunFor(0.1);
  // Asserted first, so that a missing error below cannot be confused with a handler that never
  // ran.
  ASSERT_TRUE(log.Contains("Here"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "App open ad is not ready yet."));
}

TEST_F(AdsRig, RemoveAdsStopsInterstitialsAndAdMobBannersButNotRewardedAdverts) {
  // Stored before the manager exists, so start-up already sees it: the banner views are never
  // made, while the interstitial is loaded all the same.
  store->SetString("RemoveAds", "true");
  StartAndLoadAll();
  EXPECT_EQ(manager->bannerViewLow, nullptr);
  EXPECT_EQ(manager->bannerViewMed, nullptr);
  EXPECT_EQ(manager->largeBannerView, nullptr);
  EXPECT_TRUE(manager->interstitial) << "interstitials are still loaded";

  // Removes the loading line written at start-up. Its absence afterwards shows that
  // ShowInterstitial did not even ask for a new advert.
  log.Clear();
  manager->ShowInterstitial();
  RunFor(0.5);
  EXPECT_FALSE(OnScreen());
  EXPECT_FALSE(log.Contains("Loading the interstitial ad."));

  int rewards = 0;
  manager->ShowRewarded([&] { ++rewards; });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  WaitForScreenToClear();
  // Gives a reward that arrives just after the screen clears another 12 frames, and would also
  // reveal a second payment.
  RunFor(0.2);
  EXPECT_EQ(rewards, 1);
}

TEST_F(AdsRig, InterstitialsComeFromIronSourceThenAdMobThenUnityAds) {
  // Set before start-up so that ironSource has an interstitial too. With all three networks
  // loaded, the network that shows reflects the order of preference and not mere availability.
  Set("ironsource.interstitial.fill", true);
  StartAndLoadAll();
  ASSERT_TRUE(RunUntil([&] { return net().levelPlay().IsInterstitialReady(); }, 3.0));
  // Later loads fail, so each show leaves its network empty.
  Set("ironsource.interstitial.fill", false);
  Set("admob.interstitial.fill", false);

  manager->ShowInterstitial();
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::IronSource);
  EXPECT_TRUE(manager->interstitial && manager->interstitial->CanShowAd())
      << "AdMob's interstitial stays held";
  WaitForScreenToClear();
  // Time for the reload that follows a showing to be tried and to fail, so the next request really
  // finds this network empty.
  RunFor(2.0);

  manager->ShowInterstitial();
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::AdMob);
  WaitForScreenToClear();
  RunFor(2.0);

  ASSERT_TRUE(manager->isReadyInter);
  // Unity Ads already holds its advert, so turning the fill off now affects only the reload.
  // Without this the unit could become ready again and isReadyInter would not stay false.
  Set("unityads.interstitial.fill", false);
  manager->ShowInterstitial();
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::UnityAds);
  EXPECT_TRUE(manager->isReadyInter) << "cleared only when the showing ends";
  WaitForScreenToClear();
  RunFor(0.2);
  EXPECT_FALSE(manager->isReadyInter);

  // Nothing ready anywhere: nothing shown, all three asked to load.
  log.Clear();
  // By now ironSource and AdMob have used their adverts with fills turned off, and the Unity Ads
  // unit was cleared when its showing ended.
  manager->ShowInterstitial();
  RunFor(0.2);
  EXPECT_FALSE(OnScreen());
  EXPECT_TRUE(log.Contains("Loading the interstitial ad."));
  EXPECT_TRUE(log.Contains("Loading Ad: unity-inter"));
}

TEST_F(AdsRig, ASkippedUnityAdsRewardedShowingPaysNothing) {
  // With the AdMob and ironSource rewarded fills off, Unity Ads is the only network left to answer
  // the request.
  Set("admob.rewarded.fill", false);
  Set("admob.rewardedInterstitial.fill", false);
  Set("ironsource.rewarded.fill", false);
  Set("unityads.rewarded.userWatchesToEnd", false);
  MakeManager();
  ASSERT_TRUE(RunUntil([&] { return manager->isReadyRewarded; }, 6.0));
  int rewards = 0;
  manager->ShowRewarded([&] { ++rewards; });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::UnityAds);
  WaitForScreenToClear();
  RunFor(0.5);
  EXPECT_EQ(rewards, 0);
  EXPECT_TRUE(manager->isReadyRewarded) << "a skipped showing leaves the unit ready";
}

TEST_F(AdsRig, APendingCallbackRunsOnceWithTheNextRewardOnTheMainThread) {
  // The first video is closed early, so its callback stays queued. The next completed video must
  // then run both callbacks, the older one first.
  Set("ironsource.rewarded.userWatchesToEnd", false);
  StartAndLoadAll();
  std::vector<std::string> paid;
  std::vector<std::thread::id> threads;
  manager->ShowRewarded([&] {
    paid.push_back("first");
    threads.push_back(std::this_thread::get_id());
  });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::IronSource);
  WaitForScreenToClear();
  RunFor(0.5);
  EXPECT_TRUE(paid.empty()) << "closed before the end: no reward";
  EXPECT_EQ(manager->pendingRewardCount(), 1u);

  Set("ironsource.rewarded.userWatchesToEnd", true);
  // The second request needs another ironSource video, so one is asked for here and given up to
  // five seconds to become available.
  manager->LoadISRewarded();
  ASSERT_TRUE(RunUntil([&] { return net().levelPlay().IsRewardedVideoAvailable(); }, 5.0));
  manager->ShowRewarded([&] {
    paid.push_back("second");
    threads.push_back(std::this_thread::get_id());
  });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  WaitForScreenToClear();
  RunFor(0.5);
  // Comparing the whole list checks three things at once: both callbacks ran, each ran only once,
  // and they ran in the order they were requested.
  EXPECT_EQ(paid, (std::vector<std::string>{"first", "second"}));
  // The test's own thread steps the world, so its id stands for the main thread.
  for (std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(manager->pendingRewardCount(), 0u);
}

TEST_F(AdsRig, ARequestThatGoesToUnityAdsDropsEarlierPendingCallbacks) {
  Set("admob.rewarded.fill", false);
  Set("admob.rewardedInterstitial.fill", false);
  Set("ironsource.rewarded.userWatchesToEnd", false);
  StartAndLoadAll();
  // ironSource has one video; the reload asked for after it shows finds nothing.
  Set("ironsource.rewarded.fill", false);
  int first = 0;
  int second = 0;
  // This showing ends without a reward, which leaves the first callback waiting. The counters then
  // tell whether the later Unity Ads reward pays that callback as well.
  manager->ShowRewarded([&] { ++first; });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::IronSource);
  WaitForScreenToClear();
  RunFor(2.0);
  // Both conditions are needed to send the second request to Unity Ads: no ironSource video left,
  // and the Unity Ads unit ready.
  ASSERT_FALSE(net().levelPlay().IsRewardedVideoAvailable());
  ASSERT_TRUE(manager->isReadyRewarded);
  manager->ShowRewarded([&] { ++second; });
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  EXPECT_EQ(OnScreen()->network, AdNetwork::UnityAds);
  WaitForScreenToClear();
  RunFor(0.5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(AdsRig, OfflineEveryRequestIsALoggedNoOp) {
  world.app().SetInternetReachability(InternetReachability::NotReachable);
  MakeManager();
  // Runs past the two-second point where loading would start, so the missing interstitial line
  // means the request was refused and not merely still to come.
  RunFor(2.5);
  EXPECT_TRUE(log.Contains("No internet connection"));
  EXPECT_FALSE(log.Contains("Loading the interstitial ad."));
  int rewards = 0;
  manager->ShowInterstitial();
  manager->ShowRewarded([&] { ++rewards; });
  RunFor(1.0);
  EXPECT_FALSE(OnScreen());
  EXPECT_EQ(rewards, 0);
  // Being offline is an expected condition, so its message has to be logged at a level other than
  // Error.
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AdsRig, BannersShowByAvailabilityAndHideByView) {
  StartAndLoadAll();
  ASSERT_TRUE(
      RunUntil([&] { return manager->lowBannerAvailable && manager->mediumBannerAvailable; }, 3.0));
  EXPECT_FALSE(manager->bannerViewLow->IsVisible()) << "hidden as soon as it is asked for";
  // Both sizes are available at this point, so the medium banner being visible shows that it is
  // preferred over the low one.
  manager->ShowBanner();
  RunFor(0.1);
  EXPECT_TRUE(manager->bannerViewMed->IsVisible());
  EXPECT_FALSE(manager->bannerViewLow->IsVisible());
  manager->HideBanner();
  // Checked without stepping a frame, so HideBanner has to take effect within the call itself.
  EXPECT_FALSE(manager->bannerViewMed->IsVisible());

  manager->ShowLargeBanner(services::AdPosition::Top);
  RunFor(0.1);
  EXPECT_TRUE(manager->largeBannerView->IsVisible());
  EXPECT_EQ(manager->largeBannerView->position(), services::AdPosition::Top);
  manager->HideLargeBanner();
  RunFor(0.1);
  EXPECT_FALSE(manager->largeBannerView->IsVisible());
  // Hiding must keep the view and the position it was last given, not put it back to a default.
  EXPECT_EQ(manager->largeBannerView->position(), services::AdPosition::Top);
}

TEST_F(AdsRig, ABannerThatKeepsFailingIsAskedForAgainWithGrowingGaps) {
  Set("admob.banner.fill", false);
  MakeManager();
  RunFor(2.0);
  std::vector<double> requests;  // times the low banner was asked for
  std::size_t seen = 0;
  // 2400 frames make 40 s. An entry is added only in a frame where the failure count rises, so
  // three failures in the same frame are recorded as one round.
  for (int frame = 0; frame < 60 * 40; ++frame) {
    world.Step();
    const std::size_t failures = log.CountContaining("Banner view failed to load");
    if (failures != seen) {
      requests.push_back(world.clock().time());
      seen = failures;
    }
  }
  // Three banners fail together each round; far fewer rounds than frames.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_LT(requests.size(), 40u) << "retried without a pause";
  // The delay must have grown past 8 s by the end of the run and still respect the manager's upper
  // limit.
  EXPECT_GT(manager->bannerRetryDelay(0), 8.0f);
  EXPECT_LE(manager->bannerRetryDelay(0), AdsManager::kBannerRetryMaxSeconds);
  EXPECT_FALSE(manager->lowBannerAvailable);
}

TEST_F(AdsRig, ASecondManagerIsLeftUnregisteredAndInert) {
  MakeManager();
  RunFor(2.5);
  // Taken after the first manager has made its start-up loads. The second then gets the same 2.5
  // s, so any load of its own would raise the count.
  const std::size_t loads = log.CountContaining("Loading the interstitial ad.");
  world.scenes().LoadSceneNow("MainMenu");
  AdsManager* second = MakeManager();
  RunFor(2.5);
  EXPECT_EQ(AdsManager::Instance.get(), manager);
  EXPECT_NE(second, manager);
  EXPECT_EQ(log.CountContaining("Loading the interstitial ad."), loads);
}

TEST_F(AdsRig, WithoutAManagerTheSceneComponentsDoNothing) {
  // No manager is made, so each call below has to cope with there being no AdsManager instance.
  // Returning normally is as much a part of the test as the empty screen.
  auto* banners = world.CreateObject("Banners")->AddComponent<BannerManager>();
  auto* demo = world.CreateObject("Demo")->AddComponent<DemoScene>();
  world.Step();
  banners->ShowLargeBanner();
  banners->HideLargeBanner();
  demo->OnClickInter();
  demo->OnClickRewarded();
  demo->ShowBannerLow();
  demo->ShowBannerMedium();
  RunFor(0.5);
  EXPECT_FALSE(OnScreen());
}

TEST_F(AdsRig, TheAdTestSceneReportsAGrantedReward) {
  StartAndLoadAll();
  auto* label = world.CreateObject("Label")->AddComponent<Text>();
  label->text = "No reward yet";
  SceneObject* host = world.CreateObject("Demo");
  // Kept inactive until the label is assigned, for the same reason as in MakeManager: the
  // component must not wake with its fields unset.
  host->SetActive(false);
  auto* demo = host->AddComponent<DemoScene>();
  demo->rewardedTxt = label;
  host->SetActive(true);
  Set("ironsource.rewarded.fill", false);
  demo->OnClickRewarded();
  ASSERT_TRUE(RunUntil([&] { return OnScreen().has_value(); }, 1.0));
  WaitForScreenToClear();
  RunFor(0.5);
  // The label started with different text, so this can only come from the reward. Which network
  // showed the advert is deliberately left unchecked.
  EXPECT_EQ(label->text, "Reward Granted");
}

// --- the consent step ---------------------------------------------------------------------------

class ConsentTest : public AdsRig {
 protected:
  void StartConsent() {
    // The rig starts in MainMenu, so Consent is loaded first to make index 0 active. The table
    // test calls this for each row and relies on starting from 0 again.
    world.scenes().LoadSceneNow("Consent");
    world.CreateObject("Consent")->AddComponent<ConsentManagementSystem>();
  }
};

TEST_F(ConsentTest, OfflineGoesStraightOnWithMainThreadEventsOn) {
  world.app().SetInternetReachability(InternetReachability::NotReachable);
  StartConsent();
  world.Step();
  // The flag must be set by the first frame, before the second frame moves on to the next scene.
  EXPECT_TRUE(net().mobileAds().raiseAdEventsOnMainThread());
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(ConsentTest, TheFormsOutcomeDecidesWhetherTheSceneMovesOn) {
  struct Case {
    const char* name;
    bool required;
    const char* answer;
    bool updateFails;
    bool formFails;
    // An index of 0 means the game is still in Consent and 1 that it went on to Startup. Only the
    // dismissed form keeps the player there; a failed update or form logs an error but still moves
    // on.
    int sceneAfter;
    bool errorLogged;
  };
  for (const Case c : {Case{"no form needed", false, "consent", false, false, 1, false},
                       Case{"consent given", true, "consent", false, false, 1, false},
                       Case{"consent declined", true, "decline", false, false, 1, false},
                       Case{"form dismissed", true, "dismiss", false, false, 0, false},
                       Case{"update fails", true, "consent", true, false, 1, true},
                       Case{"form fails", true, "consent", false, true, 1, true}}) {
    SCOPED_TRACE(c.name);
    // All rows share one world, so the stored consent is reset and every setting written again.
    // Otherwise an answer or failure from one row would carry over into the next.
    world.GetService<services::AdServices>().consentInformation().Reset();
    Set("consent.required", c.required);
    Set("consent.userAnswer", c.answer);
    Set("consent.updateFails", c.updateFails);
    Set("consent.formLoadFails", c.formFails);
    log.Clear();
    StartConsent();
    RunFor(8.0);
    EXPECT_EQ(world.scenes().activeSceneIndex(), c.sceneAfter);
    EXPECT_EQ(log.Count(LogLevel::Error) > 0, c.errorLogged);
  }
}

}  // namespace
}  // namespace lw
