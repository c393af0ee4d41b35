/*
 * Tells the component registry the front end's components, records and gun enum by name, so that
 * data can fill their members and call their operations. RegisterFrontend handles the main menu,
 * the fader and DummyLoading itself, then calls five group functions for the rest. Within a chain,
 * Field binds a member that designers set, ReadOnly exposes one that code fills in at run time,
 * and Op names a method. The strings are the contract with the data: the compiler checks the
 * member pointers, but nothing here checks a string against its member.
 */
#include "frontend/registration.h"

#include "enemies/difficulty_settings.h"
#include "frontend/background_changer.h"
#include "frontend/booster.h"
#include "frontend/booster_element.h"
#include "frontend/booster_grant.h"
#include "frontend/dummy_loading.h"
#include "frontend/dynamic_mission_screen.h"
#include "frontend/fader.h"
#include "frontend/game_booster_in_app.h"
#include "frontend/gun_selection.h"
#include "frontend/gun_skins.h"
#include "frontend/level_select_item.h"
#include "frontend/level_select_manager.h"
#include "frontend/lumo/character_select_menu_controller.h"
#include "frontend/lumo/level_select_menu_controller.h"
#include "frontend/lumo/main_menu_controller.h"
#include "frontend/main_menu_controller.h"
#include "frontend/main_menu_keyboard_controller.h"
#include "frontend/mission_item.h"
#include "frontend/mission_stats.h"
#include "frontend/skin_item.h"
#include "platform/anim/animator.h"
#include "platform/data/registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

// One call covers all the groups below. Calling a group function on the same registry besides this
// one would register its names a second time.
void RegisterFrontend(ComponentRegistry& registry) {
  using M = MainMenuController;
  // anim is left out because Start takes it from the root object. ShowPopUp and ShowOneButtonPopUp
  // are left out too: they need texts, while the operations listed here take no arguments.
  // Required follows the field it belongs to, and its text says what is lost without it, matching
  // the null checks in the controller. Spellings such as tittle and DismisPopUp are part of the
  // registered names, so changing one means changing the data with it.
  registry.Register<M>("MainMenuController")
      .Field("animPopup", &M::animPopup)
      .Field("newGameSceneName", &M::newGameSceneName)
      .Field("quickSaveSlotID", &M::quickSaveSlotID)
      .Field("ButtonClickSFX", &M::ButtonClickSFX)
      .Field("MainOptionsPanel", &M::MainOptionsPanel)
      .Field("StartGameOptionsPanel", &M::StartGameOptionsPanel)
      .Field("ReconfigPanel", &M::ReconfigPanel)
      .Field("GamePanel", &M::GamePanel)
      .Field("ControlsPanel", &M::ControlsPanel)
      .Field("GfxPanel", &M::GfxPanel)
      .Field("LoadGamePanel", &M::LoadGamePanel)
      .Field("tittle", &M::tittle)
      .Field("detailText", &M::detailText)
      .Field("AcceptButton", &M::AcceptButton)
      .Required("the pop-up is not shown")
      .Field("DenyButton", &M::DenyButton)
      .Required("the pop-up is not shown")
      .Field("difficulty", &M::difficulty)
      .Required("the stored difficulty is not applied")
      .Field("btn_Sound", &M::btn_Sound)
      .Field("btn_Music", &M::btn_Music)
      .Field("privacyPolicyUrl", &M::privacyPolicyUrl)
      .Field("developerPageUrl", &M::developerPageUrl)
      .Op("OnMusic", &M::OnMusic)
      .Op("OnSound", &M::OnSound)
      .Op("InitSoundAndMusic", &M::InitSoundAndMusic)
      .Op("openOptions", &M::openOptions)
      .Op("openStartGameOptions", &M::openStartGameOptions)
      .Op("openReconfig", &M::openReconfig)
      .Op("openOptions_Game", &M::openOptions_Game)
      .Op("openOptions_Controls", &M::openOptions_Controls)
      .Op("openOptions_Gfx", &M::openOptions_Gfx)
      .Op("openContinue_Load", &M::openContinue_Load)
      .Op("back_options", &M::back_options)
      .Op("back_options_panels", &M::back_options_panels)
      .Op("DismisPopUp", &M::DismisPopUp)
      .Op("RateUs", &M::RateUs)
      .Op("PrivacyPolicy", &M::PrivacyPolicy)
      .Op("MoreGames", &M::MoreGames)
      .Op("Quit", &M::Quit)
      .Op("RemoveAds", &M::RemoveAds)
      .Op("OnSuccessWatchedAd", &M::OnSuccessWatchedAd)
      .Op("newGame", &M::newGame)
      .Op("playClickSound", &M::playClickSound)
      .Op("playHoverClip", &M::playHoverClip);
  // FadeIntoLevel is given a scene name by the menu controllers, so an operation can be a method
  // that takes an argument.
  registry.Register<Fader>("Fader")
      .Field("sceneToLoad", &Fader::sceneToLoad)
      .Op("FadeIntoLevel", &Fader::FadeIntoLevel)
      .Op("load", &Fader::load);
  // Registered without fields: data has nothing to set here, just TurnOff to call.
  registry.Register<DummyLoading>("DummyLoading").Op("TurnOff", &DummyLoading::TurnOff);
  // These calls come before the definitions, which works because registration.h declares the
  // functions. A new group needs its declaration there and its call here, or RegisterFrontend
  // leaves its components out.
  RegisterMenuNavigation(registry);
  RegisterLevelList(registry);
  RegisterGunSelection(registry);
  RegisterBoosterStore(registry);
  RegisterMoreMissions(registry);
}

