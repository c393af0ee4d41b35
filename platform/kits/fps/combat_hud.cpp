/*
 * Turns combat events into countdown timers and draws the markers, damage arc and vignette from
 * them. OnEnable subscribes to CombatEffects and OnDisable unsubscribes; the two handlers only set
 * timers, and Update runs these down. Both paths end in Refresh, which derives what is visible
 * from the timers and the player's current health, so a hit shows without waiting for the next
 * Update.
 */
#include "platform/kits/fps/combat_hud.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/ui/widgets.h"

namespace lw {

namespace {
// Skips an unassigned reference, and calls SetActive only on a change because Refresh runs every
// frame.
void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.get(); o && o->activeSelf() != shown) o->SetActive(shown);
}
}  // namespace

void CombatHud::Start() {
  Refresh();
}

void CombatHud::OnEnable() {
  auto& effects = world().GetService<CombatEffects>();
  enemyHitListener_ = effects.onEnemyHit.Add([this](bool head) { OnEnemyHit(head); });
  hurtListener_ = effects.onPlayerHurt.Add(
      [this](const glm::vec3& from, bool known, float) { OnPlayerHurt(from, known); });
}

void CombatHud::OnDisable() {
  if (auto* effects = world().FindService<CombatEffects>()) {
    effects->onEnemyHit.Remove(enemyHitListener_);
    effects->onPlayerHurt.Remove(hurtListener_);
  }
  enemyHitListener_ = hurtListener_ = 0;
}

PlayerHealth* CombatHud::Player() {
  // Looks again whenever the reference is empty, so a player that appears later is still found.
  if (!player_) player_ = world().FindFirst<PlayerHealth>();
  return player_.get();
}

void CombatHud::OnEnemyHit(bool headShot) {
  if (headShot) {
    headShotLeft_ = headShotSeconds;
    // A body hit while this marker is up is ignored by the branch below, so the two never show
    // together.
    hitMarkerLeft_ = 0.0f;  // the head-shot marker replaces the plain one
  } else if (headShotLeft_ <= 0.0f) {
    hitMarkerLeft_ = markerSeconds;
  }
  Refresh();
}

void CombatHud::OnPlayerHurt(const glm::vec3& from, bool fromKnown) {
  flashLeft_ = 1.0f;
  // With an unknown source only the vignette flashes; an arc already showing keeps its direction
  // and time.
  if (fromKnown) {
    hurtFrom_ = from;
    arcLeft_ = arcSeconds;
  }
  Refresh();
}

// The arc nearest the direction of `from` as the player's view faces now.
int CombatHud::ArcTowards(const glm::vec3& from) const {
  const int count = static_cast<int>(damageArcs.size());
  if (count == 0) return -1;
  PlayerHealth* player = const_cast<CombatHud*>(this)->Player();
  if (!player) return -1;
  const Transform* view = &player->transform();
  if (const auto* movement = player->gameObject().GetComponentInParent<PlayerMovement>())
    view = &movement->view();
  const glm::vec3 local = view->InverseTransformDirection(from - view->position());
  // Straight above or below there is no heading, so the arc ahead is used.
  if (glm::length(glm::vec2(local.x, local.z)) < 1e-4f) return 0;
  // Clockwise from ahead: +X is to the right.
  float degrees = glm::degrees(std::atan2(local.x, local.z));
  if (degrees < 0.0f) degrees += 360.0f;
  const float step = 360.0f / static_cast<float>(count);
  // With 8 arcs the step is 45 degrees: 350 / 45 rounds to 8, which the remainder wraps to arc 0.
  return static_cast<int>(std::lround(degrees / step)) % count;
}

void CombatHud::Update() {
  const float dt = world().clock().unscaledDeltaTime();
  hitMarkerLeft_ = std::max(0.0f, hitMarkerLeft_ - dt);
  headShotLeft_ = std::max(0.0f, headShotLeft_ - dt);
  arcLeft_ = std::max(0.0f, arcLeft_ - dt);
  // The hit's flash fades over half a second.
  flashLeft_ = std::max(0.0f, flashLeft_ - dt * 2.0f);
  Refresh();
}

void CombatHud::Refresh() {
  SetShown(hitMarker, hitMarkerLeft_ > 0.0f);
  SetShown(headShotMarker, headShotLeft_ > 0.0f);
  // Recomputed on each call, so the arc follows the player's turning.
  arcShown_ = arcLeft_ > 0.0f ? ArcTowards(hurtFrom_) : -1;
  for (int i = 0; i < static_cast<int>(damageArcs.size()); ++i)
    SetShown(damageArcs[static_cast<std::size_t>(i)], i == arcShown_);

  float low = 0.0f;
  if (const PlayerHealth* player = Player(); player && player->maxHitPoints > 0.0f) {
    // With lowHealth 0.35, a share of 0.07 gives 0.7 * 0.8 = 0.56; the lower clamp makes 0.175 the
    // least shown below the threshold.
    const float share = player->hitPoints / player->maxHitPoints;
    // Grows from nothing at `lowHealth` to 0.7 near death; the dead see it full.
    if (lowHealth > 0.0f && share < lowHealth)
      low = 0.7f * std::clamp(1.0f - share / lowHealth, 0.25f, 1.0f);
  }
  // The stronger of the two wins; they do not add up.
  vignetteAlpha_ = std::clamp(std::max(low, hurtFlash * flashLeft_), 0.0f, 1.0f);
  if (Image* image = vignette.get()) {
    image->color.a = vignetteAlpha_;
    if (image->gameObject().activeSelf() != (vignetteAlpha_ > 0.0f))
      image->gameObject().SetActive(vignetteAlpha_ > 0.0f);
  }
}

}  // namespace lw
