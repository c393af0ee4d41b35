#pragma once

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/link_event.h"

namespace lw {

class SceneObject;
class World;

// An effect object that lives for `lifetime` seconds of game time and then removes itself. On
// the way its scale eases from the start scale to `endScale` times it, and the emission of its
// MeshRenderers and the intensity of its Light fade to nothing when `fade` is set.
class ShortLivedEffect : public Component {
 public:
  float lifetime = 0.1f;
  float endScale = 1.0f;
  bool fade = true;

  // 0 when made, 1 when it goes.
  float progress() const { return lifetime > 0.0f ? age_ / lifetime : 1.0f; }

  void Start() override;
  void Update() override;

 private:
  void Apply();

  float age_ = 0.0f;
  glm::vec3 startScale_{1.0f};
  Color startEmission_ = Color::Black();
  float startIntensity_ = 0.0f;
};

// What fights look like in the world, and what the heads-up display hears of them. The shooters
// (the weapon manager, the soldiers, grenades) call the static routines; each makes short-lived
// emissive objects at the top of the scene: a flash at a soldier's muzzle, a tracer along every
// shot, a puff and a mark where a bullet lands, a flash, fireball and dust where a grenade goes
// off. The HUD (CombatHud) listens to the two events. A world service:
// world.GetService<CombatEffects>().
class CombatEffects {
 public:
  explicit CombatEffects(World& /*world*/) {}

  // One of the player's shots hit an enemy (`headShot`: its head).
  LinkEvent<void(bool headShot)> onEnemyHit;
  // The player lost `amount` hit points; `fromKnown` tells whether `from` (the world position of
  // what hurt them) means anything.
  LinkEvent<void(const glm::vec3& from, bool fromKnown, float amount)> onPlayerHurt;

  // A shot from `muzzle` that ended at `end`. A soldier's (`byPlayer` false) also flashes at its
  // muzzle: the player's gun shows its own flash.
  static void Shot(World& world, const glm::vec3& muzzle, const glm::vec3& end, bool byPlayer);
  // A bullet landed at `point` on a surface facing `normal`; `onEnemy` puffs red, not dust.
  static void Impact(World& world, const glm::vec3& point, const glm::vec3& normal, bool onEnemy);
  // A blast at `centre` that reaches `radius`.
  static void Explosion(World& world, const glm::vec3& centre, float radius);

  static void EnemyHit(World& world, bool headShot);
  static void PlayerHurt(World& world, const glm::vec3& from, bool fromKnown, float amount);

  // How long each kind lasts, in game seconds.
  static constexpr float kFlashSeconds = 0.06f;
  static constexpr float kTracerSeconds = 0.05f;
  static constexpr float kPuffSeconds = 0.4f;
  static constexpr float kMarkSeconds = 6.0f;
  static constexpr float kExplosionSeconds = 0.7f;
  static constexpr float kDustSeconds = 1.6f;
};

}  // namespace lw
