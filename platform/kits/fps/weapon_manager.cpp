#include "platform/kits/fps/weapon_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/input/look_settings.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/fps_sound.h"
#include "platform/kits/fps/grenade.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"

namespace lw {

namespace {
// Recoil never tips the view past this far up, where pitch would wrap over the top.
constexpr float kHighestKickPitch = 89.0f;
// Recoil left below this many degrees snaps back.
constexpr float kKickSettled = 0.01f;

float SignedAngle(float degrees) {
  return degrees > 180.0f ? degrees - 360.0f : degrees;
}

float SmoothStep(float t) {
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

Transform& WeaponManager::view() const {
  return FpsViewOf(*this, fpsCamera);
}

Weapon* WeaponManager::currentWeapon() {
  if (current_ < 1 || current_ > static_cast<int>(weapons.size())) return nullptr;
  return &weapons[static_cast<std::size_t>(current_ - 1)];
}
const Weapon* WeaponManager::currentWeapon() const {
  return const_cast<WeaponManager*>(this)->currentWeapon();
}
int WeaponManager::bulletsLeft() const {
  const Weapon* w = currentWeapon();
  return w ? w->bulletsLeft : 0;
}
int WeaponManager::bulletsPerMagazine() const {
  const Weapon* w = currentWeapon();
  return w ? w->bulletsPerMagazine : 0;
}
int WeaponManager::spareAmmo() const {
  const Weapon* w = currentWeapon();
  return w ? w->spareAmmo : 0;
}
std::string WeaponManager::pictureName() const {
  const Weapon* w = currentWeapon();
  return w ? w->pictureName : std::string();
}
bool WeaponManager::hasScope() const {
  const Weapon* w = currentWeapon();
  return w && w->hasScope;
}

void WeaponManager::ShowModel(int number, bool shown) {
  if (number < 1 || number > static_cast<int>(weapons.size())) return;
  const Weapon& weapon = weapons[static_cast<std::size_t>(number - 1)];
  if (SceneObject* model = weapon.model.get()) model->SetActive(shown);
  if (!shown && weapon.muzzleFlash && weapon.muzzleFlash == flash_) HideMuzzleFlash();
}

void WeaponManager::PlaySound(const AudioClipPtr& clip) {
  PlayFpsSound(*this, audioSource, clip, check_, "WeaponManager.audioSource");
}

void WeaponManager::Start() {
  // Nothing shows until a gun is drawn, whatever the scene left switched on.
  for (const Weapon& w : weapons) {
    if (SceneObject* flash = w.muzzleFlash.get()) flash->SetActive(false);
  }
  for (int n = 1; n <= static_cast<int>(weapons.size()); ++n) {
    if (n != current_) ShowModel(n, false);
  }
  ShowModel(current_, !scopeUp_);
  if (SceneObject* overlay = scopeOverlay.get(); overlay && !scopeUp_) overlay->SetActive(false);
  if (startWeapon != 0 && current_ == 0) StartRoutine(SelectWeapon(startWeapon, true, true));
}

Routine WeaponManager::SelectWeapon(int number, bool skipHolster, bool skipDraw) {
  if (number < 1 || number > static_cast<int>(weapons.size())) {
    Log::Warning("WeaponManager: no weapon number " + std::to_string(number));
    co_return;
  }
  requested_ = number;
  scopeToggled_ = false;
  if (reloading_) {
    StopRoutine(reload_);
    reloading_ = false;
  }
  switching_ = true;
  if (current_ != 0 && !skipHolster) co_await Wait(holsterSeconds);
  ShowModel(current_, false);
  current_ = number;
  ShowModel(current_, !scopeUp_);
  if (!skipDraw) co_await Wait(drawSeconds);
  // A later selection may have started meanwhile; the last one to finish leaves the gun ready.
  if (current_ == number) switching_ = false;
}

void WeaponManager::SelectWeaponNumber(int number) {
  StartRoutine(SelectWeapon(number, false, false));
}

void WeaponManager::NextWeapon() {
  const int count = static_cast<int>(weapons.size());
  if (count == 0) return;
  const int from = requested_ >= 1 && requested_ <= count ? requested_ : current_;
  SelectWeaponNumber(from % count + 1);
}

void WeaponManager::PreviousWeapon() {
  const int count = static_cast<int>(weapons.size());
  if (count == 0) return;
  const int from = requested_ >= 1 && requested_ <= count ? requested_ : current_;
  // From empty hands, the last gun.
  SelectWeaponNumber(from <= 1 ? count : from - 1);
}

void WeaponManager::Reload() {
  Weapon* w = currentWeapon();
  if (!w || switching_ || reloading_) return;
  if (w->spareAmmo <= 0 || w->bulletsLeft >= w->bulletsPerMagazine) return;
  const AudioClipPtr sound = w->reloadSound;
  reloading_ = true;
  reload_ = StartRoutine(RunReload(current_));
  if (!reload_) {
    reloading_ = false;
    return;
  }
  PlaySound(sound);
}

Routine WeaponManager::RunReload(int number) {
  co_await Wait(reloadSeconds);
  reloading_ = false;
  Weapon* w = currentWeapon();
  if (!w || current_ != number) co_return;
  const int moved = std::min(w->spareAmmo, w->bulletsPerMagazine - w->bulletsLeft);
  w->bulletsLeft += moved;
  w->spareAmmo -= moved;
}

bool WeaponManager::Fire() {
  Weapon* w = currentWeapon();
  if (!w || switching_ || reloading_ || !isActiveAndEnabled()) return false;
  const double now = world().clock().time();
  // A hair of slack so that fixed frames land on the rate instead of one frame late.
  if (now + 1e-6 < nextShotAt_) return false;
  const double gap = w->fireRate > 0.0f ? 1.0 / w->fireRate : 0.0;
  if (w->bulletsLeft <= 0) {
    // One dry click per pull, not one a frame while the trigger is held.
    nextShotAt_ = now + std::max(gap, kDryClickSeconds);
    PlaySound(w->emptySound);
    if (autoReload) Reload();
    return false;
  }
  --w->bulletsLeft;
  ++shotsFired_;
  nextShotAt_ = now + gap;

  const Transform& eye = view();
  const glm::vec3 origin = eye.position();
  const glm::vec3 forward = eye.forward();
  const Weapon weapon = *w;  // a hook may change the list
  PlaySound(weapon.fireSound);
  ShowMuzzleFlash(weapon);
  KickGun(weapon);
  const glm::vec3 muzzle = MuzzleOf(weapon);
  for (int i = 0; i < std::max(1, weapon.pellets); ++i)
    Shoot(origin, Scatter(forward, weapon.spread), muzzle, weapon);
  // After the rays: the kick moves the next shot, not this one.
  Kick(weapon.recoil);
  EnemyAI::HearNoise(world(), origin);
  return true;
}

void WeaponManager::FireDown() {
  // A press while switched off is not kept for later.
  triggerHeld_ = isActiveAndEnabled();
  Fire();
}

glm::vec3 WeaponManager::Scatter(const glm::vec3& forward, float spreadDegrees) {
  if (spreadDegrees <= 0.0f) return forward;
  Random& random = world().random();
  // Uniform over the disc of the cone's cross-section.
  const float off = glm::radians(spreadDegrees * 0.5f) * std::sqrt(random.value());
  const float around = random.Range(0.0f, glm::two_pi<float>());
  const glm::vec3 helper = std::abs(forward.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 side = glm::normalize(glm::cross(helper, forward));
  const glm::vec3 up = glm::cross(forward, side);
  const glm::vec3 tilt = side * std::cos(around) + up * std::sin(around);
  return glm::normalize(forward * std::cos(off) + tilt * std::sin(off));
}

// Where the tracer leaves: the gun's flash when it has one, else a little below and right of
// the eye, where a gun would be held.
glm::vec3 WeaponManager::MuzzleOf(const Weapon& weapon) const {
  if (const SceneObject* flash = weapon.muzzleFlash.get()) return flash->transform().position();
  const Transform& eye = view();
  return eye.position() + eye.forward() * 0.5f + eye.right() * 0.15f - eye.up() * 0.15f;
}

void WeaponManager::Shoot(const glm::vec3& origin, const glm::vec3& direction,
                          const glm::vec3& muzzle, const Weapon& weapon) {
  auto hit = world().GetService<PhysicsWorld>().Raycast(origin, direction, weapon.range);
  CombatEffects::Shot(world(), muzzle, hit ? hit->point : origin + direction * weapon.range, true);
  if (!hit) return;
  SceneObject& struck = *hit->gameObject;
  if (auto* enemy = struck.GetComponentInParent<EnemyDamage>()) {
    const bool head = struck.name() == "Head";
    const bool alive = !enemy->isDead;
    CombatEffects::Impact(world(), hit->point, hit->normal, true);
    if (head)
      enemy->HeadShot();
    else
      enemy->ApplyDamage(weapon.damage);
    if (alive) CombatEffects::EnemyHit(world(), head);
    return;
  }
  CombatEffects::Impact(world(), hit->point, hit->normal, false);
  FpsGameLink::HitObject(world(), struck);
}

bool WeaponManager::EnemyUnderCrosshair() const {
  const Weapon* w = currentWeapon();
  if (!w) return false;
  const Transform& eye = view();
  auto hit = world().GetService<PhysicsWorld>().Raycast(eye.position(), eye.forward(), w->range);
  if (!hit) return false;
  const auto* enemy = hit->gameObject->GetComponentInParent<EnemyDamage>();
  return enemy && !enemy->isDead;
}

bool WeaponManager::ThrowGrenade() {
  if (grenades <= 0 || switching_ || !isActiveAndEnabled()) return false;
  const Transform& eye = view();
  const glm::vec3 at = eye.position() + eye.forward() * 0.6f;
  SceneObject* thrown = nullptr;
  if (currentGrenade >= 0 && currentGrenade < static_cast<int>(grenadeTemplates.size())) {
    if (const TemplateRef& t = grenadeTemplates[static_cast<std::size_t>(currentGrenade)])
      thrown = Instantiate(t, world(), at, glm::quat(1, 0, 0, 0));
  }
  if (!thrown) {
    thrown = world().CreateObject("Grenade");
    thrown->transform().SetPosition(at);
  }
  auto* grenade = thrown->GetComponent<Grenade>();
  if (!grenade) grenade = thrown->AddComponent<Grenade>();
  grenade->velocity = eye.forward() * grenadeThrowSpeed + glm::vec3(0.0f, 2.0f, 0.0f);
  if (!grenade->explosionSound) grenade->explosionSound = grenadeSound;
  --grenades;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scope

void WeaponManager::ToggleScope() {
  const Weapon* w = currentWeapon();
  if (!w || !w->hasScope || switching_ || reloading_) return;
  scopeToggled_ = !scopeToggled_;
}

Camera* WeaponManager::ScopeCamera() {
  if (Camera* camera = scopeCamera_.get()) return camera;
  Camera* found = view().gameObject().GetComponent<Camera>();
  if (!found || !found->isActiveAndEnabled()) found = FindMainCamera(world());
  scopeCamera_ = found;
  return found;
}

void WeaponManager::UpdateScope(bool keyHeld) {
  const Weapon* w = currentWeapon();
  const bool usable = w && w->hasScope && !switching_ && !reloading_;
  if (!usable) scopeToggled_ = false;
  const bool wanted = usable && (scopeToggled_ || scopeHeld_ || keyHeld);
  if (!wanted) SetScopeUp(false);
  const float target = wanted ? 1.0f : 0.0f;
  if (scopeAmount_ != target) {
    if (scopeAmount_ <= 0.0f) {
      // The camera's own view is whatever it is when zooming starts.
      scopeCamera_.reset();
      Camera* camera = ScopeCamera();
      check_.Require(camera != nullptr, *this, "WeaponManager.fpsCamera (a Camera to zoom)",
                     "the scope does not zoom");
      if (camera) baseFov_ = camera->fieldOfView;
      scopeMovement_ = gameObject().GetComponentInParent<PlayerMovement>();
    }
    if (wanted) {
      // A field of view the player chose keeps the scope's narrowing: the gun's scopeFov is
      // for the standard view.
      const auto* prefs = world().FindService<PreferenceStore>();
      const bool chosen = prefs && prefs->HasKey(LookSettings::kFieldOfViewKey);
      const float ratio = chosen ? baseFov_ / LookSettings::kStandardFieldOfView : 1.0f;
      zoomFov_ = std::clamp(w->scopeFov * ratio, 1.0f, 179.0f);
    }
    const float dt = world().clock().unscaledDeltaTime();
    const float step = scopeSeconds > 0.0f ? dt / scopeSeconds : 1.0f;
    scopeAmount_ = target > scopeAmount_ ? std::min(target, scopeAmount_ + step)
                                         : std::max(target, scopeAmount_ - step);
    ApplyZoom();
  }
  if (wanted && scopeAmount_ >= 1.0f) SetScopeUp(true);
}

void WeaponManager::ApplyZoom() {
  const float fov = baseFov_ + (zoomFov_ - baseFov_) * SmoothStep(scopeAmount_);
  if (Camera* camera = scopeCamera_.get()) camera->fieldOfView = fov;
  if (PlayerMovement* movement = scopeMovement_.get()) {
    // Look turns by the same share of the screen whatever the zoom.
    const float base = std::tan(glm::radians(baseFov_) * 0.5f);
    const float now = std::tan(glm::radians(fov) * 0.5f);
    movement->lookScale = base > 1e-4f && now > 0.0f ? now / base : 1.0f;
    if (scopeAmount_ <= 0.0f) movement->lookScale = 1.0f;
  }
  if (scopeAmount_ <= 0.0f) {
    scopeCamera_.reset();
    scopeMovement_.reset();
  }
}

void WeaponManager::SetScopeUp(bool up) {
  if (scopeUp_ == up) return;
  scopeUp_ = up;
  ShowModel(current_, !up);
  if (SceneObject* overlay = scopeOverlay.get()) overlay->SetActive(up);
  // The scope has its own reticle.
  if (SceneObject* cross = crosshair.get()) cross->SetActive(!up);
}

void WeaponManager::LowerScopeNow() {
  scopeHeld_ = false;
  scopeToggled_ = false;
  SetScopeUp(false);
  if (scopeAmount_ > 0.0f) {
    scopeAmount_ = 0.0f;
    ApplyZoom();
  }
}

// ---------------------------------------------------------------------------------------------
// Recoil and muzzle flash

void WeaponManager::Kick(float degrees) {
  if (!(degrees > 0.0f)) return;
  Transform& eye = view();
  SceneObject& object = eye.gameObject();
  // Without a camera of its own the view is the body, which only turns about the vertical.
  if (object.GetComponent<PlayerMovement>() || object.GetComponent<CharacterController>()) return;
  if (kickedView_ && kickedView_.get() != &object) RecoverRecoil(-1.0f);
  const float pitch = SignedAngle(eye.localEulerAngles().x);  // up is negative
  const float applied = std::min(degrees, std::max(0.0f, pitch + kHighestKickPitch));
  if (applied <= 0.0f) return;
  eye.Rotate({-applied, 0.0f, 0.0f}, true);
  kick_ += applied;
  kickedView_ = &object;
}

// A negative `dt` puts the whole kick back at once.
void WeaponManager::RecoverRecoil(float dt) {
  SceneObject* object = kickedView_.get();
  if (!object || kick_ <= 0.0f) {
    kick_ = 0.0f;
    kickedView_.reset();
    return;
  }
  float left = dt >= 0.0f && recoilRecoverySeconds > 0.0f
                   ? kick_ * std::exp(-dt / recoilRecoverySeconds)
                   : 0.0f;
  if (left < kKickSettled) left = 0.0f;
  // Only what the kick added is taken back, so the player's own aiming meanwhile stays.
  object->transform().Rotate({kick_ - left, 0.0f, 0.0f}, true);
  kick_ = left;
  if (kick_ <= 0.0f) kickedView_.reset();
}

void WeaponManager::ShowMuzzleFlash(const Weapon& weapon) {
  SceneObject* flash = weapon.muzzleFlash.get();
  if (!flash) return;
  if (flash_ && flash_.get() != flash) flash_->SetActive(false);
  flash->SetActive(true);
  flash_ = flash;
  flashUntil_ = world().clock().time() + muzzleFlashSeconds;
}

void WeaponManager::HideMuzzleFlash() {
  if (SceneObject* flash = flash_.get()) flash->SetActive(false);
  flash_.reset();
}

namespace {
// The gun in view at full kick: back towards the eye, a little up, muzzle tipped up.
constexpr glm::vec3 kGunKickOffset{0.0f, 0.012f, -0.07f};
constexpr float kGunKickDegrees = 7.0f;
constexpr float kGunKickSeconds = 0.07f;
}  // namespace

void WeaponManager::KickGun(const Weapon& weapon) {
  SceneObject* model = weapon.model.get();
  if (!model) return;
  if (kickedGun_.get() != model) {
    SettleGun(-1.0f);
    kickedGun_ = model;
    gunRestPosition_ = model->transform().localPosition();
    gunRestRotation_ = model->transform().localRotation();
  }
  // Heavy guns throw further; a light pistol still shows.
  gunKickScale_ = std::clamp(weapon.recoil / 3.0f, 0.4f, 1.0f);
  gunKick_ = 1.0f;
  SettleGun(0.0f);
}

// A negative `dt` puts the gun back at rest at once.
void WeaponManager::SettleGun(float dt) {
  SceneObject* model = kickedGun_.get();
  if (!model) {
    gunKick_ = 0.0f;
    return;
  }
  if (dt < 0.0f) gunKick_ = 0.0f;
  if (dt > 0.0f) gunKick_ *= std::exp(-dt / kGunKickSeconds);
  if (gunKick_ < 0.01f) gunKick_ = 0.0f;
  const float k = gunKick_ * gunKickScale_;
  model->transform().SetLocalPosition(gunRestPosition_ + kGunKickOffset * k);
  model->transform().SetLocalRotation(gunRestRotation_ *
                                      QuaternionFromEuler({-kGunKickDegrees * k, 0.0f, 0.0f}));
  if (gunKick_ <= 0.0f) kickedGun_.reset();
}

// ---------------------------------------------------------------------------------------------
// The frame

void WeaponManager::ReadInput(const Input& input) {
  for (int n = 1; n <= static_cast<int>(weapons.size()) && n <= 9; ++n) {
    if (input.GetKeyDown(std::to_string(n))) SelectWeaponNumber(n);
  }
  if (input.GetActionDown("NextWeapon")) NextWeapon();
  if (input.GetActionDown("PreviousWeapon")) PreviousWeapon();
  if (input.GetActionDown("Reload")) Reload();
  if (input.GetActionDown("Grenade")) ThrowGrenade();
  // Held, at the gun's rate: the left mouse in play, the pad's trigger, or whatever key the
  // player gave Fire (Input leaves out the click that locks the cursor).
  if (input.GetAction("Fire")) Fire();
}

void WeaponManager::Update() {
  const Input* input = world().FindService<Input>();
  // A panel on screen has the keys and the pointer: no shot, grenade or gun change under it.
  const bool allowed = GameplayAllowed(world());
  if (input && allowed) ReadInput(*input);
  if (triggerHeld_) Fire();
  // Read every frame: the HUD's toggle takes effect at once.
  const auto* prefs = world().FindService<PreferenceStore>();
  if (allowed && prefs && prefs->GetInt("isAutoShoot") == 1 && EnemyUnderCrosshair()) Fire();

  UpdateScope(input && allowed && input->GetAction(kScopeAction));
  RecoverRecoil(world().clock().deltaTime());
  SettleGun(world().clock().deltaTime());
  if (flash_ && world().clock().time() + 1e-9 >= flashUntil_) HideMuzzleFlash();
}

void WeaponManager::OnEnable() {
  // Back from a cut-scene or the third-person view with the gun in hand.
  if (current_ != 0) ShowModel(current_, !scopeUp_);
}

void WeaponManager::OnDisable() {
  // A player switched off (a cut-scene, the third-person view) must not leave the camera zoomed
  // or kicked, nor the trigger held for when it comes back.
  triggerHeld_ = false;
  if (!gameObject().activeInHierarchy() && scopeUp_) {
    // The player itself went off (or is going away): its gun is hidden with it, and OnEnable
    // shows it again on return.
    scopeUp_ = false;
    if (SceneObject* overlay = scopeOverlay.get()) overlay->SetActive(false);
  }
  LowerScopeNow();
  RecoverRecoil(-1.0f);
  SettleGun(-1.0f);
  HideMuzzleFlash();
}

}  // namespace lw
