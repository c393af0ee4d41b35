/*
 * Pulls the track through a VorbisStream in pieces of up to 4096 frames, appending each as 16-bit
 * samples until the stream gives nothing, the length limit is reached or `cancel` is seen set
 * between pieces. Only a failed open returns nothing.
 */
#include "platform/media/vorbis_track.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/media/vorbis_stream.h"

namespace lw {

namespace {

// Both signs scale by 32767, so -32768 never comes out; 0.5 gives 16383.5, which lround takes away
// from zero to 16384.
std::int16_t ToSample(float v) {
  if (!(v > -1.0f)) return -32767;  // NaN too
  if (v >= 1.0f) return 32767;
  return static_cast<std::int16_t>(std::lround(v * 32767.0f));
}

}  // namespace

std::optional<VorbisTrack> DecodeVorbisTrack(ByteSource& source, std::string& why,
                                             const std::atomic<bool>* cancel) {
  auto stream = VorbisStream::Open(source, why);
  if (!stream) return std::nullopt;
  VorbisTrack track;
  track.sampleRate = stream->sampleRate();
  track.channels = stream->channels();
  const auto maxFrames = static_cast<std::size_t>(VorbisTrack::kMaxSeconds * track.sampleRate);
  std::vector<float> piece(4096 * static_cast<std::size_t>(track.channels));
  while (true) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      track.problem = "stopped";
      break;
    }
    // Cannot wrap below zero, since the span handed to Read holds at most `room` frames: at 48 kHz
    // the total stops at 28,800,000.
    const std::size_t room = maxFrames - track.frames();
    if (room == 0) {
      track.problem = "it is longer than " +
                      std::to_string(static_cast<int>(VorbisTrack::kMaxSeconds)) +
                      " s; the rest is cut";
      break;
    }
    const std::size_t frames = stream->Read(std::span(piece).first(
        std::min(piece.size(), room * static_cast<std::size_t>(track.channels))));
    if (frames == 0) {
      track.problem = stream->problem();
      break;
    }
    const std::size_t count = frames * static_cast<std::size_t>(track.channels);
    std::transform(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count),
                   std::back_inserter(track.samples), ToSample);
  }
  return track;
}

}  // namespace lw
