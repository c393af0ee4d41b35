#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Image;
class PlayerHealth;

// The fight at the crosshair and round the screen's edge, fed by CombatEffects: a hit marker for
// each of the player's shots that hurts an enemy and a distinct one for a head shot, an arc
// pointing to whatever hurt the player (it follows as the player turns), and a red vignette that
// flashes with each hit and stays while health is low. Runs on real time, so slowed time does not
// keep the markers up. Usually placed by `templates/combat_feedback.json`.
class CombatHud : public Component {
 public:
  Ref<SceneObject> hitMarker;
  Ref<SceneObject> headShotMarker;
  // Evenly spaced round the screen, clockwise from straight ahead (8: ahead, ahead-right, right,
  // ...); the one nearest the direction of the hurt shows.
  std::vector<Ref<SceneObject>> damageArcs;
  Ref<Image> vignette;
  float markerSeconds = 0.2f;
  float headShotSeconds = 0.45f;
  float arcSeconds = 1.2f;
  float lowHealth = 0.35f;  // share of the maximum below which the vignette stays
  float hurtFlash = 0.45f;  // vignette strength right after a hit

  bool hitMarkerShown() const { return hitMarkerLeft_ > 0.0f; }
  bool headShotMarkerShown() const { return headShotLeft_ > 0.0f; }
  int arcShown() const { return arcShown_; }  // index into damageArcs, -1 for none
  float vignetteAlpha() const { return vignetteAlpha_; }

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnEnemyHit(bool headShot);
  void OnPlayerHurt(const glm::vec3& from, bool fromKnown);
  int ArcTowards(const glm::vec3& from) const;
  PlayerHealth* Player();
  void Refresh();

  float hitMarkerLeft_ = 0.0f;
  float headShotLeft_ = 0.0f;
  float arcLeft_ = 0.0f;
  float flashLeft_ = 0.0f;
  glm::vec3 hurtFrom_{0.0f};
  int arcShown_ = -1;
  float vignetteAlpha_ = 0.0f;
  Ref<PlayerHealth> player_;
  std::uint64_t enemyHitListener_ = 0;
  std::uint64_t hurtListener_ = 0;
};

}  // namespace lw
