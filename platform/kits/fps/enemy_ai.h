#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/media/audio.h"

namespace lw {

class EnemyDamage;
class NavMeshAgent;
class PlayerHealth;
class PlayerMovement;
class Transform;
class WaypointGroup;

enum class EnemyKind { Soldier, Dog, Sniper };

// An enemy's brain and its attack. Until it knows where the player is it patrols its route
// (looping, or once and then standing watch) or stands watch. It learns of the player by seeing
// them (within viewRange, inside the viewAngle cone, with a clear line), by hearing a shot or a
// blast within listenRange, by being hurt, or because huntPlayer is set; from then on it chases
// with its NavMeshAgent. Within attackRange it is `attacking`: soldiers shoot from half that
// range with a clear line, snipers shoot from where they stand, dogs bite at biteRange.
//
// Seeing is not knowing at once: while the player is in sight `awareness` rises from 0 to 1 over
// `noticeSeconds` (slower at the edge of viewRange) and sinks again out of sight; at 1 the enemy
// is alerted. A shooter then raises its rifle for `aimSeconds` with the player in reach before
// its first shot, and again whenever it loses the line and finds it back.
//
// Soldiers take their hit points, ranges, damage, reaction and accuracy from the difficulty keys
// on their first frame. Each shot plays `shotSound` through the enemy's AudioSource (dogs bite
// silently) and shows its flash and tracer.
class EnemyAI : public Component {
 public:
  EnemyKind kind = EnemyKind::Soldier;
  Ref<WaypointGroup> route;
  bool walkOnPatrol = false;
  bool standWatch = false;
  bool huntPlayer = false;
  bool patrolOnce = false;
  std::string enemyName;
  std::string nameKey;

  float viewRange = 30.0f;
  float viewAngle = 110.0f;  // degrees across the cone
  float listenRange = 20.0f;
  float attackRange = 20.0f;
  float shootingRange = 10.0f;  // half of attackRange; kept in step by the difficulty keys
  float damage = 10.0f;
  float accuracy = 0.6f;  // hit chance at point-blank range; half of it at shooting range
  float fireInterval = 0.8f;
  float biteRange = 2.0f;
  float eyeHeight = 1.6f;
  float walkSpeed = 1.5f;
  float runSpeed = 3.5f;
  float turnSpeed = 360.0f;    // degrees per second while aiming
  float noticeSeconds = 0.8f;  // in sight this long at close range: alerted
  float aimSeconds = 0.6f;     // the rifle is up this long before the first shot
  AudioClipPtr shotSound;

  bool attacking = false;
  bool alerted = false;  // knows where the player is
  int shotsFired = 0;
  int hitsOnPlayer = 0;
  float awareness = 0.0f;     // 0 unaware, rising while the player is in sight, 1 alerted
  bool aiming = false;        // in reach with the rifle raised (telegraphing or shooting)
  bool telegraphing = false;  // aiming, and the first shot not yet allowed

  // The enemy spawner's set-up call. The damage record (this object or a parent) gets
  // `hitPoints`; the AI and damage record are switched on.
  void Setup(Ref<WaypointGroup> waypoints, bool walks, bool watches, bool hunts, bool once,
             float hitPoints, float attackDamage, std::string name, bool isSniper, std::string key);

  // A loud noise at `where`: every live enemy within its listenRange is alerted.
  static void HearNoise(World& world, const glm::vec3& where);
  void Alert() {
    alerted = true;
    awareness = 1.0f;
  }
  bool CanSeePlayer() const;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  PlayerHealth* Player() const;
  EnemyDamage* Damage() const;
  glm::vec3 Eye() const;
  glm::vec3 AimPointOf(const PlayerHealth& player) const;
  bool ClearLineTo(const PlayerHealth& player) const;
  void Engage(PlayerHealth& player);
  void Patrol();
  void StandStill();
  void GoTo(const glm::vec3& where, float speed);
  void TurnTowards(const glm::vec3& where, float dt);
  void Attack(PlayerHealth& player, float distance);
  void Notice(bool seen, float distance);
  void ShowShot(const PlayerHealth& player, bool hits);
  glm::vec3 Muzzle() const;
  static Transform* FindBelow(const Transform& from, std::string_view name);
  void ReadDifficulty();

  Ref<NavMeshAgent> agent_;
  mutable Ref<PlayerHealth> player_;
  mutable Ref<EnemyDamage> ownDamage_;       // the damage record on this object, once found
  mutable Ref<PlayerMovement> ownMovement_;  // the movement on the player's own object, once found
  std::size_t waypoint_ = 0;
  bool patrolDone_ = false;
  bool routeMissingLogged_ = false;
  glm::vec3 goal_{0.0f};
  bool hasGoal_ = false;
  double nextRepathAt_ = 0.0;
  double nextAttackAt_ = 0.0;
  double aimReadyAt_ = -1.0;  // when the raised rifle may fire; negative while not aiming
  DesignerCheck check_;
};

}  // namespace lw