void RegisterMenuNavigation(ComponentRegistry& registry) {
  using LM = Lumo::MainMenuController;
  // The Lumo:: prefix keeps this entry apart from the other MainMenuController, registered above
  // under the plain name. The state-name fields go to the animator as they stand, so each value
  // must name a state of MenuButtonsAnimator. A new transition needs a field and an operation here
  // besides its method. eventSystem is read-only because Start overwrites it with the scene's
  // first one.
  registry.Register<LM>("Lumo::MainMenuController")
      .Field("MenuButtonsAnimator", &LM::MenuButtonsAnimator)
      .Field("newGameSceneName", &LM::newGameSceneName)
      .Field("quickSaveSlotID", &LM::quickSaveSlotID)
      .Field("UseLevelSelectMenu", &LM::UseLevelSelectMenu)
      .Field("MainMenuToStartMenu", &LM::MainMenuToStartMenu)
      .Field("StartMenuToMainMenu", &LM::StartMenuToMainMenu)
      .Field("StartMenuToLevelSelectMenu", &LM::StartMenuToLevelSelectMenu)
      .Field("LevelSelectMenuToStartMenu", &LM::LevelSelectMenuToStartMenu)
      .Field("StartMenuToLoadSlotMenu", &LM::StartMenuToLoadSlotMenu)
      .Field("LoadSlotMenuToStartMenu", &LM::LoadSlotMenuToStartMenu)
      .Field("MainMenuToCharMenu", &LM::MainMenuToCharMenu)
      .Field("CharMenuToMainMenu", &LM::CharMenuToMainMenu)
      .Field("MainMenuToOptionsMenu", &LM::MainMenuToOptionsMenu)
      .Field("OptionsMenuToMainMenu", &LM::OptionsMenuToMainMenu)
      .Field("OptionsMenuToGameplayMenu", &LM::OptionsMenuToGameplayMenu)
      .Field("GameplayMenuToOptionsMenu", &LM::GameplayMenuToOptionsMenu)
      .Field("OptionsMenuToGraphicsMenu", &LM::OptionsMenuToGraphicsMenu)
      .Field("GraphicsMenuToOptionsMenu", &LM::GraphicsMenuToOptionsMenu)
      .Field("ButtonClickSFX", &LM::ButtonClickSFX)
      .Field("MainMenuSFX", &LM::MainMenuSFX)
      .ReadOnly("eventSystem", &LM::eventSystem)
      .Op("FromMainMenuToStartMenu", &LM::FromMainMenuToStartMenu)
      .Op("FromStartMenuToMainMenu", &LM::FromStartMenuToMainMenu)
      .Op("FromStartMenuToNewGame", &LM::FromStartMenuToNewGame)
      .Op("FromLevelSelectMenuToStartMenu", &LM::FromLevelSelectMenuToStartMenu)
      .Op("FromStartMenuToLoadSlotMenu", &LM::FromStartMenuToLoadSlotMenu)
      .Op("FromLoadSlotMenuToStartMenu", &LM::FromLoadSlotMenuToStartMenu)
      .Op("FromMainMenuToCharMenu", &LM::FromMainMenuToCharMenu)
      .Op("FromCharMenuToMainMenu", &LM::FromCharMenuToMainMenu)
      .Op("FromMainMenuToOptionsMenu", &LM::FromMainMenuToOptionsMenu)
      .Op("FromOptionsMenuToMainMenu", &LM::FromOptionsMenuToMainMenu)
      .Op("FromOptionsMenuToGameplayMenu", &LM::FromOptionsMenuToGameplayMenu)
      .Op("FromGameplayMenuToOptionsMenu", &LM::FromGameplayMenuToOptionsMenu)
      .Op("FromOptionsMenuToGraphicsMenu", &LM::FromOptionsMenuToGraphicsMenu)
      .Op("FromGraphicsMenuToOptionsMenu", &LM::FromGraphicsMenuToOptionsMenu)
      .Op("QuitGame", &LM::QuitGame)
      .Op("PlayClickSound", &LM::PlayClickSound);

  registry.RegisterRecord<Lumo::AllCharactersData>("Lumo::AllCharactersData")
      .Field("CharacterName", &Lumo::AllCharactersData::CharacterName)
      .Field("CharacterMesh", &Lumo::AllCharactersData::CharacterMesh);
  using CS = Lumo::CharacterSelectMenuController;
  // GetCharacter is an operation and is also called by FromCharMenuToMainMenu, which uses it to
  // drop an unconfirmed browse. The underscored members are run-time state, hence read-only.
  registry.Register<CS>("Lumo::CharacterSelectMenuController")
      .Field("CharacterNameText", &CS::CharacterNameText)
      .Field("SelectButtonText", &CS::SelectButtonText)
      .Field("AllCharacters", &CS::AllCharacters)
      .ReadOnly("_totalCharacters", &CS::_totalCharacters)
      .ReadOnly("_currentSelectedCharCount", &CS::_currentSelectedCharCount)
      .ReadOnly("_currentSelectedCharName", &CS::_currentSelectedCharName)
      .Op("GetCharacter", &CS::GetCharacter)
      .Op("SelectNextCharacter", &CS::SelectNextCharacter)
      .Op("SelectCharacter", &CS::SelectCharacter)
      .Op("PlayClickSound", &CS::PlayClickSound);

  // Describes one element of the AllLevelsData list below; the type and the list member share that
  // name but are registered separately.
  registry.RegisterRecord<Lumo::AllLevelsData>("Lumo::AllLevelsData")
      .Field("LevelTitle", &Lumo::AllLevelsData::LevelTitle)
      .Field("LevelDescription", &Lumo::AllLevelsData::LevelDescription)
      .Field("SceneToLoad", &Lumo::AllLevelsData::SceneToLoad)
      .Field("LevelSprite", &Lumo::AllLevelsData::LevelSprite);
  using LS = Lumo::LevelSelectMenuController;
  registry.Register<LS>("Lumo::LevelSelectMenuController")
      .Field("LevelTitleText", &LS::LevelTitleText)
      .Field("LevelDescriptionText", &LS::LevelDescriptionText)
      .Field("LevelImage", &LS::LevelImage)
      .Field("AllLevelsData", &LS::AllLevelsData)
      .ReadOnly("_totalLevels", &LS::_totalLevels)
      .ReadOnly("_currentSelectedLevelCount", &LS::_currentSelectedLevelCount)
      .ReadOnly("_currentSelectedLevelSceneName", &LS::_currentSelectedLevelSceneName)
      .Op("ChangeLevel", &LS::ChangeLevel)
      .Op("PlayLevel", &LS::PlayLevel)
      .Op("PlayClickSound", &LS::PlayClickSound);

  using K = MainMenu_KeyboardController;
  // currentSelectedGameobject is read-only because Start and Update take it from the event system.
  // SetNextSelectedGameobject is not registered, so it cannot be called by name.
  registry.Register<K>("MainMenu_KeyboardController")
      .Field("eventSystem", &K::eventSystem)
      .ReadOnly("currentSelectedGameobject", &K::currentSelectedGameobject);

  registry.Register<BackgroundChanger>("BackgroundChanger")
      .Field("backGround", &BackgroundChanger::backGround)
      .Field("imagesAvailable", &BackgroundChanger::imagesAvailable)
      .Field("startRandom", &BackgroundChanger::startRandom)
      .ReadOnly("maxSize", &BackgroundChanger::maxSize)
      .ReadOnly("currentImage", &BackgroundChanger::currentImage)
      .Op("OnClick", &BackgroundChanger::OnClick);
}

