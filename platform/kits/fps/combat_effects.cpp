/*
 * Builds the short-lived objects that show gunfire, bullet impacts and blasts, and passes news of
 * hits and hurts on to listeners. Shot, Impact and Explosion place their objects through Piece,
 * which gives each a renderer and a ShortLivedEffect; AddLight adds a point light to the flashes.
 * From then on the effect runs itself: Start records the scale, emission and light intensity it
 * finds, and Update ages, scales and fades the object until it destroys it. EnemyHit and
 * PlayerHurt make no objects and only invoke the service's events.
 */
#include "platform/kits/fps/combat_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

namespace {

Color Scaled(const Color& c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// One unlit-looking piece: its colour dark, its emission doing the showing.
SceneObject* Piece(World& world, const char* name, PrimitiveMesh mesh, const glm::vec3& at,
                   const glm::vec3& scale, const Color& color, const Color& emission,
                   float lifetime, float endScale, bool fade) {
  SceneObject* object = world.CreateObject(name);
  object->transform().SetPosition(at);
  object->transform().SetLocalScale(scale);
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->mesh = mesh;
  renderer->castShadows = false;
  renderer->material.color = color;
  renderer->material.emissionColor = emission;
  // Black emission, as puffs, marks and dust pass, leaves emission switched off.
  renderer->material.emissionEnabled = emission.r + emission.g + emission.b > 0.0f;
  auto* effect = object->AddComponent<ShortLivedEffect>();
  effect->lifetime = lifetime;
  effect->endScale = endScale;
  effect->fade = fade;
  return object;
}

void AddLight(SceneObject& object, const Color& color, float intensity, float range) {
  auto* light = object.AddComponent<Light>();
  light->type = LightType::Point;
  light->color = color;
  light->intensity = intensity;
  light->range = range;
}

// Deterministic scatter for effect pieces: the world's random stream belongs to the game.
float Jitter(int i, int salt) {
  // The same i and salt give the same fraction every time; a separate salt per use keeps a dust
  // piece's angle, distance, height and size from varying together.
  const float x = std::sin(static_cast<float>(i * 12.9898 + salt * 78.233)) * 43758.5453f;
  return x - std::floor(x);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ShortLivedEffect

void ShortLivedEffect::Start() {
  // Apply works from these values, so whoever makes the object must set its scale, emission and
  // light before Start runs; a scale set later is overwritten by the next Apply.
  startScale_ = transform().localScale();
  if (const auto* renderer = GetComponent<MeshRenderer>())
    startEmission_ = renderer->material.emissionColor;
  if (const auto* light = GetComponent<Light>()) startIntensity_ = light->intensity;
}

void ShortLivedEffect::Update() {
  age_ += world().clock().deltaTime();
  // A lifetime of zero ends the object at its first update, before Apply is reached.
  if (age_ >= lifetime) {
    world().Destroy(&gameObject());
    return;
  }
  Apply();
}

void ShortLivedEffect::Apply() {
  const float t = std::clamp(progress(), 0.0f, 1.0f);
  // Eases out: a blast or a puff grows fast and then slows.
  const float grow = 1.0f - (1.0f - t) * (1.0f - t);
  // Computed from startScale_ rather than the current scale, so growth does not compound from
  // frame to frame. At half the lifetime grow is 0.75, so a puff with endScale 3.5 is already
  // 2.875 times its first size.
  transform().SetLocalScale(startScale_ * (1.0f + (endScale - 1.0f) * grow));
  if (!fade) return;
  if (auto* renderer = GetComponent<MeshRenderer>())
    renderer->material.emissionColor = Scaled(startEmission_, 1.0f - t);
  if (auto* light = GetComponent<Light>()) light->intensity = startIntensity_ * (1.0f - t);
}

// ---------------------------------------------------------------------------------------------
// CombatEffects

void CombatEffects::Shot(World& world, const glm::vec3& muzzle, const glm::vec3& end,
                         bool byPlayer) {
  const glm::vec3 along = end - muzzle;
  const float length = glm::length(along);
  if (!byPlayer) {
    SceneObject* flash =
        Piece(world, "MuzzleFlash", PrimitiveMesh::Sphere, muzzle, glm::vec3(0.22f),
              {0.2f, 0.15f, 0.05f, 1}, {1.0f, 0.8f, 0.35f, 1}, kFlashSeconds, 1.6f, true);
    AddLight(*flash, {1.0f, 0.75f, 0.4f, 1}, 2.0f, 6.0f);
  }
  // Also keeps 2.0f / length below from dividing by zero. A soldier's flash has already been made
  // by now, so it shows even for so short a shot.
  if (length < 0.05f) return;
  // A thin bright streak: the front two thirds of the way, the part near the eye is in the way.
  const glm::vec3 from = byPlayer ? muzzle + along * std::min(0.3f, 2.0f / length) : muzzle;
  // For the player the skipped stretch is 30% of the way, capped at 2 units: a 4-unit shot starts
  // 1.2 in, a 20-unit shot 2 in.
  const glm::vec3 span = end - from;
  const float spanLength = glm::length(span);
  if (spanLength < 0.05f) return;
  SceneObject* tracer =
      Piece(world, "Tracer", PrimitiveMesh::Cube, from + span * 0.5f, {0.04f, 0.04f, spanLength},
            {0.3f, 0.25f, 0.1f, 1}, {1.0f, 0.85f, 0.45f, 1}, kTracerSeconds, 1.0f, true);
  // The cube is long on its local Z, so facing `end` lays it along the path. A nearly vertical
  // shot takes X as up, since an up vector parallel to the facing leaves the roll undefined.
  tracer->transform().LookAt(
      end, std::abs(span.y / spanLength) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
}

void CombatEffects::Impact(World& world, const glm::vec3& point, const glm::vec3& normal,
                           bool onEnemy) {
  // Normalizing a zero vector would give NaN positions, so straight up stands in.
  const glm::vec3 n = glm::length(normal) > 1e-4f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
  const Color puff = onEnemy ? Color{0.45f, 0.05f, 0.04f, 1} : Color{0.55f, 0.5f, 0.42f, 1};
  Piece(world, "ImpactPuff", PrimitiveMesh::Sphere, point + n * 0.05f, glm::vec3(0.08f), puff,
        Color::Black(), kPuffSeconds, 3.5f, false);
  if (onEnemy) return;
  // A dark flat mark on the surface, just off it so it does not flicker into it.
  SceneObject* mark =
      Piece(world, "ImpactMark", PrimitiveMesh::Cube, point + n * 0.01f, {0.09f, 0.09f, 0.005f},
            {0.06f, 0.05f, 0.05f, 1}, Color::Black(), kMarkSeconds, 1.0f, false);
  // Turns the cube's thin Z side along the normal so that it lies flat; the 0.01 offset less half
  // the 0.005 thickness leaves a gap of 0.0075.
  mark->transform().LookAt(point + n * 1.0f,
                           std::abs(n.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
}

void CombatEffects::Explosion(World& world, const glm::vec3& centre, float radius) {
  // The floor of 1 keeps a tiny radius visible. With r = 5 the flash grows from 0.6 towards 2.4
  // and its light reaches 20.
  const float r = std::max(radius, 1.0f);
  SceneObject* flash =
      Piece(world, "ExplosionFlash", PrimitiveMesh::Sphere, centre, glm::vec3(0.6f),
            {1, 1, 0.8f, 1}, {1.0f, 0.95f, 0.7f, 1}, 0.12f, r * 0.8f, true);
  AddLight(*flash, {1.0f, 0.7f, 0.35f, 1}, 4.0f, r * 4.0f);
  Piece(world, "Fireball", PrimitiveMesh::Sphere, centre + glm::vec3(0, 0.3f, 0), glm::vec3(0.5f),
        {0.6f, 0.2f, 0.05f, 1}, {1.0f, 0.45f, 0.1f, 1}, kExplosionSeconds, r * 1.4f, true);
  // One piece per 60 degrees, turned by up to a radian more, at 0.15 to 0.35 of r from the centre:
  // 0.75 to 1.75 for r = 5.
  for (int i = 0; i < 6; ++i) {
    const float around = static_cast<float>(i) / 6.0f * 6.2831853f + Jitter(i, 1);
    const float out = r * (0.15f + 0.2f * Jitter(i, 2));
    const glm::vec3 at = centre + glm::vec3(std::cos(around) * out, 0.2f + 0.3f * Jitter(i, 3),
                                            std::sin(around) * out);
    Piece(world, "Dust", PrimitiveMesh::Sphere, at, glm::vec3(0.4f + 0.3f * Jitter(i, 4)),
          {0.42f, 0.38f, 0.33f, 1}, Color::Black(), kDustSeconds, 3.0f, false);
  }
}

void CombatEffects::EnemyHit(World& world, bool headShot) {
  if (auto* effects = world.FindService<CombatEffects>()) effects->onEnemyHit.Invoke(headShot);
}

void CombatEffects::PlayerHurt(World& world, const glm::vec3& from, bool fromKnown, float amount) {
  if (auto* effects = world.FindService<CombatEffects>())
    effects->onPlayerHurt.Invoke(from, fromKnown, amount);
}

}  // namespace lw
