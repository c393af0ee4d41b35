/*
 * Checks clock settings and advances scaled and unscaled time together in BeginFrame, so a new
 * speed first shows in the next frame's delta.
 */
#include "platform/core/clock.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace lw {

void GameClock::SetSpeed(float speed) {
  if (!std::isfinite(speed) || speed < 0.0f) {
    Log::Error("Game clock speed must be zero or more, got " + std::to_string(speed));
    return;
  }
  speed_ = speed;
}

void GameClock::SetFixedFrameTime(float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    Log::Error("Fixed frame time must be positive, got " + std::to_string(seconds));
    return;
  }
  fixedFrameTime_ = seconds;
}

void GameClock::BeginFrame(float unscaledDelta) {
  if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f) unscaledDelta = 0.0f;
  // The cap comes before the speed: with the initial 1/3 s limit, a 2 s stall at speed 0.5 adds
  // 1/3 s unscaled and 1/6 s scaled.
  if (unscaledDelta > maximumFrameTime_) unscaledDelta = maximumFrameTime_;
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDelta;
  deltaTime_ = unscaledDelta * speed_;
  unscaledTime_ += unscaledDelta;
  time_ += static_cast<double>(deltaTime_);
}

}  // namespace lw
