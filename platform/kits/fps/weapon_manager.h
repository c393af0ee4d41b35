#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/weapon.h"
#include "platform/media/audio.h"

namespace lw {

class Camera;
class Input;
class PlayerMovement;
class Transform;

// The player's guns and grenades. Shots are ray casts along the view (the PlayerMovement
// camera unless `fpsCamera` is set): enemies take damage, a hit on an enemy's "Head" collider
// kills outright, anything else goes to the game's onHitObject hook. Every shot is heard by the
// enemies in listening range, kicks the view up by the gun's recoil (it settles back), flashes
// the gun's muzzle and plays its sound through the player's AudioSource.
//
// A gun with a scope aims through it while the right mouse button or ScopeDown is held, or after
// ToggleScope: the camera's field of view eases to the gun's scopeFov, look slows with it, the
// gun's model hides and `scopeOverlay` shows. Switching guns or reloading lowers the scope.
//
// Keys when the Input service exists: 1-6 select, R reloads, G throws a grenade, the action
// "Fire" (the left mouse button in play by default) fires while held. Touch screens call the
// operations.
class WeaponManager : public Component {
 public:
  std::vector<Weapon> weapons = DefaultWeapons();
  Ref<SceneObject> fpsCamera;
  float holsterSeconds = 0.3f;
  float drawSeconds = 0.3f;
  float reloadSeconds = 2.0f;
  bool autoReload = true;  // an empty magazine reloads on the next trigger pull
  // Gun in hand from the first frame, without holster or draw; 0 leaves the hands empty for the
  // game to choose (a mission draws the player's stored gun).
  int startWeapon = 0;

  int grenades = 3;
  int currentGrenade = 0;                     // index into grenadeTemplates
  std::vector<TemplateRef> grenadeTemplates;  // a bare Grenade object when empty
  float grenadeThrowSpeed = 12.0f;
  AudioClipPtr grenadeSound;  // the blast of thrown grenades that have no sound of their own

  Ref<SceneObject> scopeOverlay;        // optional: shown while looking through a scope
  Ref<SceneObject> crosshair;           // optional: hidden while looking through a scope
  float scopeSeconds = 0.15f;           // real time for the view to zoom in or out
  float recoilRecoverySeconds = 0.12f;  // the kick's time constant: about gone after 5 of them
  float muzzleFlashSeconds = 0.05f;
  Ref<AudioSource> audioSource;  // the guns' sounds; the player's own AudioSource when empty

  // Puts the gun in hand away and draws gun `number` (from 1), on game time. `skipHolster` and
  // `skipDraw` leave out either half of the wait. An unknown number is logged and ignored.
  Routine SelectWeapon(int number, bool skipHolster, bool skipDraw);
  // Starts SelectWeapon(number, false, false) on this component.
  void SelectWeaponNumber(int number);
  // The gun after the one in hand (or being drawn), wrapping round to 1.
  void NextWeapon();
  // The one before, wrapping round; from empty hands, the last.
  void PreviousWeapon();

  // False while switching or reloading, between shots, or with an empty magazine.
  bool Fire();
  // Refills the magazine from spare ammunition after reloadSeconds of game time.
  void Reload();
  bool ThrowGrenade();
  void ThrowGrenadeNow() { ThrowGrenade(); }
  void FireNow() { Fire(); }

  // On-screen fire button: a shot at once, then at the gun's rate until FireUp.
  void FireDown();
  void FireUp() { triggerHeld_ = false; }
  // On-screen scope button, and a hold form for keys and pointer-down/up bindings.
  void ToggleScope();
  void ScopeDown() { scopeHeld_ = isActiveAndEnabled(); }
  void ScopeUp() { scopeHeld_ = false; }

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
  bool triggerHeld() const { return triggerHeld_; }
  // The scope view is up: zoomed in, gun hidden, overlay shown.
  bool isScoped() const { return scopeUp_; }
  // 0 in the normal view, 1 fully zoomed in.
  float scopeAmount() const { return scopeAmount_; }
  // Degrees the view is still kicked up by recoil.
  float recoilKick() const { return kick_; }
  // How far the gun in view is still thrown back by its last shot: 1 just fired, 0 at rest.
  float gunKick() const { return gunKick_; }
  // An enemy is under the crosshair within the current gun's range.
  bool EnemyUnderCrosshair() const;

  Transform& view() const;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  // Held to aim through a scope (the right mouse button and the left trigger by default).
  static constexpr const char* kScopeAction = "Aim";
  // Dry clicks on an empty magazine come at most this often.
  static constexpr double kDryClickSeconds = 0.3;

 private:
  Routine RunReload(int number);
  void Shoot(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& muzzle,
             const Weapon& weapon);
  glm::vec3 MuzzleOf(const Weapon& weapon) const;
  glm::vec3 Scatter(const glm::vec3& forward, float spreadDegrees);
  void ShowModel(int number, bool shown);
  void PlaySound(const AudioClipPtr& clip);
  void ReadInput(const Input& input);
  void UpdateScope(bool keyHeld);
  void ApplyZoom();
  void SetScopeUp(bool up);
  void LowerScopeNow();
  Camera* ScopeCamera();
  void Kick(float degrees);
  void RecoverRecoil(float dt);
  void ShowMuzzleFlash(const Weapon& weapon);
  void HideMuzzleFlash();
  void KickGun(const Weapon& weapon);
  void SettleGun(float dt);

  int current_ = 0;
  int requested_ = 0;  // the last number asked for; the one NextWeapon counts from
  bool switching_ = false;
  bool reloading_ = false;
  RoutineHandle reload_;
  double nextShotAt_ = 0.0;
  int shotsFired_ = 0;

  bool triggerHeld_ = false;
  // The pointer fires only for a press that began with the cursor already locked, so the click
  // that locks it does not shoot.

  bool scopeHeld_ = false;
  bool scopeToggled_ = false;
  bool scopeUp_ = false;
  float scopeAmount_ = 0.0f;
  float baseFov_ = 60.0f;  // the camera's own field of view, read as the scope starts to zoom
  float zoomFov_ = 15.0f;  // the gun's, kept for zooming out after the gun has gone
  Ref<Camera> scopeCamera_;
  Ref<PlayerMovement> scopeMovement_;

  float kick_ = 0.0f;
  Ref<SceneObject> kickedView_;

  Ref<SceneObject> flash_;
  double flashUntil_ = 0.0;

  // The gun model thrown back by the last shot, and where it rests.
  Ref<SceneObject> kickedGun_;
  glm::vec3 gunRestPosition_{0.0f};
  glm::quat gunRestRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float gunKick_ = 0.0f;
  float gunKickScale_ = 1.0f;

  DesignerCheck check_;
};

}  // namespace lw
