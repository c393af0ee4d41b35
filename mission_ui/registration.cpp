/*
 * Describes the mission interface's components to the registry: the names of their fields,
 * run-time values and operations, and what the player misses when a required field is unset. Each
 * chain begins with a type and its name, and a Required call belongs to the Field just before it.
 * The names are plain strings beside member pointers. The compiler checks the pointer but not the
 * string, so renaming a member leaves its registered name as it was.
 */
#include "mission_ui/registration.h"

#include "mission_ui/alert_marker.h"
#include "mission_ui/brightness_effect.h"
#include "mission_ui/game_finish_stats.h"
#include "mission_ui/game_start_scene.h"
#include "mission_ui/gameplay_menu_controller.h"
#include "mission_ui/hud_notice.h"
#include "mission_ui/interact_prompt.h"
#include "mission_ui/panel_keys.h"
#include "mission_ui/pause_menu_options.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/touch_controls.h"
#include "mission_ui/ui_controller.h"
#include "mission_ui/waypoint_marker.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/menu/load_slot_entry.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace lw {

// The component headers are included in full because a member pointer cannot be formed from a
// forward declaration. A component added to this module needs its header above and its own chain
// here.
void RegisterMissionUi(ComponentRegistry& registry) {
  // StatusBar::GameEvent takes this enum, so its values get names as well. They match the cases of
  // the switch in that method; a new event has to be added in both places to be named and counted.
  registry.RegisterEnum<EventNamee>("EventNamee", {{"EnemySpawned", EventNamee::EnemySpawned},
                                                   {"EnemyKilled", EventNamee::EnemyKilled},
                                                   {"TaskCompleted", EventNamee::TaskCompleted}});

  // StatusBar::Awake runs RequireFields, and the labels and bars are later only tested for null,
  // so the text beside Required is where a missing one is explained. uIController and pickUpButton
  // have no such text because they are checked with their own message when used, and an unset
  // GunImage is skipped silently. totalEnemy and totalTask are the totals that the percentages are
  // divided by, while the counters and percentages are ReadOnly because the component works them
  // out. UpdateGameStats, GameOver and popup are also passed to Invoke as strings in StatusBar, so
  // a rename must cover those calls too.
  registry.Register<StatusBar>("StatusBar")
      .Field("Player", &StatusBar::Player)
      .Required("the heads-up display is not refreshed")
      .Field("energy_bar", &StatusBar::energy_bar)
      .Required("stamina is not shown")
      .Field("remainingGame_bar", &StatusBar::remainingGame_bar)
      .Required("mission progress is not shown")
      .Field("hp_bar", &StatusBar::hp_bar)
      .Required("health is not shown")
      .Field("killedEnemy_bar", &StatusBar::killedEnemy_bar)
      .Required("kill progress is not shown")
      .Field("totalBullet_txt", &StatusBar::totalBullet_txt)
      .Required("the magazine size is not shown")
      .Field("remainingBullet_txt", &StatusBar::remainingBullet_txt)
      .Required("the rounds left are not shown")
      .Field("remainingGrenades_txt", &StatusBar::remainingGrenades_txt)
      .Required("grenades are not shown")
      .Field("killedEnemy_txt", &StatusBar::killedEnemy_txt)
      .Required("kills are not shown")
      .Field("totalEnemy_txt", &StatusBar::totalEnemy_txt)
      .Required("the enemy count is not shown")
      .Field("GunImage", &StatusBar::GunImage)
      .Field("Bullets", &StatusBar::Bullets)
      .Required("spare ammunition is not shown")
      .Field("uIController", &StatusBar::uIController)
      .Field("pickUpButton", &StatusBar::pickUpButton)
      .Field("totalEnemy", &StatusBar::totalEnemy)
      .Field("totalTask", &StatusBar::totalTask)
      .Field("spr_AutoShootOn", &StatusBar::spr_AutoShootOn)
      .Field("spr_AutoShootOff", &StatusBar::spr_AutoShootOff)
      .Field("btn_autoShoot", &StatusBar::btn_autoShoot)
      .Required("automatic fire cannot be switched")
      .Field("btn_Fire", &StatusBar::btn_Fire)
      .Required("the fire button is not switched")
      .ReadOnly("GameFailed", &StatusBar::GameFailed)
      .ReadOnly("killedEnemy", &StatusBar::killedEnemy)
      .ReadOnly("taskCompleted", &StatusBar::taskCompleted)
      .ReadOnly("headShoot", &StatusBar::headShoot)
      .ReadOnly("enemyPercent", &StatusBar::enemyPercent)
      .ReadOnly("taskPercent", &StatusBar::taskPercent)
      .ReadOnly("gamePercent", &StatusBar::gamePercent)
      .ReadOnly("isAutoShoot", &StatusBar::isAutoShoot)
      .ReadOnly("ThermalView", &StatusBar::ThermalView)
      .ReadOnly("NightView", &StatusBar::NightView)
      .Op("GameEvent", &StatusBar::GameEvent)
      .Op("UpdateGameStats", &StatusBar::UpdateGameStats)
      .Op("taskcompelete", &StatusBar::taskcompelete)
      .Op("popup", &StatusBar::popup)
      .Op("GameOver", &StatusBar::GameOver)
      .Op("FailMission", &StatusBar::FailMission)
      .Op("GetGamePercent", &StatusBar::GetGamePercent)
      .Op("saveGame", &StatusBar::saveGame)
      .Op("Night", &StatusBar::Night)
      .Op("Thermal", &StatusBar::Thermal)
      .Op("OnAutoShootPress", &StatusBar::OnAutoShootPress)
      .Op("InitAutoShootStatus", &StatusBar::InitAutoShootStatus);

  // Four references carry a consequence text: the tutorial screen, the pop-up's text, the save
  // menu and the pause menu. The other fields have none. PanelKeys calls openPauseMenu, and
  // StatusBar calls openGameOver and ShowPopUp, directly in C++, so changing one of those strings
  // here does not affect them, but changing the method does. ShowPopUp receives the number of
  // completed tasks from StatusBar.
  registry.Register<UIController>("UIController")
      .Field("tutorialScrn", &UIController::tutorialScrn)
      .Required("the tutorial screen is not shown")
      .Field("useBlur", &UIController::useBlur)
      .Field("forceCursorOnWhilePause", &UIController::forceCursorOnWhilePause)
      .Field("PopUpString", &UIController::PopUpString)
      .Required("the pop-up opens without its text")
      .Field("saveMenu", &UIController::saveMenu)
      .Required("the save screen is not switched")
      .Field("pauseMenu", &UIController::pauseMenu)
      .Required("the pause menu is not switched")
      .Field("skipButton", &UIController::skipButton)
      .Field("onPause", &UIController::onPause)
      .Field("onUnpause", &UIController::onUnpause)
      .Field("loadSlots", &UIController::loadSlots)
      .Field("usingUFPS", &UIController::usingUFPS)
      .Field("openPMenu", &UIController::openPMenu)
      .ReadOnly("fader", &UIController::fader)
      .ReadOnly("isOpen", &UIController::isOpen)
      .ReadOnly("allUI", &UIController::allUI)
      .Op("openPauseMenu", &UIController::openPauseMenu)
      .Op("closePauseMenu", &UIController::closePauseMenu)
      .Op("openGameOver", &UIController::openGameOver)
      .Op("closeGameOver", &UIController::closeGameOver)
      .Op("openObjective", &UIController::openObjective)
      .Op("closeObjective", &UIController::closeObjective)
      .Op("ShowPopUp", &UIController::ShowPopUp)
      .Op("DismissPopUp", &UIController::DismissPopUp)
      .Op("SaveGame", &UIController::SaveGame)
      .Op("openLoadGame", &UIController::openLoadGame)
      .Op("closeLoadGame", &UIController::closeLoadGame)
      .Op("initLoadGameMenu", &UIController::initLoadGameMenu)
      .Op("hideMenus", &UIController::hideMenus)
      .Op("goToMainMenu", &UIController::goToMainMenu)
      .Op("canOpen", &UIController::canOpen)
      .Op("sendCurrentSavePointData", &UIController::sendCurrentSavePointData);
  // No field in this chain is marked Required, so an unset one has no consequence text here. The
  // strings repeat the members' spelling letter for letter. Change a string only together with
  // whatever refers to the field by that name, since the compiler accepts any spelling.
  registry.Register<GameFinishStats>("GameFinishStats")
      .Field("Title", &GameFinishStats::Title)
      .Field("SubTitle", &GameFinishStats::SubTitle)
      .Field("Discription", &GameFinishStats::Discription)
      .Field("reward_enenmyKilled", &GameFinishStats::reward_enenmyKilled)
      .Field("reward_headShoot", &GameFinishStats::reward_headShoot)
      .Field("reward_remainingHealth", &GameFinishStats::reward_remainingHealth)
      .Field("Total", &GameFinishStats::Total)
      .Field("NextGame", &GameFinishStats::NextGame)
      .Field("nextGamePopup", &GameFinishStats::nextGamePopup)
      .Field("nextEpisodeUrl", &GameFinishStats::nextEpisodeUrl)
      .Op("Restart", &GameFinishStats::Restart)
      .Op("MainMenu", &GameFinishStats::MainMenu)
      .Op("ShowNextPopup", &GameFinishStats::ShowNextPopup)
      .Op("onNextClicked", &GameFinishStats::onNextClicked);

  // Each field of this component is Required, so a reference added later should come with its own
  // text saying what the player would miss. UIController_loopPointReached is an operation of
  // GameStartScene in spite of its prefix; it is not registered on UIController.
  registry.Register<GameStartScene>("GameStartScene")
      .Field("skipButton", &GameStartScene::skipButton)
      .Required("the skip button is not switched")
      .Field("GamePlay", &GameStartScene::GamePlay)
      .Required("the game is not shown after the map")
      .Field("MapUi", &GameStartScene::MapUi)
      .Required("the map is not shown")
      .Field("doublePower", &GameStartScene::doublePower)
      .Required("the double-health offer is not shown")
      .Op("SkipVideo", &GameStartScene::SkipVideo)
      .Op("DoubleHealth", &GameStartScene::DoubleHealth)
      .Op("close2x", &GameStartScene::close2x)
      .Op("showMap", &GameStartScene::showMap)
      .Op("closeMap", &GameStartScene::closeMap)
      .Op("UIController_loopPointReached", &GameStartScene::UIController_loopPointReached);

  // The two operations are the same setters that GameplayMenuController calls with its sliders'
  // values. When such a menu refers to this effect and has its sliders, its Start calls both with
  // the stored values, or with 1 where none is stored, so the effect is driven by the player's
  // preferences from then on.
  registry.Register<BrightnessEffect>("BrightnessEffect")
      .Field("shader", &BrightnessEffect::shader)
      .Field("_Brightness", &BrightnessEffect::_Brightness)
      .Field("_Contrast", &BrightnessEffect::_Contrast)
      .Op("SetBrightness", &BrightnessEffect::SetBrightness)
      .Op("SetContrast", &BrightnessEffect::SetContrast);

  using Lumo::GameplayMenuController;
  // The using declaration shortens only the C++ type; the registered name keeps its namespace
  // prefix, and dropping it would register a different name. All four references are Required
  // because Awake runs RequireFields and the later methods pass over a null one without a word.
  // The Set operations take no argument: calling one by name applies and stores whatever its
  // slider shows at that moment.
  registry.Register<GameplayMenuController>("Lumo::GameplayMenuController")
      .Field("_BrightnessEffect", &GameplayMenuController::_BrightnessEffect)
      .Required("the picture does not change")
      .Field("BrightnessSlider", &GameplayMenuController::BrightnessSlider)
      .Required("brightness is not restored or set")
      .Field("ContrastSlider", &GameplayMenuController::ContrastSlider)
      .Required("contrast is not restored or set")
      .Field("SoundSlider", &GameplayMenuController::SoundSlider)
      .Required("the volume is not restored or set")
      .Op("GetBrightness", &GameplayMenuController::GetBrightness)
      .Op("GetContrast", &GameplayMenuController::GetContrast)
      .Op("GetSounds", &GameplayMenuController::GetSounds)
      .Op("SetBrightness", &GameplayMenuController::SetBrightness)
      .Op("SetContrast", &GameplayMenuController::SetContrast)
      .Op("SetSounds", &GameplayMenuController::SetSounds);

  // Nothing is marked Required: PanelKeys does not run RequireFields, and it checks screens and
  // objectivesOpen at the moment a key needs them. Empty strings are valid data and switch that
  // key or action off. An empty panels list means no panel ever counts as open, so the gate is not
  // held and the cursor is not freed. The order of closeButtons matters, since the first usable
  // one is clicked. anyOpen is ReadOnly because Update works it out afresh on each frame.
  registry.Register<PanelKeys>("PanelKeys")
      .Field("screens", &PanelKeys::screens)
      .Field("panels", &PanelKeys::panels)
      .Field("closeButtons", &PanelKeys::closeButtons)
      .Field("closeKey", &PanelKeys::closeKey)
      .Field("pauseAction", &PanelKeys::pauseAction)
      .Field("pauseKey", &PanelKeys::pauseKey)
      .Field("pausePanel", &PanelKeys::pausePanel)
      .Field("objectivesAction", &PanelKeys::objectivesAction)
      .Field("objectivesKey", &PanelKeys::objectivesKey)
      .Field("objectivesPanel", &PanelKeys::objectivesPanel)
      .Field("objectivesOpen", &PanelKeys::objectivesOpen)
      .Field("objectivesClose", &PanelKeys::objectivesClose)
      .ReadOnly("anyOpen", &PanelKeys::anyOpen)
      .Op("CloseTopPanel", &PanelKeys::CloseTopPanel);

  // Use is registered so that a button can trigger the action, but it still does nothing while
  // inReach is false. With an empty key, such a call is the only way to run onUse. A missing
  // promptObject is checked while the player is in reach, and a missing promptLabel is passed
  // over, so the action works without either.
  registry.Register<InteractPrompt>("InteractPrompt")
      .Field("prompt", &InteractPrompt::prompt)
      .Field("key", &InteractPrompt::key)
      .Field("reach", &InteractPrompt::reach)
      .Field("promptObject", &InteractPrompt::promptObject)
      .Field("promptLabel", &InteractPrompt::promptLabel)
      .Field("onUse", &InteractPrompt::onUse)
      .ReadOnly("inReach", &InteractPrompt::inReach)
      .Op("Use", &InteractPrompt::Use);

  // The fields are the marker's settings and the three ReadOnly values its run-time state. No
  // operation is registered, so this chain lets a target be observed by name but not set.
  registry.Register<WaypointMarker>("WaypointMarker")
      .Field("distanceText", &WaypointMarker::distanceText)
      .Field("arrowText", &WaypointMarker::arrowText)
      .Field("edgeMargin", &WaypointMarker::edgeMargin)
      .Field("arrowOffset", &WaypointMarker::arrowOffset)
      .Field("camera", &WaypointMarker::camera)
      .ReadOnly("hasTarget", &WaypointMarker::hasTarget)
      .ReadOnly("onScreen", &WaypointMarker::onScreen)
      .ReadOnly("distance", &WaypointMarker::distance);

  // Whether the controls are shown can be read here but not switched, as the chain has no
  // operation and shown is ReadOnly.
  registry.Register<TouchControls>("TouchControls")
      .Field("group", &TouchControls::group)
      .Field("alwaysShowKey", &TouchControls::alwaysShowKey)
      .ReadOnly("touchSeen", &TouchControls::touchSeen)
      .ReadOnly("shown", &TouchControls::shown);

  // One run-time value is all that is exposed: no designer field and no operation.
  registry.Register<AlertMarker>("AlertMarker").ReadOnly("shown", &AlertMarker::shown);

  // The time is counted from the latest Show: with seconds at 2, a message shown at unscaled time
  // 10 goes on the first Update at 12 or later, and a second Show at 11 moves that to 13. The
  // object and the label are checked separately in Show, so a missing label does not stop the
  // object from appearing. shownText is ReadOnly because Update relies on it to know whether
  // something is up.
  registry.Register<HudNotice>("HudNotice")
      .Field("notice", &HudNotice::notice)
      .Field("label", &HudNotice::label)
      .Field("seconds", &HudNotice::seconds)
      .ReadOnly("shownText", &HudNotice::shownText)
      .Op("Show", &HudNotice::Show)
      .Op("Hide", &HudNotice::Hide);

  // OnHoverTextChange compares its argument exactly with the names in kCaptions. "Options" shows
  // the container, while "options" matches nothing and is merely copied to the caption label.
  // Renaming an entry in the scene therefore means changing that table too. Init reads the table's
  // first row, so the entry shown when the menu opens depends on the order of the rows.
  registry.Register<PauseMenuOptions>("PauseMenuOptions")
      .Field("SelectedItemText", &PauseMenuOptions::SelectedItemText)
      .Required("the hovered item is not named")
      .Field("SelectedItemInfoText", &PauseMenuOptions::SelectedItemInfoText)
      .Required("the hovered item is not described")
      .Field("OptionsContainer", &PauseMenuOptions::OptionsContainer)
      .Required("the options are not shown")
      .Op("Init", &PauseMenuOptions::Init)
      .Op("OnHoverTextChange", &PauseMenuOptions::OnHoverTextChange);
}

}  // namespace lw
