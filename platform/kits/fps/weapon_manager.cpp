#include "platform/kits/fps/weapon_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/grenade.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"

namespace lw {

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
  if (SceneObject* model = weapons[static_cast<std::size_t>(number - 1)].model.get())
    model->SetActive(shown);
}

Routine WeaponManager::SelectWeapon(int number, bool skipHolster, bool skipDraw) {
  if (number < 1 || number > static_cast<int>(weapons.size())) {
    Log::Warning("WeaponManager: no weapon number " + std::to_string(number));
    co_return;
  }
  if (reloading_) {
    StopRoutine(reload_);
    reloading_ = false;
  }
  switching_ = true;
  if (current_ != 0 && !skipHolster) co_await Wait(holsterSeconds);
  ShowModel(current_, false);
  current_ = number;
  ShowModel(current_, true);
  if (!skipDraw) co_await Wait(drawSeconds);
  // A later selection may have started meanwhile; the last one to finish leaves the gun ready.
  if (current_ == number) switching_ = false;
}

void WeaponManager::SelectWeaponNumber(int number) {
  StartRoutine(SelectWeapon(number, false, false));
}

void WeaponManager::Reload() {
  Weapon* w = currentWeapon();
  if (!w || switching_ || reloading_) return;
  if (w->spareAmmo <= 0 || w->bulletsLeft >= w->bulletsPerMagazine) return;
  reloading_ = true;
  reload_ = StartRoutine(RunReload(current_));
  if (!reload_) reloading_ = false;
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
  if (w->bulletsLeft <= 0) {
    if (autoReload) Reload();
    return false;
  }
  --w->bulletsLeft;
  ++shotsFired_;
  nextShotAt_ = now + (w->fireRate > 0.0f ? 1.0 / w->fireRate : 0.0);

  const Transform& eye = view();
  const glm::vec3 origin = eye.position();
  const glm::vec3 forward = eye.forward();
  const Weapon weapon = *w;  // a hook may change the list
  for (int i = 0; i < std::max(1, weapon.pellets); ++i)
    Shoot(origin, Scatter(forward, weapon.spread), weapon);
  EnemyAI::HearNoise(world(), origin);
  return true;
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

void WeaponManager::Shoot(const glm::vec3& origin, const glm::vec3& direction,
                          const Weapon& weapon) {
  auto hit = world().GetService<PhysicsWorld>().Raycast(origin, direction, weapon.range);
  if (!hit) return;
  SceneObject& struck = *hit->gameObject;
  if (auto* enemy = struck.GetComponentInParent<EnemyDamage>()) {
    if (struck.name() == "Head")
      enemy->HeadShot();
    else
      enemy->ApplyDamage(weapon.damage);
    return;
  }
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
  --grenades;
  return true;
}

void WeaponManager::Update() {
  if (const Input* input = world().FindService<Input>()) {
    for (int n = 1; n <= static_cast<int>(weapons.size()) && n <= 9; ++n) {
      if (input->GetKeyDown(std::to_string(n))) SelectWeaponNumber(n);
    }
    if (input->GetKeyDown("R")) Reload();
    if (input->GetKeyDown("G")) ThrowGrenade();
    if (input->cursorLocked() && input->GetPointer()) Fire();
  }
  // Read every frame: the HUD's toggle takes effect at once.
  const auto* prefs = world().FindService<PreferenceStore>();
  if (prefs && prefs->GetInt("isAutoShoot") == 1 && EnemyUnderCrosshair()) Fire();
}

}  // namespace lw
