#pragma once

// Keeps the mixed sound below full scale. Many loud sounds at once (a firefight) add up past what
// the speakers can take; cutting them off there is the harsh crackle of clipping. The mixer adds
// channels in floating point, which does not clip, and this turns the gain down the moment the
// sum would pass the ceiling, then lets it back up over a short release, so a lone shot is left
// as it is and a volley is made quieter instead of broken.
//
// Stereo-linked: both sides get the same gain, so a sound does not move across the stereo field
// while it is held down. Runs on the audio thread; one instance per output.

#include <cstddef>

namespace lw {

class OutputLimiter {
 public:
  // Peak the output never passes (0.89 is about -1 dB below full scale).
  static constexpr float kCeiling = 0.89f;

  OutputLimiter(int frequency, int channels, float releaseSeconds = 0.12f);

  // Processes `frames` interleaved frames of `channels()` floats in place.
  void Process(float* samples, std::size_t frames);

  // The gain applied to the last frame processed: 1 when nothing was held down.
  float gain() const { return envelope_ > kCeiling ? kCeiling / envelope_ : 1.0f; }
  int channels() const { return channels_; }

 private:
  int channels_;
  float release_;  // per-frame decay of the envelope towards the signal
  float envelope_ = 0.0f;
};

}  // namespace lw