void RegisterLevelList(ComponentRegistry& registry) {
  // isLocked and levelToLoad are editable here but read-only on LevelSelectItem, so designers
  // change a level in this record and not on its item.
  registry.RegisterRecord<LevelItemsConfiguration>("LevelItemsConfiguration")
      .Field("levelName", &LevelItemsConfiguration::levelName)
      .Field("hasSubLevel", &LevelItemsConfiguration::hasSubLevel)
      .Field("subLevelName", &LevelItemsConfiguration::subLevelName)
      .Field("isLocked", &LevelItemsConfiguration::isLocked)
      .Field("levelToLoad", &LevelItemsConfiguration::levelToLoad)
      .Field("levelImage", &LevelItemsConfiguration::levelImage);
  using L = LevelSelectManager;
  // MainMenuController::newGame looks for this component on its own object: hasLevelSelection
  // decides whether that method opens newGameSceneName through the loading screen or leaves the
  // choice of scene to the level list.
  registry.Register<L>("LevelSelectManager")
      .Field("hasLevelSelection", &L::hasLevelSelection)
      .Field("levelSelectMenu", &L::levelSelectMenu)
      .Field("levelItemsContainer", &L::levelItemsContainer)
      .Field("LevelItemPrefab", &L::LevelItemPrefab)
      .Field("levelItemsConfiguration", &L::levelItemsConfiguration)
      .ReadOnly("firstItem", &L::firstItem)
      .Op("InitializeLevelSelectMenu", &L::InitializeLevelSelectMenu)
      .Op("openLevelSelect", &L::openLevelSelect)
      .Op("closeLevelSelect", &L::closeLevelSelect)
      .Op("GunSelectionOpen", &L::GunSelectionOpen)
      .Op("GunSelectionClose", &L::GunSelectionClose)
      .Op("closeGunSelection", &L::closeGunSelection)
      .Op("StoreOpen", &L::StoreOpen)
      .Op("StoreClose", &L::StoreClose)
      .Op("moreMissionOpen", &L::moreMissionOpen)
      .Op("moreMissionClose", &L::moreMissionClose)
      .Op("OpenLoading", &L::OpenLoading);
  using I = LevelSelectItem;
  registry.Register<I>("LevelSelectItem")
      .Field("LevelImage", &I::LevelImage)
      .Field("levelCount", &I::levelCount)
      .Field("levelName", &I::levelName)
      .Field("levelSubName", &I::levelSubName)
      .Field("lockIcon", &I::lockIcon)
      .ReadOnly("isLocked", &I::isLocked)
      .ReadOnly("levelToLoad", &I::levelToLoad)
      .Op("loadThisLevel", &I::loadThisLevel);
}

