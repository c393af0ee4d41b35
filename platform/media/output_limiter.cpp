#include "platform/media/output_limiter.h"

#include <algorithm>
#include <cmath>

namespace lw {

OutputLimiter::OutputLimiter(int frequency, int channels, float releaseSeconds)
    : channels_(std::max(1, channels)) {
  const float frames = std::max(1.0f, static_cast<float>(std::max(1, frequency)) * releaseSeconds);
  // Falls to about a third of its height over the release time.
  release_ = std::exp(-1.0f / frames);
}

void OutputLimiter::Process(float* samples, std::size_t frames) {
  for (std::size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * static_cast<std::size_t>(channels_);
    float peak = 0.0f;
    for (int c = 0; c < channels_; ++c) {
      // A broken source must not poison the envelope for the rest of the run.
      if (!std::isfinite(frame[c])) frame[c] = 0.0f;
      peak = std::max(peak, std::abs(frame[c]));
    }
    // Instant attack: the envelope is never below this frame's peak, so the gain always brings
    // the frame under the ceiling; it only relaxes slowly.
    envelope_ = std::max(peak, envelope_ * release_);
    if (envelope_ <= kCeiling) continue;
    const float g = kCeiling / envelope_;
    for (int c = 0; c < channels_; ++c) frame[c] *= g;
  }
}

}  // namespace lw
