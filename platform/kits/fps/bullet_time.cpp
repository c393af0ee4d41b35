#include "platform/kits/fps/bullet_time.h"

#include <algorithm>

#include "platform/core/world.h"

namespace lw {

void BulletTime::Activate(float realSeconds, float slowSpeed) {
  GameClock& clock = world().clock();
  const double until = clock.unscaledTime() + std::max(0.0f, realSeconds);
  if (active_) {
    endsAt_ = std::max(endsAt_, until);
    clock.SetSpeed(slowSpeed);
    return;
  }
  if (!gameObject().activeInHierarchy()) return;
  savedSpeed_ = clock.speed();
  endsAt_ = until;
  active_ = true;
  clock.SetSpeed(slowSpeed);
  StartRoutine(RunSlowMotion());
}

Routine BulletTime::RunSlowMotion() {
  // Real time: the slowed clock must not stretch its own end.
  co_await Until([this] { return world().clock().unscaledTime() >= endsAt_; });
  Restore();
}

void BulletTime::Restore() {
  if (!active_) return;
  active_ = false;
  world().clock().SetSpeed(savedSpeed_);
}

// Switching the player off ends the routine, so the clock must not be left slowed.
void BulletTime::OnDisable() {
  Restore();
}
void BulletTime::OnDestroy() {
  Restore();
}

}  // namespace lw