void RegisterGunSelection(ComponentRegistry& registry) {
  // Pairs each text with its enumerator by hand. A gun added to GunName also needs a pair here
  // before data can name it, and changing a text breaks data that already uses it.
  registry.RegisterEnum<GunName>("GunName", {{"none", GunName::none},
                                             {"m1911", GunName::m1911},
                                             {"ak47", GunName::ak47},
                                             {"m4", GunName::m4},
                                             {"mp5", GunName::mp5},
                                             {"shotgun", GunName::shotgun},
                                             {"sniper", GunName::sniper}});
  using G = GunSelection::Guns;
  // Guns is nested in GunSelection, so the registered name carries the outer class as a prefix.
  registry.RegisterRecord<G>("GunSelection::Guns")
      .Field("name", &G::name)
      .Field("image", &G::image)
      .Field("rectPosition", &G::rectPosition)
      .Field("subRectPosition", &G::subRectPosition)
      .Field("gunMaterial", &G::gunMaterial);
  using S = GunSelection;
  // PurcahseButton and PurcahseText are spelled this way in both the string and the member, and
  // data has to use the same spelling. Members such as Ak47 and SNIPER are read-only, unlike the
  // guns list, which is open to designers.
  registry.Register<S>("GunSelection")
      .Field("currentGun", &S::currentGun)
      .Field("sliderRect", &S::sliderRect)
      .Field("sliderSubRect", &S::sliderSubRect)
      .Field("leftButton", &S::leftButton)
      .Field("rightButton", &S::rightButton)
      .Field("PurcahseButton", &S::PurcahseButton)
      .Field("PurcahseText", &S::PurcahseText)
      .Field("PriceText", &S::PriceText)
      .Field("AmountText", &S::AmountText)
      .Field("guns", &S::guns)
      .Field("speed", &S::speed)
      .ReadOnly("Ak47", &S::Ak47)
      .ReadOnly("M4", &S::M4)
      .ReadOnly("SNIPER", &S::SNIPER)
      .ReadOnly("M1911", &S::M1911)
      .ReadOnly("SHOTGUN", &S::SHOTGUN)
      .ReadOnly("lastItem", &S::lastItem)
      .ReadOnly("currentGunNumber", &S::currentGunNumber)
      .Op("clickRight", &S::clickRight)
      .Op("clickLeft", &S::clickLeft)
      .Op("StartGame", &S::StartGame);
  using K = SkinItem;
  // OnSuccessWatchedAd shares its name with an operation of MainMenuController. Operations are
  // registered per component, so the two stay separate.
  registry.Register<K>("SkinItem")
      .Field("Name", &K::Name)
      .Field("image", &K::image)
      .Field("texture", &K::texture)
      .Field("price", &K::price)
      .Field("sku", &K::sku)
      .Field("locked", &K::locked)
      .Field("rewardedAds", &K::rewardedAds)
      .ReadOnly("gunSelection", &K::gunSelection)
      .Op("CheckPurchase", &K::CheckPurchase)
      .Op("purchaseSkin", &K::purchaseSkin)
      .Op("OnSuccessWatchedAd", &K::OnSuccessWatchedAd);
  registry.RegisterRecord<GunSkinSet>("GunSkinSet")
      .Field("gun", &GunSkinSet::gun)
      .Field("skins", &GunSkinSet::skins);
  // appliedSkins is read-only: it is state of the running game, not something to set in data.
  registry.Register<GunSkins>("GunSkins")
      .Field("guns", &GunSkins::guns)
      .ReadOnly("appliedSkins", &GunSkins::appliedSkins);
}

