#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/media/audio.h"

namespace lw {

// A thrown grenade: flies under gravity, stops where it lands, and after `fuseSeconds` of game
// time hurts every enemy and player within `radius`, linearly less with distance from the
// blast to the target object's origin (full damage at the centre, none at the edge). The blast
// plays `explosionSound` through the grenade's AudioSource (one is added when it has none).
class Grenade : public Component {
 public:
  float fuseSeconds = 3.0f;
  float radius = 6.0f;
  float damage = 120.0f;
  float gravity = 9.81f;
  glm::vec3 velocity{0.0f};
  AudioClipPtr explosionSound;
  bool exploded = false;

  // Goes off now (the fuse calls it).
  void Explode();

  void Start() override;
  void Update() override;

 private:
  Routine Fuse();
};

}  // namespace lw
