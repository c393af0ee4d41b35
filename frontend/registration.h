#pragma once

namespace lw {

class ComponentRegistry;

// The front end: MainMenuController, Fader, DummyLoading, the menu navigation and the level list.
void RegisterFrontend(ComponentRegistry& registry);
// Lumo::MainMenuController, the character and level browsers, MainMenu_KeyboardController and
// BackgroundChanger.
void RegisterMenuNavigation(ComponentRegistry& registry);
// LevelSelectManager, LevelSelectItem and LevelItemsConfiguration.
void RegisterLevelList(ComponentRegistry& registry);
// GunSelection with its Guns records, SkinItem, GunName and the mission's GunSkins.
void RegisterGunSelection(ComponentRegistry& registry);
// Booster, GameBoosterInApp, BoosterElement and the mission's BoosterGrant.
void RegisterBoosterStore(ComponentRegistry& registry);
// DynamicMissionScreen, MissionItem and MissionStats.
void RegisterMoreMissions(ComponentRegistry& registry);

}  // namespace lw
