/*
 * Exercises the gun panel of the main menu and the component that dresses the mission's guns. Skin
 * entries join the panel as they wake, a click previews or applies one, and a single action button
 * either asks for a rewarded video or starts the game. Three kinds of preference key link the
 * parts: cs_ with the gun for the chosen skin, gun and sku joined by an underscore for an unlocked
 * one, and ads_ with gun and sku for the videos left. The panel has to be awake before a skin is
 * made, and stored choices have to be set before that too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "frontend/gun_selection.h"
#include "frontend/gun_skins.h"
#include "frontend/level_select_manager.h"
#include "frontend/registration.h"
#include "frontend/skin_item.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// The shade gives both the pixel and the name, so Swatch(40) is named swatch40 and differs from
// the next one.
TexturePtr Swatch(std::uint8_t shade) {
  return Texture::FromPixels(1, 1, {shade, shade, shade, 255}, "swatch" + std::to_string(shade));
}

// A gun panel over three guns (pistol, ak47, m4) whose materials are plain mesh renderers, with
// the level list's animator for the booster store; skins are added switched off and woken by
// Skin(), as the loader wakes them after the panel.
class GunPanel : public ::testing::Test {
 protected:
  GunPanel() {
    RegisterUi(registry);
    RegisterFrontend(registry);
    registry.InstallDispatcher(world);
    // This local reference ends with the constructor; the world's service keeps the store alive
    // behind the raw store pointer.
    std::shared_ptr<PreferenceStore> shared(PreferenceStore::OpenInMemory());
    store = shared.get();
    world.AddService(shared);
    world.scenes().SetBuildList({"MainMenu"});
    world.scenes().LoadSceneNow("MainMenu");

    SceneObject* root = world.CreateObject("MainMenu");
    // The root is off while it is put together, so the level list wakes with its animator present
    // and hasLevelSelection already false.
    root->SetActive(false);
    animator = root->AddComponent<Animator>();
    // StoreOpen is the state a start should reach; idle gives the animator another state, so that
    // reaching StoreOpen means something.
    for (const char* name : {"idle", "StoreOpen"}) {
      AnimatorState state;
      state.name = name;
      animator->states.push_back(state);
    }
    root->AddComponent<LevelSelectManager>()->hasLevelSelection = false;
    root->SetActive(true);

    SceneObject* host = world.CreateObject("GunSelection");
    host->SetActive(false);
    panel = host->AddComponent<GunSelection>();
    panel->sliderRect = world.CreateObject("Strip")->AddComponent<RectTransform>();
    panel->sliderSubRect = world.CreateObject("SubStrip")->AddComponent<RectTransform>();
    panel->PurcahseButton = world.CreateObject("Action")->AddComponent<Button>();
    panel->PurcahseText = world.CreateObject("ActionLabel")->AddComponent<Text>();
    panel->PriceText = world.CreateObject("Caption")->AddComponent<Text>();
    panel->AmountText = world.CreateObject("Amount")->AddComponent<Text>();
    // The order here sets the indexes used by the tests: 0 is the pistol, 1 the ak47 and 2 the m4.
    const GunName names[] = {GunName::m1911, GunName::ak47, GunName::m4};
    for (int i = 0; i < 3; ++i) {
      GunSelection::Guns g;
      g.name = names[i];
      g.image = world.CreateObject("Preview")->AddComponent<Image>();
      // The main strip moves along x and the sub strip along y. For the third gun that makes -400
      // * 2 = -800 and 300 * 2 = 600.
      g.rectPosition = -400 * i;
      g.subRectPosition = 300 * i;
      g.gunMaterial = world.CreateObject("Model")->AddComponent<MeshRenderer>();
      panel->guns.push_back(g);
    }
    host->SetActive(true);
  }
  ~GunPanel() override {
    // Only tests that called WithAdsManager have this object; it goes before the world shuts down.
    if (ads) world.DestroyImmediate(ads);
    world.Shutdown();
  }

  // Makes one skin entry and wakes it once its fields are set, because waking compares them with
  // the store. The locked argument is only the designer's value, and the store can overrule it
  // either way.
  SkinItem* Skin(GunName gun, const std::string& sku, int videos, bool locked = true) {
    SceneObject* o = world.CreateObject("Skin" + sku);
    o->SetActive(false);
    o->AddComponent<Button>();
    auto* s = o->AddComponent<SkinItem>();
    s->Name = gun;
    s->sku = sku;
    s->rewardedAds = videos;
    s->locked = locked;
    // The shade grows with the number of skins made so far, 40 and then 41, so a texture check can
    // tell which skin was applied.
    s->texture = Swatch(static_cast<std::uint8_t>(40 + skins.size()));
    s->image.path = "ui/skin" + sku + ".png";
    o->SetActive(true);
    skins.push_back(s);
    return s;
  }
  void WithAdsManager() {
    ads = world.CreateObject("Ads");
    ads->AddComponent<AdsManager>();
  }
  // The argument is a position in the panel's list, not a GunName value.
  const TexturePtr& Material(int gun) { return panel->guns[gun].gunMaterial->material.mainTexture; }
  // Joins the three captions with bars, so one comparison covers them all; "Start Game||" means
  // that price and amount are empty.
  std::string Shown() const {
    return panel->PurcahseText->text + "|" + panel->PriceText->text + "|" + panel->AmountText->text;
  }
  static void Click(SkinItem* s) { s->gameObject().GetComponent<Button>()->Click(); }
  float Scale(const SkinItem* s) const { return s->transform().localScale().x; }

  ComponentRegistry registry;
  World world;
  LogCapture log;
  PreferenceStore* store = nullptr;
  Animator* animator = nullptr;
  GunSelection* panel = nullptr;
  SceneObject* ads = nullptr;
  std::vector<SkinItem*> skins;
};

TEST_F(GunPanel, ASkinOfThreeVideosCountsDownAndUnlocksOnTheThird) {
  WithAdsManager();
  SkinItem* standard = Skin(GunName::ak47, "0", 0, false);
  SkinItem* gold = Skin(GunName::ak47, "2", 3);
  EXPECT_EQ(Material(1), standard->texture) << "the standard skin is the stored choice (0)";

  Click(gold);
  // The amount is the number of videos still to watch, starting from the entry's rewardedAds.
  EXPECT_EQ(Shown(), "Watch Ad|Ads left to unlock skin|3");
  EXPECT_EQ(panel->guns[1].image->sprite.path, "ui/skin2.png") << "a locked skin is previewed";
  EXPECT_EQ(Material(1), standard->texture) << "but not put on the gun";
  EXPECT_EQ(store->GetInt("cs_ak47", 0), 0);

  panel->PurcahseButton->Click();
  EXPECT_EQ(AdsManager::Instance->requests().rewarded, 1) << "the action button asks for a video";

  // The request above is only counted, so the test reports each finished video itself. The stored
  // number falls from 3 to 2, 1 and 0, and the skin opens at 0.
  gold->OnSuccessWatchedAd();
  EXPECT_EQ(Shown(), "Watch Ad|Ads left to unlock skin|2");
  EXPECT_EQ(store->GetInt("ads_ak472", -1), 2);
  gold->OnSuccessWatchedAd();
  EXPECT_TRUE(gold->locked);
  gold->OnSuccessWatchedAd();
  EXPECT_FALSE(gold->locked);
  EXPECT_EQ(Shown(), "Start Game||");
  EXPECT_EQ(Material(1), gold->texture);
  // Unlocking writes two keys: ak47_2 marks the skin as open and cs_ak47 makes it the chosen one.
  EXPECT_EQ(store->GetInt("ak47_2", 0), 1);
  EXPECT_EQ(store->GetInt("cs_ak47", 0), 2);

  panel->PurcahseButton->Click();
  EXPECT_EQ(animator->currentState(), "StoreOpen") << "now the button starts";
  // The count still stands at 1, so the same button did not ask for another video once the skin
  // was open.
  EXPECT_EQ(AdsManager::Instance->requests().rewarded, 1);
}

TEST_F(GunPanel, NoVideoIsAskedForWithoutAManagerOrWithNothingLeftToWatch) {
  SkinItem* gold = Skin(GunName::ak47, "2", 1);
  Click(gold);
  panel->PurcahseButton->Click();  // no manager: nothing happens
  // A default of -1 shows that the key was not written at all, which a default of 0 could not tell
  // from a used-up counter.
  EXPECT_EQ(store->GetInt("ads_ak472", -1), -1);

  WithAdsManager();
  store->SetInt("ads_ak472", 0);  // a counter already used up, but the skin is not stored open
  gold->purchaseSkin();
  EXPECT_EQ(AdsManager::Instance->requests().rewarded, 0);
}

TEST_F(GunPanel, TheChosenSkinsComeBackWhenTheEntriesAreMade) {
  // Set ahead of the entries, since each one looks up its stored state as it wakes.
  store->SetInt("cs_ak47", 1);
  store->SetInt("ak47_1", 1);
  store->SetInt("cs_m1911", 2);  // stored choice of a skin that is still locked
  SkinItem* ak0 = Skin(GunName::ak47, "0", 0, false);
  SkinItem* ak1 = Skin(GunName::ak47, "1", 4);
  SkinItem* pistol2 = Skin(GunName::m1911, "2", 2, false);  // designer says open; store says no
  EXPECT_FALSE(ak1->locked) << "unlocked by the store";
  EXPECT_TRUE(pistol2->locked) << "locked by the store";
  EXPECT_EQ(Material(1), ak1->texture);
  EXPECT_EQ(panel->Ak47.get(), ak1);
  EXPECT_FLOAT_EQ(Scale(ak1), 1.5f);
  EXPECT_FLOAT_EQ(Scale(ak0), 1.0f) << "untouched";
  // The pistol's stored choice is 2, but there is no m1911_2 key, so the entry ends up locked and
  // neither the material nor the panel's M1911 reference is set.
  EXPECT_EQ(Material(0), nullptr) << "a locked choice is not applied";
  EXPECT_EQ(panel->M1911.get(), nullptr);
}

TEST_F(GunPanel, HighlightScalesDependOnTheGun) {
  struct Case {
    GunName gun;
    float normal;
    float enlarged;
  };
  for (const Case& c : {Case{GunName::m1911, 0.9f, 1.2f}, Case{GunName::ak47, 1.0f, 1.5f},
                        Case{GunName::m4, 1.0f, 1.5f}, Case{GunName::shotgun, 1.0f, 1.5f},
                        Case{GunName::sniper, 1.0f, 1.5f}}) {
    SCOPED_TRACE(GunKeyName(c.gun));
    // Neither 5 nor 6 matches the unset choice of 0, so the highlight moves only through the
    // SetGun calls below.
    SkinItem* a = Skin(c.gun, "5", 0, false);
    SkinItem* b = Skin(c.gun, "6", 0, false);
    panel->SetGun(c.gun, a);
    // Switched off by hand to prove that choosing b gives the previous entry its button back as
    // well as its normal size.
    a->gameObject().GetComponent<Button>()->interactable = false;
    panel->SetGun(c.gun, b);
    EXPECT_FLOAT_EQ(Scale(a), c.normal);
    EXPECT_TRUE(a->gameObject().GetComponent<Button>()->interactable);
    EXPECT_FLOAT_EQ(Scale(b), c.enlarged);
    EXPECT_EQ(panel->lastItem.get(), b);
  }
  // The mp5 keeps scale 1.0 but is still recorded as the last item, so recording does not depend
  // on highlighting.
  SkinItem* smg = Skin(GunName::mp5, "1", 0, false);
  panel->SetGun(GunName::mp5, smg);
  EXPECT_FLOAT_EQ(Scale(smg), 1.0f) << "mp5 skins are never highlighted";
  EXPECT_EQ(panel->lastItem.get(), smg);
}

TEST_F(GunPanel, ArrowsPageWithinTheListAndStartStoresTheGunInView) {
  panel->clickLeft();
  EXPECT_EQ(panel->currentGunNumber, 0) << "nothing to the left of the first";
  // From 0 the three clicks give 1, 2 and 2 again: the index stops at the end and does not wrap
  // round.
  panel->clickRight();
  panel->clickRight();
  panel->clickRight();
  EXPECT_EQ(panel->currentGunNumber, 2) << "nothing to the right of the last";

  // Both strips ease towards the third gun's positions, the other axis held at 0.
  panel->sliderRect->anchoredPosition = {0.0f, 50.0f};
  // Easing approaches its target gradually, so the moving axes are checked within 1 unit after 240
  // steps, while the held axes must be exactly 0.
  for (int i = 0; i < 240; ++i) world.Step();
  EXPECT_NEAR(panel->sliderRect->anchoredPosition.x, -800.0f, 1.0f);
  EXPECT_EQ(panel->sliderRect->anchoredPosition.y, 0.0f);
  EXPECT_NEAR(panel->sliderSubRect->anchoredPosition.y, 600.0f, 1.0f);
  EXPECT_EQ(panel->sliderSubRect->anchoredPosition.x, 0.0f);

  panel->StartGame();
  // The stored number equals currentGunNumber, the third position in the list.
  EXPECT_EQ(store->GetInt("playerWeapon", -1), 2);
  EXPECT_EQ(animator->currentState(), "StoreOpen");
}

TEST_F(GunPanel, PagingChecksTheLastChosenSkinAgainAndLabelsTheButtonStart) {
  WithAdsManager();
  SkinItem* open = Skin(GunName::ak47, "0", 0, false);
  // The order matters: the open skin is clicked first and becomes the last item, then the locked
  // one is only previewed and asks for videos. Paging goes back to the open skin, so the button
  // changes from watching to starting.
  Click(open);
  SkinItem* gold = Skin(GunName::ak47, "2", 3);
  Click(gold);
  panel->clickRight();
  EXPECT_EQ(Shown(), "Start Game||");
  EXPECT_EQ(panel->lastItem.get(), open) << "only open skins become the last item";
  panel->PurcahseButton->Click();
  EXPECT_EQ(animator->currentState(), "StoreOpen");
}

TEST_F(GunPanel, TheMissionsGunsWearTheirStoredSkins) {
  struct Case {
    int stored;
    bool applied;
  };
  // The stored number is an index into the gun's skins. Here 2 picks the third entry, 0 hits an
  // empty entry, and 7 lies beyond the list of three; the last two leave the materials alone.
  for (const Case& c : {Case{2, true}, Case{0, false}, Case{7, false}}) {
    SCOPED_TRACE(c.stored);
    store->SetInt("cs_m4", c.stored);
    SceneObject* player = world.CreateObject("Player");
    auto* weapons = player->AddComponent<WeaponManager>();
    SceneObject* model = world.CreateObject("M4Model");
    auto* body = model->AddComponent<MeshRenderer>();
    SceneObject* barrel = world.CreateObject("Barrel");
    // A renderer on a child object shows that the skin reaches the parts below the model and not
    // just its root.
    barrel->transform().SetParent(&model->transform());
    auto* barrelRenderer = barrel->AddComponent<MeshRenderer>();
    for (Weapon& w : weapons->weapons) {
      if (w.name == "m4") w.model = model;
    }
    SceneObject* host = world.CreateObject("Loadout");
    host->SetActive(false);
    auto* loadout = host->AddComponent<GunSkins>();
    loadout->guns = {{GunName::m4, {nullptr, Swatch(2), Swatch(3)}},
                     {GunName::ak47, {nullptr, Swatch(4)}}};
    host->SetActive(true);
    world.Step();
    const TexturePtr expected = c.applied ? loadout->guns[0].skins[2] : nullptr;
    EXPECT_EQ(body->material.mainTexture, expected);
    EXPECT_EQ(barrelRenderer->material.mainTexture, expected);
    EXPECT_EQ(loadout->appliedSkins,
              c.applied ? std::vector<std::string>{"m4:2"} : std::vector<std::string>{});
    // Each round builds its own player, model and loadout, so these are removed before the next
    // round looks for its weapons.
    world.DestroyImmediate(host);
    world.DestroyImmediate(player);
    world.DestroyImmediate(model);
  }
}

}  // namespace
}  // namespace lw
