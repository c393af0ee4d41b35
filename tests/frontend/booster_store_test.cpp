/*
 * Exercises the booster store from its list of packs to the mission that spends one. Each pack
 * becomes a row built from a JSON template, a watched video raises the pack's count in the
 * preference store, and a pack with enough videos becomes the configuration's active booster. A
 * grant object then adds that pack to the player's health and ammunition and clears it. Most tests
 * follow the same order: Make the store, Run past the two-second delay, and only then reach for a
 * Row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ads/ads_manager.h"
#include "foundation/game_configuration.h"
#include "foundation/registration.h"
#include "frontend/booster_element.h"
#include "frontend/booster_grant.h"
#include "frontend/game_booster_in_app.h"
#include "frontend/main_menu_controller.h"
#include "frontend/registration.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/layout.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// The store over a row template in a scratch content folder, with the configuration and the main
// menu's pop-up. Restart() throws the world away and keeps the preference store, as quitting the
// game and opening it again does.
class BoosterStore : public ::testing::Test {
 protected:
  // The process id in the folder name keeps two test processes running at once from writing or
  // deleting each other's template.
  BoosterStore()
      : root(std::filesystem::temp_directory_path() /
             ("lw_boosters_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "templates");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader reads it. Both buttons start switched off, which lets a test tell a row
    // whose buttons were switched on from one that kept the template's state.
    std::ofstream(root / "templates/booster_row.json") << R"({ "objects": [ {
      "name": "Row",
      "components": [ { "type": "BoosterElement", "fields": {
        "healthAmount": { "ref": "health", "component": "Text" },
        "riffleAmmo": { "ref": "rifle", "component": "Text" },
        "pistolAmmo": { "ref": "pistol", "component": "Text" },
        "videoText": { "ref": "videos", "component": "Text" },
        "gunImage": { "ref": "picture", "component": "Image" },
        "endingLine": { "ref": "line", "component": "Image" },
        "watchad_btn": { "ref": "watch", "component": "Button" },
        "inapp_btn": { "ref": "buy", "component": "Button" } } } ],
      "children": [
        { "id": "health", "name": "Health", "components": [ { "type": "Text" } ] },
        { "id": "rifle", "name": "Rifle", "components": [ { "type": "Text" } ] },
        { "id": "pistol", "name": "Pistol", "components": [ { "type": "Text" } ] },
        { "id": "videos", "name": "Videos", "components": [ { "type": "Text" } ] },
        { "id": "picture", "name": "Picture", "components": [ { "type": "Image" } ] },
        { "id": "line", "name": "Line", "components": [ { "type": "Image" } ] },
        { "id": "watch", "name": "Watch", "components": [
          { "type": "Button", "fields": { "interactable": false } } ] },
        { "id": "buy", "name": "Buy", "components": [
          { "type": "Button", "fields": { "interactable": false } } ] } ] } ] })";
    shared = std::shared_ptr<PreferenceStore>(PreferenceStore::OpenInMemory());
    store = shared.get();
    Open();
  }
  ~BoosterStore() override {
    world->Shutdown();
    std::filesystem::remove_all(root);
  }

  // Builds a fresh registry, world, loader, configuration and menu around the one lasting
  // preference store. Pointers taken earlier, rows included, belong to the old world and must be
  // fetched again; panel is renewed only by the next Make.
  void Open() {
    // On the first call there is no world yet. Later the old world is shut down while the registry
    // behind its dispatcher still exists.
    if (world) world->Shutdown();
    registry = std::make_unique<ComponentRegistry>();
    world = std::make_unique<World>();
    RegisterUi(*registry);
    RegisterFoundation(*registry);
    RegisterFps(*registry);
    RegisterFrontend(*registry);
    registry->InstallDispatcher(*world);
    // The same store goes into each new world, and this is what carries watched videos over a
    // restart.
    world->AddService(shared);
    world->scenes().SetBuildList({"MainMenu", "Outpost"});
    world->scenes().LoadSceneNow("MainMenu");
    // The loader is tied to the registry it is given, so a replaced registry needs a new loader
    // too.
    loader = ContentLoader::Create(root, *registry);
    config = world->CreateObject("Config")->AddComponent<GameConfiguration>();
    menu = world->CreateObject("Menu")->AddComponent<MainMenuController>();
    menu->tittle = world->CreateObject("PopTitle")->AddComponent<Text>();
    menu->detailText = world->CreateObject("PopText")->AddComponent<Text>();
    menu->AcceptButton = world->CreateObject("Accept")->AddComponent<Button>();
    menu->DenyButton = world->CreateObject("Deny")->AddComponent<Button>();
    world->Step();
  }
  void Restart() { Open(); }

  // The sku does double duty: it forms the preference key, as in BVhealth, and the picture path,
  // as in ui/ammo.png for "ammo".
  static Booster Pack(const std::string& sku, int videos, int health, int rifle, int pistol) {
    Booster b;
    b.sku = sku;
    b.videoToWatch = videos;
    b.HealthAmount = health;
    b.RiffleAmmo = rifle;
    b.PistolAmmo = pistol;
    b.gunImage.path = "ui/" + sku + ".png";
    return b;
  }
  // Creates the store and returns it before any row exists. The caller has to Run for two seconds
  // first, since Row does not check its index.
  GameBoosterInApp* Make(std::vector<Booster> packs) {
    SceneObject* host = world->CreateObject("Store");
    // The host stays off until the template, panel and packs are set, so the component does not
    // wake with empty fields.
    host->SetActive(false);
    panel = world->CreateObject("Rows")->AddComponent<HorizontalLayoutGroup>();
    auto* s = host->AddComponent<GameBoosterInApp>();
    std::vector<ContentError> errors;
    s->boosterElementPrefab =
        TemplateRef{loader->LoadTemplate("templates/booster_row.json", errors)};
    EXPECT_TRUE(errors.empty());
    s->viewPanel = panel;
    s->boosters = std::move(packs);
    host->SetActive(true);
    return s;
  }
  // Steps at sixty to the second. Adding a half rounds to the nearest whole step, so 1.9 seconds
  // gives 114 steps even if the product falls just below 114.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world->Step();
  }
  std::size_t Rows() const { return panel->transform().childCount(); }
  BoosterElement* Row(std::size_t i) {
    return panel->transform().GetChild(i)->gameObject().GetComponent<BoosterElement>();
  }
  // Both buttons must be on here and both off in ButtonsOff, so a row with one of each satisfies
  // neither check.
  static bool ButtonsOn(const BoosterElement* row) {
    return row->watchad_btn->interactable && row->inapp_btn->interactable;
  }
  static bool ButtonsOff(const BoosterElement* row) {
    return !row->watchad_btn->interactable && !row->inapp_btn->interactable;
  }

  std::filesystem::path root;
  std::shared_ptr<PreferenceStore> shared;
  PreferenceStore* store = nullptr;
  std::unique_ptr<ComponentRegistry> registry;
  // Declared after the registry and therefore destroyed before it.
  std::unique_ptr<World> world;
  std::shared_ptr<ContentLoader> loader;
  LogCapture log;
  GameConfiguration* config = nullptr;
  MainMenuController* menu = nullptr;
  HorizontalLayoutGroup* panel = nullptr;
};

TEST_F(BoosterStore, RowsAreBuiltTwoSecondsAfterTheStoreIsMade) {
  // 114 steps leave the panel empty, and 12 more bring the total to 126, or 2.1 seconds, just past
  // the delay.
  Make({Pack("health", 3, 50, 0, 0), Pack("ammo", 2, 0, 60, 14)});
  Run(1.9f);
  EXPECT_EQ(Rows(), 0u);
  Run(0.2f);
  ASSERT_EQ(Rows(), 2u);
  struct Expect {
    const char* health;
    const char* rifle;
    const char* pistol;
    const char* videos;
    bool line;
  };
  // A zero amount is still written with its plus sign, and with nothing watched the video label
  // shows the pack's full number.
  const Expect expected[] = {{"+50", "+0", "+0", "Watch Ad :3", true},
                             {"+0", "+60", "+14", "Watch Ad :2", false}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const BoosterElement* row = Row(i);
    EXPECT_EQ(row->healthAmount->text, expected[i].health);
    EXPECT_EQ(row->riffleAmmo->text, expected[i].rifle);
    EXPECT_EQ(row->pistolAmmo->text, expected[i].pistol);
    EXPECT_EQ(row->videoText->text, expected[i].videos);
    EXPECT_EQ(row->endingLine->gameObject().activeSelf(), expected[i].line)
        << "only the last row has no separator";
    EXPECT_TRUE(ButtonsOn(row)) << "no active booster: the template's buttons are switched on";
  }
  EXPECT_EQ(Row(1)->gunImage->sprite.path, "ui/ammo.png");
  EXPECT_FALSE(config->ActiveBooster);
}

TEST_F(BoosterStore, APackOfThreeVideosCompletesOnTheThirdAndStaysCompleteAfterARestart) {
  Make({Pack("health", 3, 50, 0, 0), Pack("ammo", 2, 0, 60, 14)});
  Run(2.1f);
  BoosterElement* row = Row(0);
  // The stored count goes up while the label goes down: one video of three stores 1 and shows 3 -
  // 1 = 2.
  row->VideoWatched();
  EXPECT_EQ(row->videoText->text, "Watch Ad :2");
  EXPECT_EQ(store->GetInt("BVhealth", 0), 1);
  row->VideoWatched();
  EXPECT_TRUE(ButtonsOn(row));
  EXPECT_FALSE(config->ActiveBooster);
  row->VideoWatched();
  EXPECT_EQ(row->videoText->text, "Watch Ad :0");
  EXPECT_TRUE(ButtonsOff(row));
  // Completing one pack switches off only its own row; the neighbour keeps the state it was built
  // with.
  EXPECT_TRUE(ButtonsOn(Row(1)));
  ASSERT_TRUE(config->ActiveBooster);
  EXPECT_EQ(config->booster->sku, "health");

  Restart();
  // The new configuration knows of no booster until the rows are rebuilt and the stored count of 3
  // out of 3 is read.
  EXPECT_FALSE(config->ActiveBooster);
  Make({Pack("health", 3, 50, 0, 0), Pack("ammo", 2, 0, 60, 14)});
  Run(2.1f);
  EXPECT_EQ(Row(0)->videoText->text, "Watch Ad :0");
  EXPECT_TRUE(ButtonsOff(Row(0)));
  EXPECT_TRUE(ButtonsOff(Row(1))) << "with a booster active the template's buttons are kept";
  ASSERT_TRUE(config->ActiveBooster);
  EXPECT_EQ(config->booster->sku, "health");
}

TEST_F(BoosterStore, TheLastCompletePackInListOrderIsTheActiveOne) {
  // Counts are stored before Make because rows read them when built. Health has 1 of 1 and ammo 2
  // of 2, so both are complete and the later one wins; "more" has 0 of 4 and does not count.
  store->SetInt("BVhealth", 1);
  store->SetInt("BVammo", 2);
  Make({Pack("health", 1, 50, 0, 0), Pack("ammo", 2, 0, 60, 14), Pack("more", 4, 1, 1, 1)});
  Run(2.1f);
  EXPECT_EQ(config->booster->sku, "ammo");
  EXPECT_EQ(Row(2)->videoText->text, "Watch Ad :4");
}

TEST_F(BoosterStore, WatchingAsksForConfirmationOnlyWhenAVideoIsThere) {
  Make({Pack("health", 3, 50, 0, 0)});
  Run(2.1f);
  Row(0)->WatchVideo();  // no advertising manager: only the click
  EXPECT_TRUE(menu->tittle->text.empty());

  SceneObject* ads = world->CreateObject("Ads");
  // This manager has no video ready, so the click ends in an apology and the rewarded request
  // count stays at 0.
  ads->AddComponent<AdsManager>();
  Row(0)->WatchVideo();
  EXPECT_EQ(menu->tittle->text, "Sorry");
  EXPECT_EQ(menu->detailText->text, "AD not available right now.");
  EXPECT_EQ(AdsManager::Instance->requests().rewarded, 0);
  world->DestroyImmediate(ads);
}

TEST_F(BoosterStore, AMissionStartingWithAnActiveBoosterGivesThePackOnce) {
  auto booster = std::make_shared<Booster>(Pack("ammo", 1, 40, 60, 14));
  config->booster = booster;
  config->ActiveBooster = true;
  SceneObject* player = world->CreateObject("Player");
  player->SetActive(false);
  auto* health = player->AddComponent<PlayerHealth>();
  auto* guns = player->AddComponent<WeaponManager>();
  auto* grant = world->CreateObject("Loadout")->AddComponent<BoosterGrant>();
  // A copy taken before the player wakes, so the later comparison measures only what the grant
  // added.
  const std::vector<Weapon> before = guns->weapons;
  player->SetActive(true);
  world->Step();
  EXPECT_TRUE(grant->granted);
  // The pack's 40 comes on top of 100, and current health rises along with the maximum.
  EXPECT_FLOAT_EQ(health->maxHitPoints, 140.0f);
  EXPECT_FLOAT_EQ(health->hitPoints, 140.0f);
  ASSERT_EQ(guns->weapons.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].name);
    // The pistol m1911 takes the pack's 14 pistol rounds; the other weapons take its 60 rifle
    // rounds.
    const int extra = before[i].name == "m1911" ? 14 : 60;
    EXPECT_EQ(guns->weapons[i].spareAmmo, before[i].spareAmmo + extra);
  }
  EXPECT_FALSE(config->ActiveBooster) << "spent";

  // The first grant cleared ActiveBooster, so a second one in the same world finds nothing to
  // give.
  SceneObject* replay = world->CreateObject("Loadout2");
  auto* second = replay->AddComponent<BoosterGrant>();
  world->Step();
  EXPECT_FALSE(second->granted);
}

}  // namespace
}  // namespace lw
