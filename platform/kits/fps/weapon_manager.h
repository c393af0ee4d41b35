#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/weapon.h"

namespace lw {

class Transform;

// The player's guns and grenades. Shots are ray casts along the view (the PlayerMovement
// camera unless `fpsCamera` is set): enemies take damage, a hit on an enemy's "Head" collider
// kills outright, anything else goes to the game's onHitObject hook. Every shot is heard by the
// enemies in listening range.
//
// Keys when the Input service exists: 1-6 select, R reloads, G throws a grenade, and the held
// pointer fires while the cursor is locked (mouse look). Touch screens call the operations.
class WeaponManager : public Component {
 public:
  std::vector<Weapon> weapons = DefaultWeapons();
  Ref<SceneObject> fpsCamera;
  float holsterSeconds = 0.3f;
  float drawSeconds = 0.3f;
  float reloadSeconds = 2.0f;
  bool autoReload = true;  // an empty magazine reloads on the next trigger pull

  int grenades = 3;
  int currentGrenade = 0;                     // index into grenadeTemplates
  std::vector<TemplateRef> grenadeTemplates;  // a bare Grenade object when empty
  float grenadeThrowSpeed = 12.0f;

  // Puts the gun in hand away and draws gun `number` (from 1), on game time. `skipHolster` and
  // `skipDraw` leave out either half of the wait. An unknown number is logged and ignored.
  Routine SelectWeapon(int number, bool skipHolster, bool skipDraw);
  // Starts SelectWeapon(number, false, false) on this component.
  void SelectWeaponNumber(int number);

  // False while switching or reloading, between shots, or with an empty magazine.
  bool Fire();
  // Refills the magazine from spare ammunition after reloadSeconds of game time.
  void Reload();
  bool ThrowGrenade();
  void ThrowGrenadeNow() { ThrowGrenade(); }
  void FireNow() { Fire(); }

  Weapon* currentWeapon();
  const Weapon* currentWeapon() const;
  int currentWeaponNumber() const { return current_; }  // 0 while nothing is in hand
  int bulletsLeft() const;
  int bulletsPerMagazine() const;
  int spareAmmo() const;
  std::string pictureName() const;
  bool hasScope() const;
  bool isSwitching() const { return switching_; }
  bool isReloading() const { return reloading_; }
  int shotsFired() const { return shotsFired_; }
  // An enemy is under the crosshair within the current gun's range.
  bool EnemyUnderCrosshair() const;

  Transform& view() const;

  void Update() override;

 private:
  Routine RunReload(int number);
  void Shoot(const glm::vec3& origin, const glm::vec3& direction, const Weapon& weapon);
  glm::vec3 Scatter(const glm::vec3& forward, float spreadDegrees);
  void ShowModel(int number, bool shown);

  int current_ = 0;
  bool switching_ = false;
  bool reloading_ = false;
  RoutineHandle reload_;
  double nextShotAt_ = 0.0;
  int shotsFired_ = 0;
};

}  // namespace lw
