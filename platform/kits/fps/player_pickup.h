#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/media/audio.h"

namespace lw {

class Pickup;

// The player's reach for pickups: while the crosshair rests on one within `reach`, the game's
// pick-up button is shown (reported on the first frame and on each change). PickUp (the
// on-screen button, or key E) takes it, with `pickUpSound` through the player's AudioSource.
class PlayerPickup : public Component {
 public:
  float reach = 3.0f;
  Ref<SceneObject> fpsCamera;  // the PlayerMovement view when empty
  AudioClipPtr pickUpSound;

  bool buttonVisible() const { return shown_ == 1; }
  // The pickup under the crosshair now, or null.
  Pickup* PickupInSight() const;
  void PickUp();

  void Update() override;

 private:
  int shown_ = -1;  // not reported yet
  DesignerCheck check_;
};

}  // namespace lw