void RegisterBoosterStore(ComponentRegistry& registry) {
  // The record has RiffleAmmo, PistolAmmo and HealthAmount with a capital, while BoosterElement
  // below has riffleAmmo, pistolAmmo and healthAmount; the names differ by case and are not
  // interchangeable.
  registry.RegisterRecord<Booster>("Booster")
      .Field("gunType", &Booster::gunType)
      .Field("gunImage", &Booster::gunImage)
      .Field("RiffleAmmo", &Booster::RiffleAmmo)
      .Field("PistolAmmo", &Booster::PistolAmmo)
      .Field("HealthAmount", &Booster::HealthAmount)
      .Field("videoToWatch", &Booster::videoToWatch)
      .Field("staticPrice", &Booster::staticPrice)
      .Field("sku", &Booster::sku)
      .Field("videoWatched", &Booster::videoWatched);
  using G = GameBoosterInApp;
  registry.Register<G>("GameBoosterInApp")
      .Field("boosterElementPrefab", &G::boosterElementPrefab)
      .Field("viewPanel", &G::viewPanel)
      .Field("boosters", &G::boosters)
      .Op("StartStore", &G::StartStore);
  using E = BoosterElement;
  // The texts, image and buttons are set in data. sku, the two video counts and booster are
  // read-only, so an element gets them from code instead.
  registry.Register<E>("BoosterElement")
      .Field("healthAmount", &E::healthAmount)
      .Field("riffleAmmo", &E::riffleAmmo)
      .Field("pistolAmmo", &E::pistolAmmo)
      .Field("purchaseText", &E::purchaseText)
      .Field("videoText", &E::videoText)
      .Field("gunImage", &E::gunImage)
      .Field("endingLine", &E::endingLine)
      .Field("watchad_btn", &E::watchad_btn)
      .Field("inapp_btn", &E::inapp_btn)
      .ReadOnly("sku", &E::sku)
      .ReadOnly("totalVideo", &E::totalVideo)
      .ReadOnly("remainingVideo", &E::remainingVideo)
      .ReadOnly("booster", &E::booster)
      .Op("WatchVideo", &E::WatchVideo)
      .Op("PurchaseProduct", &E::PurchaseProduct)
      .Op("VideoWatched", &E::VideoWatched);
  // Registered with a single read-only member: it offers data neither settings nor operations.
  registry.Register<BoosterGrant>("BoosterGrant").ReadOnly("granted", &BoosterGrant::granted);
}

