#include "platform/kits/fps/grenade.h"

#include <algorithm>
#include <vector>

#include "platform/core/world.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/player_health.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

void Grenade::Start() {
  // A bare thrown grenade gets a body to be seen by; a template's own model is kept.
  if (!GetComponentInChildren<MeshRenderer>(true)) {
    SceneObject* model = world().CreateObject("GrenadeModel", &transform());
    model->transform().SetLocalScale(glm::vec3(0.16f, 0.2f, 0.16f));
    auto* renderer = model->AddComponent<MeshRenderer>();
    renderer->mesh = PrimitiveMesh::Sphere;
    renderer->material.color = {0.22f, 0.27f, 0.14f, 1.0f};
  }
  StartRoutine(Fuse());
}

Routine Grenade::Fuse() {
  co_await Wait(fuseSeconds);
  Explode();
}

void Grenade::Update() {
  if (exploded || velocity == glm::vec3(0.0f)) return;
  const float dt = world().clock().deltaTime();
  if (dt <= 0.0f) return;
  velocity.y -= gravity * dt;
  const glm::vec3 from = transform().position();
  const glm::vec3 step = velocity * dt;
  const float length = glm::length(step);
  if (length <= 0.0f) return;
  if (auto hit = world().GetService<PhysicsWorld>().Raycast(from, step / length, length)) {
    // Lands and stays: a little off the surface so the blast is not inside the wall.
    transform().SetPosition(hit->point + hit->normal * 0.05f);
    velocity = glm::vec3(0.0f);
    return;
  }
  transform().SetPosition(from + step);
}

void Grenade::Explode() {
  if (exploded) return;
  exploded = true;
  const glm::vec3 centre = transform().position();
  std::vector<EnemyDamage*> enemies;
  std::vector<PlayerHealth*> players;
  for (Collider* collider : world().GetService<PhysicsWorld>().OverlapSphere(centre, radius)) {
    SceneObject& object = collider->gameObject();
    if (auto* e = object.GetComponentInParent<EnemyDamage>();
        e && std::find(enemies.begin(), enemies.end(), e) == enemies.end())
      enemies.push_back(e);
    if (auto* p = object.GetComponentInParent<PlayerHealth>();
        p && std::find(players.begin(), players.end(), p) == players.end())
      players.push_back(p);
  }
  auto share = [&](const Component& target) {
    const float distance = glm::length(target.transform().position() - centre);
    return std::max(0.0f, 1.0f - distance / radius);
  };
  for (EnemyDamage* e : enemies) {
    if (const float f = share(*e); f > 0.0f) e->ApplyDamage(damage * f);
  }
  for (PlayerHealth* p : players) {
    if (const float f = share(*p); f > 0.0f) p->ApplyDamageFrom(damage * f, centre);
  }
  EnemyAI::HearNoise(world(), centre);
  CombatEffects::Explosion(world(), centre, radius);
  if (explosionSound) {
    // Thrown grenades are made at run time, often bare: the sound needs a source to leave from.
    // A one-shot outlives the object removed at the end of this frame.
    auto* source = GetComponent<AudioSource>();
    if (!source) source = gameObject().AddComponent<AudioSource>();
    if (source->isActiveAndEnabled()) source->PlayOneShot(explosionSound);
  }
  world().Destroy(&gameObject());
}

}  // namespace lw
