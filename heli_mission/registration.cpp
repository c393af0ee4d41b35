/*
 * Describes the mission's three component types to the registry, tying text names to members so
 * that designer data can fill fields and call methods. A Field is a value for the data to set,
 * ReadOnly exposes state that the code keeps itself, and an Op is a method that can be called by
 * name. The compiler checks the member pointers but not the strings, so renaming a member leaves
 * its text name unchanged, and changing a text name breaks the data that uses it.
 */
#include "heli_mission/registration.h"

#include "enemies/enemy_spawners_controller.h"
#include "heli_mission/kestrin_game_manager.h"
#include "heli_mission/scope_zoom.h"
#include "heli_mission/unlock_hold_actions.h"
#include "mission/objective_machine.h"
#include "mission/unlock_security_button.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/media/audio.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

namespace lw {

// The headers of these components may only forward-declare the types they refer to, as
// scope_zoom.h does with Slider and Camera. The includes above complete those types before the
// member pointers are handed to the registry, so keep them even though the names do not appear in
// this function.
void RegisterHeliMission(ComponentRegistry& registry) {
  using K = KestrinGameManager;
  // A Required text belongs to the Field just before it and says what the player loses without
  // that reference, so a new Field must not be put between the two. References without one, such
  // as obj_crossHair, may stay empty. The ReadOnly save-screen parts are found by
  // FindSaveScreenParts, and currentMachine is set by RegisterThisMachine. The routines
  // SwitchController, SaveGame and WaitBeforeSetTimeScale are not listed: PlayerLand, OnSaveGame
  // and OnFocus are the Ops that start them. Names keep the members' exact spelling, btn_Objectve
  // included.
  registry.Register<K>("KestrinGameManager")
      .Field("objectives", &K::objectives)
      .Field("spawners", &K::spawners)
      .Field("itemObjective", &K::itemObjective)
      .Required("the objective screen has no rows")
      .Field("pnl_Objectives", &K::pnl_Objectives)
      .Required("the objective screen has no rows")
      .Field("scrn_Objectives", &K::scrn_Objectives)
      .Required("the objective screen is not shown")
      .Field("btn_Objectve", &K::btn_Objectve)
      .Field("mapObjects", &K::mapObjects)
      .Field("mainFPS", &K::mainFPS)
      .Field("player", &K::player)
      .Field("thirdPersonUI", &K::thirdPersonUI)
      .Field("listener", &K::listener)
      .Field("obj_crossHair", &K::obj_crossHair)
      .Field("obj_HeliMission", &K::obj_HeliMission)
      .Field("obj_Interior", &K::obj_Interior)
      .Field("obj_InnerLap", &K::obj_InnerLap)
      .Field("helmets", &K::helmets)
      .Field("scrn_Pause", &K::scrn_Pause)
      .Field("btn_Pause", &K::btn_Pause)
      .Field("btn_Resume", &K::btn_Resume)
      .Field("btn_Replay", &K::btn_Replay)
      .Field("btn_MainMenu", &K::btn_MainMenu)
      .Field("scrn_GameOver", &K::scrn_GameOver)
      .Required("the game-over screen is not shown")
      .Field("txt_GameOver", &K::txt_GameOver)
      .Field("img_HealthBar", &K::img_HealthBar)
      .Field("obj_useButton", &K::obj_useButton)
      .Required("the use button is not switched")
      .Field("waters", &K::waters)
      .Field("totalLookOutEnemies", &K::totalLookOutEnemies)
      .Field("scrn_SaveGame", &K::scrn_SaveGame)
      .Required("the game cannot be saved from this scene")
      .Field("btn_SaveGame", &K::btn_SaveGame)
      .Field("obj_CutScene", &K::obj_CutScene)
      .Field("skyDiverObjects", &K::skyDiverObjects)
      .Field("scrn_scope", &K::scrn_scope)
      .Field("sldr_Zoom", &K::sldr_Zoom)
      .Required("the scope does not zoom in")
      .Field("btn_Focus", &K::btn_Focus)
      .Field("btn_Switch", &K::btn_Switch)
      .Field("curr_Weapon", &K::curr_Weapon)
      .Required("the gun stays in view")
      .Field("btn_UnlockSecurity", &K::btn_UnlockSecurity)
      .Required("the unlock button is not shown")
      .Field("sldr_ObjectiveBar", &K::sldr_ObjectiveBar)
      .Required("the security bar is not shown or filled")
      .Field("thirdPersonModel", &K::thirdPersonModel)
      .Required("no third-person model is shown")
      .Field("thirdPersonCam", &K::thirdPersonCam)
      .Required("no third-person camera is shown")
      .Field("increasingOffset", &K::increasingOffset)
      .ReadOnly("ref_Objectives", &K::ref_Objectives)
      .ReadOnly("fpsComponent", &K::fpsComponent)
      .ReadOnly("playerControls", &K::playerControls)
      .ReadOnly("isGameOver", &K::isGameOver)
      .ReadOnly("counterKilledLookOutEnemies", &K::counterKilledLookOutEnemies)
      .ReadOnly("sldr_SaveGame", &K::sldr_SaveGame)
      .ReadOnly("txt_DescriptionSaveGameScreen", &K::txt_DescriptionSaveGameScreen)
      .ReadOnly("btn_OKSaveGameScreen", &K::btn_OKSaveGameScreen)
      .ReadOnly("isZoomed", &K::isZoomed)
      .ReadOnly("currentMachine", &K::currentMachine)
      .ReadOnly("isSecurityMachineInit", &K::isSecurityMachineInit)
      .ReadOnly("avein", &K::avein)
      // Set-up, objectives and screens.
      .Op("InitUIScreens", &K::InitUIScreens)
      .Op("InitGame", &K::InitGame)
      .Op("CreateObjectiveScreen", &K::CreateObjectiveScreen)
      .Op("InitPlayerHelmet", &K::InitPlayerHelmet)
      .Op("CompleteObjective", &K::CompleteObjective)
      .Op("DelayObjective", &K::DelayObjective)
      .Op("GetStatusOfObjective", &K::GetStatusOfObjective)
      .Op("InitObjectiveStatus", &K::InitObjectiveStatus)
      .Op("OnObjective", &K::OnObjective)
      .Op("OnBackObjective", &K::OnBackObjective)
      .Op("InitializeSpawnerController", &K::InitializeSpawnerController)
      .Op("OnLookOutEnemyKilled", &K::OnLookOutEnemyKilled)
      .Op("OnPause", &K::OnPause)
      .Op("OnResume", &K::OnResume)
      .Op("OnReplay", &K::OnReplay)
      .Op("OnMainMenu", &K::OnMainMenu)
      .Op("LoadScene", &K::LoadScene)
      .Op("GameOver", &K::GameOver)
      .Op("EnableObj", &K::EnableObj)
      .Op("DelayMap", &K::DelayMap)
      .Op("EnableMap", &K::EnableMap)
      .Op("SetFPSPlayer", &K::SetFPSPlayer)
      .Op("ShowObject", &K::ShowObject)
      .Op("HideObject", &K::HideObject)
      .Op("SetUseButton", &K::SetUseButton)
      .Op("AddPlayerObject", &K::AddPlayerObject)
      .Op("PlayerUnderWater", &K::PlayerUnderWater)
      // Landing, scope and security machine.
      .Op("PlayerLand", &K::PlayerLand)
      .Op("ZoomToggle", &K::ZoomToggle)
      .Op("EnableMesh", &K::EnableMesh)
      .Op("DisableMesh", &K::DisableMesh)
      .Op("InitSliderValue", &K::InitSliderValue)
      .Op("SetCurrentWeapon", &K::SetCurrentWeapon)
      .Op("OnFocus", &K::OnFocus)
      .Op("OnSwitch", &K::OnSwitch)
      .Op("RegisterThisMachine", &K::RegisterThisMachine)
      .Op("UnRegisterThisMachine", &K::UnRegisterThisMachine)
      .Op("PlayUnlockingSound", &K::PlayUnlockingSound)
      .Op("UpdateUnlockSecurityBar", &K::UpdateUnlockSecurityBar)
      .Op("EnableSecondaryCamAndPlayer", &K::EnableSecondaryCamAndPlayer)
      .Op("UnLockTheSecurity", &K::UnLockTheSecurity)
      .Op("EnableFirstPerson", &K::EnableFirstPerson)
      .Op("AveinDelay", &K::AveinDelay)
      // Save and load.
      .Op("OnSaveGame", &K::OnSaveGame)
      .Op("OnOKSaveGame", &K::OnOKSaveGame)
      .Op("ResetSaveGameScreen", &K::ResetSaveGameScreen)
      .Op("LoadGame", &K::LoadGame);

  // The data connects whileHeld to the manager's UpdateUnlockSecurityBar Op and passes the same
  // button as its argument, which lets the manager release that button when the bar is full.
  // Neither field is Required; without a button, Update returns at once.
  registry.Register<UnlockHoldActions>("UnlockHoldActions")
      .Field("button", &UnlockHoldActions::button)
      .Field("whileHeld", &UnlockHoldActions::whileHeld);

  // Use the slider that the manager has as sldr_Zoom: DisableMesh resets that one and OnFocus
  // pushes it to its maximum, and the view follows only through this component. Without a slider
  // or a camera the field of view stays as it is.
  registry.Register<ScopeZoom>("ScopeZoom")
      .Field("slider", &ScopeZoom::slider)
      .Field("camera", &ScopeZoom::camera)
      .Field("wideFieldOfView", &ScopeZoom::wideFieldOfView)
      .Field("narrowFieldOfView", &ScopeZoom::narrowFieldOfView);
}

}  // namespace lw
