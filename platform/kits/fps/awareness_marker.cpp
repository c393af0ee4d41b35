/*
 * Shows an enemy's awareness as a bar that fills and changes colour. Start finds the enemy and
 * measures the bar, then LateUpdate derives the level and visibility each frame and resizes the
 * fill.
 */
#include "platform/kits/fps/awareness_marker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

namespace {
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
}  // namespace

// Clamped because Mix would run past both colours outside 0..1.
Color AwarenessMarker::color() const {
  return Mix(suspiciousColor, alertedColor, std::clamp(level, 0.0f, 1.0f));
}

void AwarenessMarker::Start() {
  ai_ = gameObject().GetComponentInParent<EnemyAI>();
  if (Transform* fill = transform().Find("Fill")) {
    fill_ = &fill->gameObject();
    // Placed full in the template: the bottom stays, the top comes down with the level.
    fillHeight_ = fill->localScale().y;
    fillBottom_ = fill->localPosition().y - fillHeight_ * 0.5f;
  }
  // Switches the children off so that they match `shown`, which LateUpdate relies on to call Show
  // only on a change.
  Show(false);
}

void AwarenessMarker::Show(bool on) {
  shown = on;
  for (Transform* child : transform().children()) child->gameObject().SetActive(on);
}

void AwarenessMarker::LateUpdate() {
  const EnemyAI* ai = ai_.get();
  // Alerted or hunting counts as full whatever the awareness; without an enemy the level is 0 and
  // the marker hides.
  level =
      ai ? (ai->alerted || ai->huntPlayer ? 1.0f : std::clamp(ai->awareness, 0.0f, 1.0f)) : 0.0f;
  bool visible = level > 0.0f;
  if (visible && ai && ai->telegraphing && blinkSeconds > 0.0f) {
    // A blink while the rifle comes up: the shot is about to come.
    const double half = static_cast<double>(blinkSeconds);
    // With blinkSeconds 0.2 the marker is on for 0.2 seconds, then off for 0.2.
    visible = std::fmod(world().clock().time(), 2.0 * half) < half;
  }
  if (visible != shown) Show(visible);
  SceneObject* fill = fill_.get();
  if (!fill || !visible) return;
  // At least 5% stays visible. For a full height of 1 centred at 0, level 0.5 gives height 0.5 and
  // centre -0.25, so the bottom stays at -0.5.
  const float height = fillHeight_ * std::max(level, 0.05f);
  glm::vec3 scale = fill->transform().localScale();
  scale.y = height;
  fill->transform().SetLocalScale(scale);
  glm::vec3 at = fill->transform().localPosition();
  at.y = fillBottom_ + height * 0.5f;
  fill->transform().SetLocalPosition(at);
  if (auto* renderer = fill->GetComponent<MeshRenderer>()) {
    const Color c = color();
    renderer->material.color = c;
    renderer->material.emissionColor = {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1.0f};
    renderer->material.emissionEnabled = true;
  }
}

}  // namespace lw
