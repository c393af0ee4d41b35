/*
 * Describes the kit's enums, the Weapon record and the components to a ComponentRegistry, pairing
 * text names with C++ members. Field takes the settings, ReadOnly takes state that the components
 * work out for themselves, and Op takes the methods that can be called by name. RegisterFps is the
 * single way in and runs one helper per area, with the enums and the record ahead of the
 * components that use them. The compiler checks that each member exists but not that the quoted
 * name matches it, so renaming a member leaves its text name as it was.
 */
#include "platform/kits/fps/registration.h"

#include "platform/data/registry.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/kits/fps/awareness_marker.h"
#include "platform/kits/fps/bullet_time.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/combat_hud.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/grenade.h"
#include "platform/kits/fps/joystick_pad.h"
#include "platform/kits/fps/part_animator.h"
#include "platform/kits/fps/pickup.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/kits/fps/player_pickup.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/waypoint_group.h"
#include "platform/physics/character_controller.h"

namespace lw {
namespace {

// The kit's enumerations and the weapon record the weapon manager lists.
void RegisterKindsAndRecords(ComponentRegistry& registry) {
  // The text names are paired with the values by hand, so a new enumerator has no name here until
  // it gets its own pair.
  registry.RegisterEnum<EnemyKind>(
      "EnemyKind",
      {{"Soldier", EnemyKind::Soldier}, {"Dog", EnemyKind::Dog}, {"Sniper", EnemyKind::Sniper}});
  // "Grenade" is here the name of a pickup kind; the component registered under the same word in
  // RegisterWeapons is a separate entry.
  registry.RegisterEnum<PickupKind>("PickupKind", {{"Ammo", PickupKind::Ammo},
                                                   {"Health", PickupKind::Health},
                                                   {"Grenade", PickupKind::Grenade}});
  // Lists every member of Weapon, in the order of the struct; a member added there needs a line
  // here too. The units are easy to misread. damage counts per pellet, so the default shotgun's 15
  // with 8 pellets makes 120 when all of them hit. spread is the full width of the cone, so its 8
  // degrees put a pellet at most 4 off the aim. fireRate is shots per second: 10 leaves 0.1
  // seconds between shots.
  registry.RegisterRecord<Weapon>("Weapon")
      .Field("name", &Weapon::name)
      .Field("bulletsPerMagazine", &Weapon::bulletsPerMagazine)
      .Field("bulletsLeft", &Weapon::bulletsLeft)
      .Field("spareAmmo", &Weapon::spareAmmo)
      .Field("fireRate", &Weapon::fireRate)
      .Field("spread", &Weapon::spread)
      .Field("damage", &Weapon::damage)
      .Field("range", &Weapon::range)
      .Field("pellets", &Weapon::pellets)
      .Field("hasScope", &Weapon::hasScope)
      .Field("scopeFov", &Weapon::scopeFov)
      .Field("recoil", &Weapon::recoil)
      .Field("pictureName", &Weapon::pictureName)
      .Field("picture", &Weapon::picture)
      .Field("model", &Weapon::model)
      .Field("muzzleFlash", &Weapon::muzzleFlash)
      .Field("fireSound", &Weapon::fireSound)
      .Field("reloadSound", &Weapon::reloadSound)
      .Field("emptySound", &Weapon::emptySound);
}

// The player's body: health, movement and slowed time.
void RegisterPlayer(ComponentRegistry& registry) {
  // hitPoints is a setting of its own beside the ApplyDamage and Heal operations, while isDead is
  // offered for reading only.
  registry.Register<PlayerHealth>("PlayerHealth")
      .Field("hitPoints", &PlayerHealth::hitPoints)
      .Field("maxHitPoints", &PlayerHealth::maxHitPoints)
      .Field("invulnerable", &PlayerHealth::invulnerable)
      .Field("hurtSound", &PlayerHealth::hurtSound)
      .Field("onDeath", &PlayerHealth::onDeath)
      .ReadOnly("isDead", &PlayerHealth::isDead)
      .Op("ApplyDamage", &PlayerHealth::ApplyDamage)
      .Op("Heal", &PlayerHealth::Heal);

  // stamina, isSprinting, isCrouching and lookScale are plain public members, yet they are
  // read-only here because they are state, not settings. lookScale belongs to WeaponManager, which
  // rewrites it at each step of a zoom and puts it back to 1 when the zoom ends: going from a 60
  // degree view to 15 gives tan 7.5 / tan 30, about 0.23. Jump only leaves a request for a later
  // frame, and calling it while the component is disabled clears a request still waiting.
  registry.Register<PlayerMovement>("PlayerMovement")
      .Requires<CharacterController>()
      .Field("walkSpeed", &PlayerMovement::walkSpeed)
      .Field("stickLookSpeed", &PlayerMovement::stickLookSpeed)
      .Field("sprintSpeed", &PlayerMovement::sprintSpeed)
      .Field("crouchSpeed", &PlayerMovement::crouchSpeed)
      .Field("crouchHeight", &PlayerMovement::crouchHeight)
      .Field("jumpHeight", &PlayerMovement::jumpHeight)
      .Field("gravity", &PlayerMovement::gravity)
      .Field("lookSensitivity", &PlayerMovement::lookSensitivity)
      .Field("maxPitch", &PlayerMovement::maxPitch)
      .Field("sprintDrainSeconds", &PlayerMovement::sprintDrainSeconds)
      .Field("staminaRefillSeconds", &PlayerMovement::staminaRefillSeconds)
      .Field("sprintRecoverAt", &PlayerMovement::sprintRecoverAt)
      .Field("cameraRoot", &PlayerMovement::cameraRoot)
      .ReadOnly("stamina", &PlayerMovement::stamina)
      .ReadOnly("isSprinting", &PlayerMovement::isSprinting)
      .ReadOnly("isCrouching", &PlayerMovement::isCrouching)
      .ReadOnly("isGrounded", &PlayerMovement::isGrounded)
      .ReadOnly("lookScale", &PlayerMovement::lookScale)
      .Op("Jump", &PlayerMovement::Jump)
      .Op("ToggleCrouch", &PlayerMovement::ToggleCrouch);

  // The operation is named Activate but runs ActivateFor, so look for both names when changing
  // either.
  registry.Register<BulletTime>("BulletTime")
      .ReadOnly("isActive", &BulletTime::isActive)
      .Op("Activate", &BulletTime::ActivateFor);
}

// What the player shoots and throws.
void RegisterWeapons(ComponentRegistry& registry) {
  // Guns are numbered from 1, with 0 for empty hands, so startWeapon 0 draws nothing;
  // currentGrenade is an index from 0 into grenadeTemplates, and outside the list a plain Grenade
  // object is thrown instead. The ammo getters return 0 when no gun is in hand. NextWeapon and
  // PreviousWeapon wrap: with six guns, 6 leads on to 1 and 1 back to 6. "Fire" and "ThrowGrenade"
  // are bound to FireNow and ThrowGrenadeNow, not to the methods of those names, which return
  // bool. FireDown keeps the gun firing from Update at its own rate until the trigger is released
  // or the component is disabled.
  registry.Register<WeaponManager>("WeaponManager")
      .Field("weapons", &WeaponManager::weapons)
      .Field("fpsCamera", &WeaponManager::fpsCamera)
      .Field("holsterSeconds", &WeaponManager::holsterSeconds)
      .Field("drawSeconds", &WeaponManager::drawSeconds)
      .Field("reloadSeconds", &WeaponManager::reloadSeconds)
      .Field("autoReload", &WeaponManager::autoReload)
      .Field("startWeapon", &WeaponManager::startWeapon)
      .Field("grenades", &WeaponManager::grenades)
      .Field("currentGrenade", &WeaponManager::currentGrenade)
      .Field("grenadeTemplates", &WeaponManager::grenadeTemplates)
      .Field("grenadeThrowSpeed", &WeaponManager::grenadeThrowSpeed)
      .Field("grenadeSound", &WeaponManager::grenadeSound)
      .Field("scopeOverlay", &WeaponManager::scopeOverlay)
      .Field("crosshair", &WeaponManager::crosshair)
      .Field("scopeSeconds", &WeaponManager::scopeSeconds)
      .Field("recoilRecoverySeconds", &WeaponManager::recoilRecoverySeconds)
      .Field("muzzleFlashSeconds", &WeaponManager::muzzleFlashSeconds)
      .Field("audioSource", &WeaponManager::audioSource)
      .ReadOnly("currentWeaponNumber", &WeaponManager::currentWeaponNumber)
      .ReadOnly("bulletsLeft", &WeaponManager::bulletsLeft)
      .ReadOnly("bulletsPerMagazine", &WeaponManager::bulletsPerMagazine)
      .ReadOnly("spareAmmo", &WeaponManager::spareAmmo)
      .ReadOnly("pictureName", &WeaponManager::pictureName)
      .ReadOnly("hasScope", &WeaponManager::hasScope)
      .ReadOnly("isSwitching", &WeaponManager::isSwitching)
      .ReadOnly("isReloading", &WeaponManager::isReloading)
      .ReadOnly("shotsFired", &WeaponManager::shotsFired)
      .ReadOnly("triggerHeld", &WeaponManager::triggerHeld)
      .ReadOnly("isScoped", &WeaponManager::isScoped)
      .ReadOnly("scopeAmount", &WeaponManager::scopeAmount)
      .ReadOnly("recoilKick", &WeaponManager::recoilKick)
      .ReadOnly("gunKick", &WeaponManager::gunKick)
      .Op("SelectWeaponNumber", &WeaponManager::SelectWeaponNumber)
      .Op("NextWeapon", &WeaponManager::NextWeapon)
      .Op("PreviousWeapon", &WeaponManager::PreviousWeapon)
      .Op("Fire", &WeaponManager::FireNow)
      .Op("FireDown", &WeaponManager::FireDown)
      .Op("FireUp", &WeaponManager::FireUp)
      .Op("Reload", &WeaponManager::Reload)
      .Op("ToggleScope", &WeaponManager::ToggleScope)
      .Op("ScopeDown", &WeaponManager::ScopeDown)
      .Op("ScopeUp", &WeaponManager::ScopeUp)
      .Op("ThrowGrenade", &WeaponManager::ThrowGrenadeNow);

  // A thrown grenade does not keep the velocity set in its template: ThrowGrenade overwrites it
  // with the view direction times grenadeThrowSpeed plus 2 upwards. explosionSound is replaced by
  // the manager's grenadeSound only when it is empty. gravity is the grenade's own and separate
  // from PlayerMovement's.
  registry.Register<Grenade>("Grenade")
      .Field("fuseSeconds", &Grenade::fuseSeconds)
      .Field("radius", &Grenade::radius)
      .Field("damage", &Grenade::damage)
      .Field("gravity", &Grenade::gravity)
      .Field("velocity", &Grenade::velocity)
      .Field("explosionSound", &Grenade::explosionSound)
      .ReadOnly("exploded", &Grenade::exploded)
      .Op("Explode", &Grenade::Explode);
}

// Enemies: their wounds and their behaviour.
void RegisterEnemyComponents(ComponentRegistry& registry) {
  // A shot calls one of the two operations for each pellet that hits: HeadShot, which takes no
  // damage figure, when the struck object is named "Head", and otherwise ApplyDamage with the
  // gun's damage. Renaming that object in an enemy therefore turns head shots into ordinary hits.
  registry.Register<EnemyDamage>("EnemyDamage")
      .Field("hitPoints", &EnemyDamage::hitPoints)
      .Field("bodyTemplate", &EnemyDamage::bodyTemplate)
      .Field("onDeath", &EnemyDamage::onDeath)
      .ReadOnly("isDead", &EnemyDamage::isDead)
      .ReadOnly("killedByHeadShot", &EnemyDamage::killedByHeadShot)
      .Op("ApplyDamage", &EnemyDamage::ApplyDamage)
      .Op("HeadShot", &EnemyDamage::HeadShot);

  // kind relies on the EnemyKind names, which is why the enums are registered first. shotsFired
  // and damage share their names with entries of the weapon side but are separate members, so
  // tuning a gun leaves the enemies' shots alone.
  registry.Register<EnemyAI>("EnemyAI")
      .Requires<NavMeshAgent>()
      .Field("kind", &EnemyAI::kind)
      .Field("route", &EnemyAI::route)
      .Field("walkOnPatrol", &EnemyAI::walkOnPatrol)
      .Field("standWatch", &EnemyAI::standWatch)
      .Field("huntPlayer", &EnemyAI::huntPlayer)
      .Field("patrolOnce", &EnemyAI::patrolOnce)
      .Field("enemyName", &EnemyAI::enemyName)
      .Field("nameKey", &EnemyAI::nameKey)
      .Field("viewRange", &EnemyAI::viewRange)
      .Field("viewAngle", &EnemyAI::viewAngle)
      .Field("listenRange", &EnemyAI::listenRange)
      .Field("attackRange", &EnemyAI::attackRange)
      .Field("shootingRange", &EnemyAI::shootingRange)
      .Field("damage", &EnemyAI::damage)
      .Field("accuracy", &EnemyAI::accuracy)
      .Field("fireInterval", &EnemyAI::fireInterval)
      .Field("biteRange", &EnemyAI::biteRange)
      .Field("eyeHeight", &EnemyAI::eyeHeight)
      .Field("walkSpeed", &EnemyAI::walkSpeed)
      .Field("runSpeed", &EnemyAI::runSpeed)
      .Field("turnSpeed", &EnemyAI::turnSpeed)
      .Field("noticeSeconds", &EnemyAI::noticeSeconds)
      .Field("aimSeconds", &EnemyAI::aimSeconds)
      .Field("shotSound", &EnemyAI::shotSound)
      .ReadOnly("attacking", &EnemyAI::attacking)
      .ReadOnly("alerted", &EnemyAI::alerted)
      .ReadOnly("shotsFired", &EnemyAI::shotsFired)
      .ReadOnly("hitsOnPlayer", &EnemyAI::hitsOnPlayer)
      .ReadOnly("awareness", &EnemyAI::awareness)
      .ReadOnly("aiming", &EnemyAI::aiming)
      .ReadOnly("telegraphing", &EnemyAI::telegraphing)
      .Op("Alert", &EnemyAI::Alert);
}

// How enemies and fights look: the moving parts, the sign of being noticed, short-lived effects.
void RegisterLooks(ComponentRegistry& registry) {
  // runSpeed and aimSeconds are registered for EnemyAI as well. Nothing here ties the pairs
  // together, so check both components when changing either value.
  registry.Register<PartAnimator>("PartAnimator")
      .Field("walkSwing", &PartAnimator::walkSwing)
      .Field("runSpeed", &PartAnimator::runSpeed)
      .Field("strideLength", &PartAnimator::strideLength)
      .Field("aimDegrees", &PartAnimator::aimDegrees)
      .Field("aimSeconds", &PartAnimator::aimSeconds)
      .Field("fallSeconds", &PartAnimator::fallSeconds)
      .Field("fallOnStart", &PartAnimator::fallOnStart)
      .ReadOnly("speed", &PartAnimator::speed)
      .ReadOnly("legSwing", &PartAnimator::legSwing)
      .ReadOnly("aimAmount", &PartAnimator::aimAmount)
      .ReadOnly("kickAmount", &PartAnimator::kickAmount)
      .ReadOnly("flinchAmount", &PartAnimator::flinchAmount)
      .ReadOnly("fallAmount", &PartAnimator::fallAmount)
      .ReadOnly("isDown", &PartAnimator::isDown)
      .Op("Fall", &PartAnimator::Fall);

  registry.Register<AwarenessMarker>("AwarenessMarker")
      .Field("suspiciousColor", &AwarenessMarker::suspiciousColor)
      .Field("alertedColor", &AwarenessMarker::alertedColor)
      .Field("blinkSeconds", &AwarenessMarker::blinkSeconds)
      .ReadOnly("level", &AwarenessMarker::level)
      .ReadOnly("shown", &AwarenessMarker::shown);

  registry.Register<CombatHud>("CombatHud")
      .Field("hitMarker", &CombatHud::hitMarker)
      .Field("headShotMarker", &CombatHud::headShotMarker)
      .Field("damageArcs", &CombatHud::damageArcs)
      .Field("vignette", &CombatHud::vignette)
      .Field("markerSeconds", &CombatHud::markerSeconds)
      .Field("headShotSeconds", &CombatHud::headShotSeconds)
      .Field("arcSeconds", &CombatHud::arcSeconds)
      .Field("lowHealth", &CombatHud::lowHealth)
      .Field("hurtFlash", &CombatHud::hurtFlash)
      .ReadOnly("hitMarkerShown", &CombatHud::hitMarkerShown)
      .ReadOnly("headShotMarkerShown", &CombatHud::headShotMarkerShown)
      .ReadOnly("arcShown", &CombatHud::arcShown)
      .ReadOnly("vignetteAlpha", &CombatHud::vignetteAlpha);

  registry.Register<ShortLivedEffect>("ShortLivedEffect")
      .Field("lifetime", &ShortLivedEffect::lifetime)
      .Field("endScale", &ShortLivedEffect::endScale)
      .Field("fade", &ShortLivedEffect::fade);
}

// Things lying about and the player's reach for them.
void RegisterPickups(ComponentRegistry& registry) {
  // taken is read-only here, and PlayerPickup tests it: a pickup marked as taken is no longer
  // offered, though it still stops the player's ray.
  registry.Register<Pickup>("Pickup")
      .Field("kind", &Pickup::kind)
      .Field("amount", &Pickup::amount)
      .Field("onPickedUp", &Pickup::onPickedUp)
      .ReadOnly("taken", &Pickup::taken);

  // buttonVisible is worked out from the last reported state, so it is false until the first
  // Update has found a pickup. The PickUp operation looks along the view again when called and
  // does nothing if no pickup is there.
  registry.Register<PlayerPickup>("PlayerPickup")
      .Field("reach", &PlayerPickup::reach)
      .Field("fpsCamera", &PlayerPickup::fpsCamera)
      .Field("pickUpSound", &PlayerPickup::pickUpSound)
      .ReadOnly("buttonVisible", &PlayerPickup::buttonVisible)
      .Op("PickUp", &PlayerPickup::PickUp);
}

// Phone controls.
void RegisterTouchControls(ComponentRegistry& registry) {
  // Registered with no settings or operations, only its name and its need for an OnScreenJoystick.
  registry.Register<JoystickPad>("JoystickPad").Requires<OnScreenJoystick>();
}

}  // namespace

// The helpers are local to this source file, so a new one has no effect until it is called from
// here.
void RegisterFps(ComponentRegistry& registry) {
  // Kinds and records first: the components' fields refer to them.
  RegisterKindsAndRecords(registry);
  // The calls from here on do not build on each other: the types named in Requires
  // (CharacterController, NavMeshAgent, OnScreenJoystick) are not registered by any of these
  // helpers.
  RegisterPlayer(registry);
  RegisterWeapons(registry);
  RegisterEnemyComponents(registry);
  RegisterLooks(registry);
  RegisterPickups(registry);
  RegisterTouchControls(registry);
}

}  // namespace lw
