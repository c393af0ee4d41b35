#pragma once

// A film's sound: the first Ogg Vorbis stream of a file, decoded whole into 16-bit samples, for
// checks and tools that look at all of it. The sound output streams a film's track instead
// (film_sound_feed.h).
//
// Nothing here is shared, so decoding on any thread is safe; nothing here logs (the caller
// reports `why`).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/probe.h"

namespace lw {

struct VorbisTrack {
  // Longer tracks are cut here: ten minutes of 48 kHz stereo is already 115 MB.
  static constexpr double kMaxSeconds = 600.0;

  int sampleRate = 0;
  int channels = 0;                   // 1 or 2: more are mixed down to stereo
  std::vector<std::int16_t> samples;  // interleaved
  // Why decoding stopped before the stream's end (a damaged page, a file cut short, the length
  // limit); empty when all of it decoded. What came before is kept.
  std::string problem;

  std::size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0;
  }
};

// Decodes the first Vorbis stream, skipping every other stream (the film's picture). Nothing,
// with `why`, when there is no Vorbis stream or its headers are broken. Stops early, returning
// what it has, when `cancel` becomes true.
std::optional<VorbisTrack> DecodeVorbisTrack(ByteSource& source, std::string& why,
                                             const std::atomic<bool>* cancel = nullptr);

}  // namespace lw
