#pragma once

#include <cstdint>

namespace lw {

// The game clock. Scaled time drives Update deltas, routine waits and delayed calls; unscaled time
// drives what must keep moving while the game is paused (menus, pause-screen animations).
// The clocks are read once at the start of a frame, so everything in a frame sees one instant.
class GameClock {
 public:
  // The value the game uses as "paused": slow enough to stop play, fast enough to keep UI alive.
  static constexpr float kPausedSpeed = 0.0001f;
  static constexpr float kDefaultFrameTime = 1.0f / 60.0f;

  float speed() const { return speed_; }
  // Negative or non-finite speeds are refused and logged; 0 stops game time.
  void SetSpeed(float speed);

  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  std::uint64_t frameCount() const { return frameCount_; }

  // Headless runs use this fixed step for every frame, so runs are deterministic.
  float fixedFrameTime() const { return fixedFrameTime_; }
  void SetFixedFrameTime(float seconds);
  // Real frame times are capped so a stall does not make the world jump.
  float maximumFrameTime() const { return maximumFrameTime_; }
  void SetMaximumFrameTime(float seconds) { maximumFrameTime_ = seconds; }

  // Called by the frame loop at the start of each frame with the real time since the last one.
  void BeginFrame(float unscaledDelta);

 private:
  float speed_ = 1.0f;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  std::uint64_t frameCount_ = 0;
  float fixedFrameTime_ = kDefaultFrameTime;
  float maximumFrameTime_ = 1.0f / 3.0f;
};

}  // namespace lw