void RegisterMoreMissions(ComponentRegistry& registry) {
  // These five names match the keys ParseMissionStats reads from the downloaded list. A member
  // added to the struct has to be added in both places to be filled from the feed and known to the
  // registry.
  registry.RegisterRecord<MissionStats>("MissionStats")
      .Field("name", &MissionStats::name)
      .Field("status", &MissionStats::status)
      .Field("bundle_id", &MissionStats::bundle_id)
      .Field("thumbnail_url", &MissionStats::thumbnail_url)
      .Field("game_link", &MissionStats::game_link);
  using D = DynamicMissionScreen;
  registry.Register<D>("DynamicMissionScreen")
      .Field("link", &D::link)
      .Field("itemMissionStats", &D::itemMissionStats)
      .Field("pnl_MissionItemsContainer", &D::pnl_MissionItemsContainer);
  using I = MissionItem;
  // myStats and sprDownloaded are read-only because InitItem and the finished download set them.
  // Awake already connects the button to OnMission, so binding this operation to the same button
  // in data would run it twice per press.
  registry.Register<I>("MissionItem")
      .Field("btn_Mission", &I::btn_Mission)
      .Field("img_MissionSprite", &I::img_MissionSprite)
      .Field("txt_LevelCount", &I::txt_LevelCount)
      .Field("txt_Loading", &I::txt_Loading)
      .Field("txt_MissionName", &I::txt_MissionName)
      .ReadOnly("myStats", &I::myStats)
      .ReadOnly("sprDownloaded", &I::sprDownloaded)
      .Op("OnMission", &I::OnMission);
}

}  // namespace lw
