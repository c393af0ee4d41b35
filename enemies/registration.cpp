/*
 * Binds component types, their members and their callable methods to strings. Each chain starts
 * with a type name; Field and ReadOnly add members, Op adds a method, and Required marks the Field
 * just before it, with text saying what is lost when that field is unset. The components with
 * Required fields check them in Awake through check_.RequireFields.
 */
#include "enemies/registration.h"

#include "enemies/activation_controller.h"
#include "enemies/ai_name_setter.h"
#include "enemies/difficulty_settings.h"
#include "enemies/edge_climb_trigger_activate.h"
#include "enemies/enemy_spawner.h"
#include "enemies/enemy_spawners_controller.h"
#include "enemies/my_npc_controller.h"
#include "enemies/on_trigger_npc_activator.h"
#include "enemies/player_activator.h"
#include "enemies/rotate.h"
#include "enemies/rotatee.h"
#include "enemies/scene_markers.h"
#include "enemies/simple_cube.h"
#include "enemies/zone_changer.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/waypoint_group.h"
#include "platform/physics/colliders.h"
#include "platform/ui/widgets.h"

namespace lw {

void RegisterEnemies(ComponentRegistry& registry) {
  // Only enemy is Required: waypoints matters just to a spawner with walkOnPatrol or patrolOnce
  // set, and InstanitateEnemy tests for that case itself.
  registry.Register<EnemySpawner>("EnemySpawner")
      .Field("enemy", &EnemySpawner::enemy)
      .Required("no enemy is placed")
      .Field("waypoints", &EnemySpawner::waypoints)
      .Field("enemyName", &EnemySpawner::enemyName)
      .Field("walkOnPatrol", &EnemySpawner::walkOnPatrol)
      .Field("standWatch", &EnemySpawner::standWatch)
      .Field("huntPlayer", &EnemySpawner::huntPlayer)
      .Field("patrolOnce", &EnemySpawner::patrolOnce)
      .Field("isSniper", &EnemySpawner::isSniper)
      .Field("hitPoints", &EnemySpawner::hitPoints)
      .Field("damage", &EnemySpawner::damage)
      .Op("InstanitateEnemy", &EnemySpawner::InstanitateEnemy);

  // spawners carries no Required, and the component's Awake checks entries one by one, so an empty
  // list passes without a report.
  registry.Register<EnemySpawnersController>("EnemySpawnersController")
      .Field("spawners", &EnemySpawnersController::spawners)
      .Field("timeOffset", &EnemySpawnersController::timeOffset)
      .Op("InitEnemies", &EnemySpawnersController::InitEnemies);

  using Row = DifficultySettings::difficulty;
  // The row type of gameDifficulty, registered as a record because it is a plain struct and not a
  // Component.
  registry.RegisterRecord<Row>("difficulty")
      .Field("Level", &Row::Level)
      .Field("_button", &Row::_button)
      .Field("enemySoldierHealth", &Row::enemySoldierHealth)
      .Field("enemySoldierAttackRange", &Row::enemySoldierAttackRange)
      .Field("enemySoldierListenRange", &Row::enemySoldierListenRange)
      .Field("enemySoldierDamage", &Row::enemySoldierDamage)
      .Field("enemySoldierNoticeSeconds", &Row::enemySoldierNoticeSeconds)
      .Field("enemySoldierAimSeconds", &Row::enemySoldierAimSeconds)
      .Field("enemySoldierAccuracy", &Row::enemySoldierAccuracy);
  // With an empty table Awake returns before setDifficulty runs, so no key is written, as the
  // Required text says.
  registry.Register<DifficultySettings>("DifficultySettings")
      .Field("gameDifficulty", &DifficultySettings::gameDifficulty)
      .Required("no difficulty is written")
      .Op("setDifficulty", &DifficultySettings::setDifficulty);

  // Activation volumes.
  registry.Register<MyNPCController>("MyNPCController")
      .ReadOnly("myAIComponent", &MyNPCController::myAIComponent)
      .ReadOnly("myAgent", &MyNPCController::myAgent)
      .ReadOnly("myAttackComponent", &MyNPCController::myAttackComponent)
      .ReadOnly("isStopped", &MyNPCController::isStopped)
      .Field("minOffset", &MyNPCController::minOffset)
      .Field("maxOffset", &MyNPCController::maxOffset);
  // This type and the next have no fields: their callbacks take what they act on from the collider
  // passed in.
  registry.Register<OnTriggerNpcActivator>("OnTriggerNpcActivator");
  registry.Register<PlayerActivator>("PlayerActivator");
  registry.Register<ActivationController>("ActivationController")
      .Field("Enemy", &ActivationController::Enemy)
      .Op("ActiveEnemy", &ActivationController::ActiveEnemy);
  // Awake passes this same op name to Invoke as a string, so the two spellings have to stay in
  // step.
  registry.Register<AiNameSetter>("AiNameSetter").Op("disAblec", &AiNameSetter::disAblec);
  registry.Register<ZoneChanger>("ZoneChanger")
      .Field("OnEnter", &ZoneChanger::OnEnter)
      .Field("OnExit", &ZoneChanger::OnExit);
  registry.Register<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate")
      .Field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate)
      .Required("no trigger is switched on");

  // Small scene behaviours and markers.
  registry.Register<Rotate>("Rotate").Field("angle", &Rotate::angle);
  // Maps each spelling to its enumerator for Rotatee's axis field below, so "Y_axis" selects the
  // turn about y.
  registry.RegisterEnum<Axis>(
      "Axis", {{"X_axis", Axis::X_axis}, {"Y_axis", Axis::Y_axis}, {"Z_axis", Axis::Z_axis}});
  registry.Register<Rotatee>("Rotatee")
      .Field("axis", &Rotatee::axis)
      .Field("speed", &Rotatee::speed);
  registry.Register<SimpleCube>("SimpleCube").Field("moveSpeed", &SimpleCube::moveSpeed);
  // These last four types have no members to bind, so the name is the whole registration.
  registry.Register<LeverController>("LeverController");
  registry.Register<dialogBox>("dialogBox");
  registry.Register<rotattor>("rotattor");
  registry.Register<ParticalController>("ParticalController");
}

}  // namespace lw
