#include "platform/kits/fps/enemy_ai.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/component_list.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/fps_sound.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/waypoint_group.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"

namespace lw {

namespace {
constexpr float kArriveDistance = 0.6f;
constexpr double kRepathSeconds = 0.25;
// Out of sight, awareness sinks at this share of the speed it rose.
constexpr float kForgetShare = 0.4f;
// At the far edge of viewRange, noticing takes this many times as long as up close.
constexpr float kFarNoticeFactor = 2.5f;

float Flat(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}
}  // namespace

void EnemyAI::Setup(Ref<WaypointGroup> waypoints, bool walks, bool watches, bool hunts, bool once,
                    float hitPoints, float attackDamage, std::string name, bool isSniper,
                    std::string key) {
  route = std::move(waypoints);
  walkOnPatrol = walks;
  standWatch = watches;
  huntPlayer = hunts;
  patrolOnce = once;
  damage = attackDamage;
  enemyName = std::move(name);
  nameKey = std::move(key);
  if (isSniper) kind = EnemyKind::Sniper;
  if (EnemyDamage* record = Damage()) {
    record->hitPoints = hitPoints;
    record->SetEnabled(true);
  }
  SetEnabled(true);
}

EnemyDamage* EnemyAI::Damage() const {
  // Components only ever join an object after those it has, so a record on this very object
  // stays the first one found here until it is destroyed; one found elsewhere is looked for again
  // each time, since a nearer one may come.
  if (EnemyDamage* own = ownDamage_.get()) return own;
  ownDamage_.reset();
  if (auto* d = gameObject().GetComponentInParent<EnemyDamage>()) {
    if (&d->gameObject() == &gameObject()) ownDamage_ = d;
    return d;
  }
  return gameObject().GetComponentInChildren<EnemyDamage>(true);
}

PlayerHealth* EnemyAI::Player() const {
  if (!player_) player_ = world().FindFirst<PlayerHealth>();
  return player_.get();
}

void EnemyAI::Start() {
  agent_ = GetComponent<NavMeshAgent>();
  if (kind == EnemyKind::Soldier) ReadDifficulty();
}

void EnemyAI::ReadDifficulty() {
  const auto* prefs = world().FindService<PreferenceStore>();
  if (!prefs) return;
  // Missing keys read as 0, as the difficulty screen's contract has it.
  if (EnemyDamage* record = Damage()) record->hitPoints = prefs->GetFloat("enemySoldierHealth");
  attackRange = prefs->GetFloat("enemySoldierAttackRange");
  shootingRange = attackRange * 0.5f;
  listenRange = prefs->GetFloat("enemySoldierListenRange");
  damage = prefs->GetFloat("enemySoldierDamage");
  // The reaction and the aim came later: a store written before them keeps the soldier's own.
  if (prefs->HasKey("enemySoldierNoticeSeconds"))
    noticeSeconds = std::max(0.0f, prefs->GetFloat("enemySoldierNoticeSeconds"));
  if (prefs->HasKey("enemySoldierAimSeconds"))
    aimSeconds = std::max(0.0f, prefs->GetFloat("enemySoldierAimSeconds"));
  if (prefs->HasKey("enemySoldierAccuracy"))
    accuracy = std::clamp(prefs->GetFloat("enemySoldierAccuracy"), 0.0f, 1.0f);
}

namespace {

// The soldiers switched on, filled by the soldiers themselves, so a noise never searches the
// world.
struct EnemyRoster {
  explicit EnemyRoster(World& world) : soldiers(world, ComponentOrder::Creation) {}
  ComponentList<EnemyAI> soldiers;
};

}  // namespace

void EnemyAI::OnEnable() {
  world().GetService<EnemyRoster>().soldiers.Add(*this);
}

void EnemyAI::OnDisable() {
  if (auto* roster = world().FindService<EnemyRoster>()) roster->soldiers.Remove(*this);
}

void EnemyAI::HearNoise(World& world, const glm::vec3& where) {
  auto* roster = world.FindService<EnemyRoster>();
  if (!roster) return;
  // Copied: an alerted soldier may switch others on or off.
  const std::vector<EnemyAI*> soldiers = roster->soldiers.items();
  for (EnemyAI* ai : soldiers) {
    if (!ai->isActiveAndEnabled()) continue;
    if (glm::length(ai->transform().position() - where) <= ai->listenRange) ai->Alert();
  }
}

glm::vec3 EnemyAI::Eye() const {
  return transform().position() + glm::vec3(0.0f, eyeHeight, 0.0f);
}

glm::vec3 EnemyAI::AimPointOf(const PlayerHealth& player) const {
  // As with the damage record: a movement on the player's own object stays the one found there.
  PlayerMovement* movement = ownMovement_.get();
  if (!movement || &movement->gameObject() != &player.gameObject()) {
    movement = player.gameObject().GetComponentInParent<PlayerMovement>();
    const bool own = movement && &movement->gameObject() == &player.gameObject();
    ownMovement_ = own ? movement : nullptr;
  }
  if (movement) return movement->view().position();
  return player.transform().position() + glm::vec3(0.0f, 1.5f, 0.0f);
}

bool EnemyAI::ClearLineTo(const PlayerHealth& player) const {
  const glm::vec3 eye = Eye();
  const glm::vec3 to = AimPointOf(player) - eye;
  const float distance = glm::length(to);
  if (distance <= 0.0f) return true;
  // The eye sits inside the enemy's own colliders, which the ray ignores.
  auto hit = world().GetService<PhysicsWorld>().Raycast(eye, to / distance, distance + 0.5f);
  return hit && hit->gameObject->GetComponentInParent<PlayerHealth>() == &player;
}

bool EnemyAI::CanSeePlayer() const {
  const PlayerHealth* player = Player();
  if (!player || player->isDead) return false;
  const glm::vec3 to = AimPointOf(*player) - Eye();
  const float distance = glm::length(to);
  if (distance > viewRange) return false;
  if (distance > 0.0f) {
    const float cosine = glm::dot(to / distance, transform().forward());
    if (cosine < std::cos(glm::radians(viewAngle * 0.5f))) return false;
  }
  return ClearLineTo(*player);
}

void EnemyAI::Update() {
  const EnemyDamage* record = Damage();
  PlayerHealth* player = Player();
  if ((record && record->isDead) || !player || player->isDead) {
    attacking = false;
    if (!record || !record->isDead) Patrol();
    return;
  }
  if (huntPlayer) awareness = 1.0f;
  if (!alerted && !huntPlayer) Notice(CanSeePlayer(), glm::length(AimPointOf(*player) - Eye()));
  if (alerted || huntPlayer) {
    Engage(*player);
  } else {
    attacking = false;
    aiming = telegraphing = false;
    aimReadyAt_ = -1.0;
    Patrol();
  }
}

void EnemyAI::Notice(bool seen, float distance) {
  const float dt = world().clock().deltaTime();
  if (noticeSeconds <= 0.0f) {
    if (seen) Alert();
    return;
  }
  if (seen) {
    const float far = viewRange > 0.0f ? std::clamp(distance / viewRange, 0.0f, 1.0f) : 0.0f;
    const float seconds = noticeSeconds * (1.0f + (kFarNoticeFactor - 1.0f) * far);
    awareness = std::min(1.0f, awareness + dt / seconds);
  } else {
    awareness = std::max(0.0f, awareness - kForgetShare * dt / noticeSeconds);
  }
  if (awareness >= 1.0f) Alert();
}

void EnemyAI::Engage(PlayerHealth& player) {
  const glm::vec3 me = transform().position();
  const glm::vec3 target = player.transform().position();
  const float distance = glm::length(AimPointOf(player) - Eye());
  attacking = distance <= attackRange;
  const float dt = world().clock().deltaTime();

  bool inReach = false;
  switch (kind) {
    case EnemyKind::Dog:
      inReach = Flat(me, target) <= biteRange;
      break;
    case EnemyKind::Sniper:
      inReach = distance <= attackRange && ClearLineTo(player);
      break;
    case EnemyKind::Soldier:
      inReach = distance <= shootingRange && ClearLineTo(player);
      break;
  }
  const double now = world().clock().time();
  if (inReach) {
    StandStill();
    TurnTowards(target, dt);
    // The rifle comes up first and the player sees it coming; dogs just bite.
    if (aimReadyAt_ < 0.0) aimReadyAt_ = now + (kind == EnemyKind::Dog ? 0.0 : aimSeconds);
    aiming = kind != EnemyKind::Dog;
    telegraphing = now + 1e-6 < aimReadyAt_;
    if (!telegraphing && now + 1e-6 >= nextAttackAt_) {
      nextAttackAt_ = now + fireInterval;
      Attack(player, distance);
    }
    return;
  }
  // Lost the line: the next shot is telegraphed again.
  aimReadyAt_ = -1.0;
  aiming = telegraphing = false;
  if (kind == EnemyKind::Sniper) {
    // Snipers hold their post and wait for a clear shot.
    StandStill();
    TurnTowards(target, dt);
    return;
  }
  GoTo(target, runSpeed);
}

void EnemyAI::Attack(PlayerHealth& player, float distance) {
  ++shotsFired;
  float chance = 1.0f;
  if (kind != EnemyKind::Dog) {
    const float range = kind == EnemyKind::Sniper ? attackRange : shootingRange;
    const float falloff = range > 0.0f ? std::clamp(distance / range, 0.0f, 1.0f) : 1.0f;
    chance = accuracy * (1.0f - 0.5f * falloff);
    PlayFpsSound(*this, nullptr, shotSound, check_, "EnemyAI's AudioSource");
  }
  const bool hits = world().random().value() < chance;
  if (kind != EnemyKind::Dog) ShowShot(player, hits);
  if (hits) {
    ++hitsOnPlayer;
    player.ApplyDamageFrom(damage, Eye());
  }
}

glm::vec3 EnemyAI::Muzzle() const {
  if (const Transform* muzzle = FindBelow(transform(), "Muzzle")) return muzzle->position();
  return Eye() - glm::vec3(0.0f, 0.2f, 0.0f) + transform().forward() * 0.7f;
}

Transform* EnemyAI::FindBelow(const Transform& from, std::string_view name) {
  for (Transform* child : from.children()) {
    if (child->gameObject().name() == name) return child;
    if (Transform* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

void EnemyAI::ShowShot(const PlayerHealth& player, bool hits) {
  const glm::vec3 muzzle = Muzzle();
  glm::vec3 aim = AimPointOf(player) - glm::vec3(0.0f, 0.25f, 0.0f);
  if (hits) {
    // Ends a little short of the eye: a streak into the camera would fill the screen.
    const glm::vec3 back = muzzle - aim;
    const float gap = glm::length(back);
    CombatEffects::Shot(world(), muzzle, gap > 2.0f ? aim + back / gap * 1.2f : aim, false);
    return;
  }
  // A miss passes close by, to one side or over, in a fixed pattern (the random stream is the
  // game's), and lands where the ray ends.
  const glm::vec3 to = aim - muzzle;
  const float length = glm::length(to);
  if (length < 1e-3f) return;
  const glm::vec3 forward = to / length;
  const glm::vec3 side =
      glm::normalize(glm::cross(glm::vec3(0, 1, 0), forward) + glm::vec3(0.0f, 1e-4f, 0.0f));
  static constexpr float kSide[] = {0.8f, -0.7f, 0.3f, -1.0f};
  static constexpr float kUp[] = {0.2f, 0.45f, 0.6f, -0.1f};
  const int n = shotsFired % 4;
  const glm::vec3 past = glm::normalize(to + side * kSide[n] + glm::vec3(0.0f, kUp[n], 0.0f));
  constexpr float kReach = 80.0f;
  auto hit = world().GetService<PhysicsWorld>().Raycast(muzzle, past, kReach);
  const bool hitsPlayer = hit && hit->gameObject->GetComponentInParent<PlayerHealth>();
  // The streak stops before it passes the eye, where it would fill the screen.
  const float passes = glm::dot(aim - muzzle, past) - 1.2f;
  const float lands = hit ? hit->distance : kReach;
  CombatEffects::Shot(world(), muzzle, muzzle + past * std::clamp(passes, 0.5f, lands), false);
  if (hit && !hitsPlayer) CombatEffects::Impact(world(), hit->point, hit->normal, false);
}

void EnemyAI::Patrol() {
  const bool patrols = (walkOnPatrol || patrolOnce) && !patrolDone_;
  if (!patrols) {
    StandStill();
    return;
  }
  // One waypoint at a time: no list made every frame.
  const WaypointGroup* group = route.get();
  const std::size_t count = group ? group->PointCount() : 0;
  if (count == 0) {
    if (!routeMissingLogged_) {
      routeMissingLogged_ = true;
      Log::Error("Enemy Type is patrolling so you should assign Waypoints group.");
    }
    StandStill();
    return;
  }
  if (waypoint_ >= count) waypoint_ = 0;
  glm::vec3 target = group->PointAt(waypoint_);
  if (Flat(transform().position(), target) <= kArriveDistance) {
    ++waypoint_;
    if (waypoint_ >= count) {
      waypoint_ = 0;
      if (patrolOnce) {
        patrolDone_ = true;
        StandStill();
        return;
      }
    }
    target = group->PointAt(waypoint_);
  }
  GoTo(target, walkSpeed);
}

void EnemyAI::GoTo(const glm::vec3& where, float speed) {
  if (!agent_) return;
  agent_->speed = speed;
  agent_->isStopped = false;
  const double now = world().clock().time();
  const bool moved = !hasGoal_ || glm::length(where - goal_) > 0.5f;
  if (moved && (now >= nextRepathAt_ || !agent_->hasPath())) {
    nextRepathAt_ = now + kRepathSeconds;
    goal_ = where;
    hasGoal_ = true;
    agent_->SetDestination(where);
  } else if (!agent_->hasPath() && Flat(transform().position(), where) > kArriveDistance &&
             now >= nextRepathAt_) {
    nextRepathAt_ = now + kRepathSeconds;
    agent_->SetDestination(where);
  }
}

void EnemyAI::StandStill() {
  if (!agent_) return;
  if (agent_->hasPath()) agent_->ResetPath();
  hasGoal_ = false;
}

void EnemyAI::TurnTowards(const glm::vec3& where, float dt) {
  glm::vec3 to = where - transform().position();
  to.y = 0.0f;
  if (glm::length(to) < 1e-4f) return;
  const float want = glm::degrees(std::atan2(to.x, to.z));
  const float have = transform().eulerAngles().y;
  float delta = std::fmod(want - have + 540.0f, 360.0f) - 180.0f;
  const float step = turnSpeed * dt;
  delta = std::clamp(delta, -step, step);
  transform().SetEulerAngles({0.0f, have + delta, 0.0f});
}

}  // namespace lw
