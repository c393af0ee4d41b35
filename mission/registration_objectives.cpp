/*
 * Describes the objective side of a mission to the component registry, as chained calls that pair
 * a text name with a member pointer. Field exposes a value that can be set, ReadOnly one that can
 * be read but not set through the registry, and Op a method that can be called by name. Required
 * carries no name of its own: it belongs to the Field just before it, and its text says what the
 * player loses when that reference is unset. Keep such pairs together when adding or moving
 * entries.
 */
#include "enemies/enemy_spawners_controller.h"
#include "mission/blueprintpack.h"
#include "mission/interaction_panel.h"
#include "mission/mission_clock.h"
#include "mission/my_game_manager.h"
#include "mission/objective_guide.h"
#include "mission/objective_machine.h"
#include "mission/objective_trigger.h"
#include "mission/registration.h"
#include "mission_ui/ui_controller.h"
#include "mission_ui/waypoint_marker.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/physics/colliders.h"

namespace lw {

void RegisterMissionObjectives(ComponentRegistry& registry) {
  // A plain record rather than a component, registered ahead of the manager that exposes an
  // objectives field. Here status is the one read-only entry, so it can be inspected beside the
  // designer's values but not preset through the registry.
  registry.RegisterRecord<GameObjective>("GameObjective")
      .Field("description", &GameObjective::description)
      .Field("des_Completed", &GameObjective::des_Completed)
      .Field("audio", &GameObjective::audio)
      .Field("index", &GameObjective::index)
      .ReadOnly("status", &GameObjective::status)
      .Field("spawnEnemy", &GameObjective::spawnEnemy)
      .Field("isShowAD", &GameObjective::isShowAD);

  using M = myGameManager;
  // ReadOnly limits the registry, not C++ code: UnlockSecurityButton clears avein directly when
  // the button is released. In the same way, UpdateUnlockSecurityBar has no Op here because the
  // button calls it in C++ and passes itself. The fields without a Required text, such as player,
  // spawners and totalCameras, have no stated consequence when left unset. itemObjective and
  // pnl_Objectives share one text because the objective screen needs both: with either missing it
  // has no rows.
  registry.Register<M>("myGameManager")
      .Field("objectiveMarkers", &M::objectiveMarkers)
      .Field("player", &M::player)
      .Field("playerWeapon", &M::playerWeapon)
      .Required("the stored gun is not drawn")
      .Field("objectiveButton", &M::objectiveButton)
      .Required("objective triggers cannot be used")
      .Field("uIController", &M::uIController)
      .Required("the objective screen is not opened or closed by triggers")
      .Field("objectivePanel", &M::objectivePanel)
      .Required("completions are not announced")
      .Field("totalCameras", &M::totalCameras)
      .Field("increasingOffset", &M::increasingOffset)
      .Field("thirdPersonModel", &M::thirdPersonModel)
      .Required("no third-person model is shown")
      .Field("thirdPersonCam", &M::thirdPersonCam)
      .Required("no third-person camera is shown")
      .Field("sldr_ObjectiveBar", &M::sldr_ObjectiveBar)
      .Required("no security bar fills")
      .Field("btn_UnlockSecurity", &M::btn_UnlockSecurity)
      .Required("the unlock button is not shown")
      .Field("scrn_Objectives", &M::scrn_Objectives)
      .Required("the objective screen is not shown")
      .Field("itemObjective", &M::itemObjective)
      .Required("the objective screen has no rows")
      .Field("pnl_Objectives", &M::pnl_Objectives)
      .Required("the objective screen has no rows")
      .Field("btn_Objective", &M::btn_Objective)
      .Required("the objective screen cannot be opened")
      .Field("objectives", &M::objectives)
      .Field("mainFPS", &M::mainFPS)
      .Field("spawners", &M::spawners)
      .ReadOnly("aiData", &M::aiData)
      .ReadOnly("objData", &M::objData)
      .ReadOnly("camerasDestroyed", &M::camerasDestroyed)
      .ReadOnly("ref_Objectives", &M::ref_Objectives)
      .ReadOnly("currentMachine", &M::currentMachine)
      .ReadOnly("avein", &M::avein)
      .ReadOnly("isSecurityMachineInit", &M::isSecurityMachineInit)
      .ReadOnly("ClearedObjectives", &M::ClearedObjectives)
      .Op("CompleteObjective", &M::CompleteObjective)
      .Op("SetObjectStatus", &M::SetObjectStatus)
      .Op("GetStatusOfObjective", &M::GetStatusOfObjective)
      .Op("InitializeSpawnerController", &M::InitializeSpawnerController)
      .Op("OnObjectiveScreen", &M::OnObjectiveScreen)
      .Op("DestroyCamera", &M::DestroyCamera)
      .Op("PlayUnlockingSound", &M::PlayUnlockingSound)
      .Op("EnableSecondaryCamAndPlayer", &M::EnableSecondaryCamAndPlayer)
      .Op("UnLockTheSecurity", &M::UnLockTheSecurity)
      .Op("EnableFirstPerson", &M::EnableFirstPerson)
      .Op("SetFPSPlayer", &M::SetFPSPlayer)
      .Op("SaveMyAIDataToPrefs", &M::SaveMyAIDataToPrefs);

  // typeCharacterOffset and timeToScale are the settings to tune; the scale, velocity and message
  // entries below them are working state, exposed for reading alone. A panel without a description
  // reference still registers, but has nowhere to type its text.
  registry.Register<InteractionPanel>("InteractionPanel")
      .Field("description", &InteractionPanel::description)
      .Required("nothing is typed")
      .Field("typeCharacterOffset", &InteractionPanel::typeCharacterOffset)
      .Field("timeToScale", &InteractionPanel::timeToScale)
      .ReadOnly("message", &InteractionPanel::message)
      .ReadOnly("isScaling", &InteractionPanel::isScaling)
      .ReadOnly("targetScale", &InteractionPanel::targetScale)
      .ReadOnly("currentScale", &InteractionPanel::currentScale)
      .ReadOnly("currentVelocity", &InteractionPanel::currentVelocity)
      .Op("InitPanel", &InteractionPanel::InitPanel)
      .Op("ResetPanel", &InteractionPanel::ResetPanel)
      .Op("ScaleAnimation", &InteractionPanel::ScaleAnimation);

  // Requires declares the trigger's dependency on a BoxCollider, so the collider need not be
  // listed as a field. The once flag is readable but cannot be reset from data.
  registry.Register<ObjectiveTrigger>("ObjectiveTrigger")
      .Requires<BoxCollider>()
      .Field("objective", &ObjectiveTrigger::objective)
      .Field("lastObjective", &ObjectiveTrigger::lastObjective)
      .ReadOnly("once", &ObjectiveTrigger::once)
      .Op("Action", &ObjectiveTrigger::Action)
      .Op("Over", &ObjectiveTrigger::Over);

  // Take is the single operation offered. Without map2 the pickup's marker cannot be removed from
  // the map.
  registry.Register<blueprintpack>("blueprintpack")
      .Field("map2", &blueprintpack::map2)
      .Required("the marker stays on the map")
      .Field("objectiveNum", &blueprintpack::objectiveNum)
      .Op("Take", &blueprintpack::Take);

  // The registry can set the length and the label and can call Stop, but it offers no operation to
  // start or rewind the clock; remaining, running and expired can just be watched.
  registry.Register<MissionClock>("MissionClock")
      .Field("seconds", &MissionClock::seconds)
      .Field("label", &MissionClock::label)
      .ReadOnly("remaining", &MissionClock::remaining)
      .ReadOnly("running", &MissionClock::running)
      .ReadOnly("expired", &MissionClock::expired)
      .Op("Stop", &MissionClock::Stop);

  // No field here is marked Required, so the guide declares no loss for a missing text, panel or
  // waypoint. The current objective is exposed for inspection alone.
  registry.Register<ObjectiveGuide>("ObjectiveGuide")
      .Field("objectiveText", &ObjectiveGuide::objectiveText)
      .Field("objectivePanel", &ObjectiveGuide::objectivePanel)
      .Field("waypoint", &ObjectiveGuide::waypoint)
      .ReadOnly("currentObjective", &ObjectiveGuide::currentObjective);
}

}  // namespace lw
