#pragma once

#include "platform/core/component.h"

namespace lw {

// Slows the game clock for a stretch of real time (the sniper's focus), then puts back the speed
// the clock had before. Activating again while slowed extends the stretch; the speed restored
// is still the one from before the first activation.
class BulletTime : public Component {
 public:
  void Activate(float realSeconds, float slowSpeed = kDefaultSlowSpeed);
  // One-argument form for scene bindings and scenario checks.
  void ActivateFor(float realSeconds) { Activate(realSeconds); }

  bool isActive() const { return active_; }

  void OnDestroy() override;
  void OnDisable() override;

  static constexpr float kDefaultSlowSpeed = 0.3f;

 private:
  Routine RunSlowMotion();
  void Restore();

  bool active_ = false;
  float savedSpeed_ = 1.0f;
  double endsAt_ = 0.0;  // unscaled time
};

}  // namespace lw
