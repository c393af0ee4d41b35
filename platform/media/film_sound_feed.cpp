/*
 * Turns a film's Vorbis track into bytes in the mixer's format through three stages: a piece of
 * decoded floats, SDL's converting stream and a byte ring. Open builds the stages, Seek resets the
 * counters and sets up the silent tail, and Fill moves converted sound into the ring before it
 * decodes more. Pull empties the ring from the other side. The two threads meet at the ring's
 * bytes, written_, taken_ and ended_, where release stores paired with acquire loads keep the
 * copies in order.
 */
#include "platform/media/film_sound_feed.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/vorbis_stream.h"

namespace lw {

namespace {
constexpr std::size_t kPieceFrames = 1024;  // decoded at a time, at the track's rate
constexpr int kTailPieces = 2;              // of silence after the track: more than SDL keeps back
}  // namespace

// 32-bit float stereo gives 32 / 8 * 2 = 8 bytes. The floor of 1 keeps an unset format from
// causing a division by zero where byte counts are cut to whole frames.
int MixerFormat::frameBytes() const {
  return std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8 * channels);
}

FilmSoundFeed::FilmSoundFeed(const MixerFormat& format)
    : format_(format), frameBytes_(static_cast<std::size_t>(format.frameBytes())) {}

FilmSoundFeed::~FilmSoundFeed() {
  if (converter_) SDL_FreeAudioStream(converter_);
}

bool FilmSoundFeed::Open(std::unique_ptr<ByteSource> source, std::string& why) {
  source_ = std::move(source);
  stream_ = VorbisStream::Open(*source_, why);
  if (!stream_) return false;
  converter_ = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(stream_->channels()),
                                  stream_->sampleRate(), format_.format,
                                  static_cast<Uint8>(format_.channels), format_.frequency);
  // Dropping the stream makes Seek fail and Fill do nothing after a failed Open.
  if (!converter_) {
    why = std::string("no converter to the mixer's format: ") + SDL_GetError();
    stream_.reset();
    return false;
  }
  decoded_.resize(kPieceFrames * static_cast<std::size_t>(stream_->channels()));
  // At 48000 Hz this is 0.4 * 48000 = 19200 frames. The ring is a whole number of frames long, so
  // no frame is split where it wraps.
  ringFrames_ = static_cast<std::size_t>(std::ceil(kAheadSeconds * format_.frequency));
  ring_.assign(ringFrames_ * frameBytes_, 0);
  // One piece after resampling, and a little for the resampler's rounding.
  converterFrames_ =
      static_cast<std::size_t>(std::ceil(static_cast<double>(kPieceFrames) * format_.frequency /
                                         stream_->sampleRate())) +
      64;
  // From 44100 to 48000 Hz, 1024 frames become 1114.6, rounded up to 1115, plus 64 makes 1179
  // frames.
  move_.resize(converterFrames_ * frameBytes_);
  return true;
}

bool FilmSoundFeed::Seek(double seconds) {
  // Relaxed stores are enough because nothing may pull during a seek. Both positions go back to 0
  // together, which makes the ring empty.
  written_.store(0, std::memory_order_relaxed);
  taken_.store(0, std::memory_order_relaxed);
  putFrames_ = 0;
  gotFrames_ = 0;
  endFrames_ = 0;
  trackDone_ = false;
  tailPieces_ = kTailPieces;
  flushed_ = false;
  problem_.clear();
  if (converter_) SDL_AudioStreamClear(converter_);
  const bool sought = stream_ && stream_->Seek(seconds);
  // Stored last, after the counters are reset. A failed seek leaves ended_ set over an empty ring,
  // so drained() is true straight away and Fill returns at once.
  ended_.store(!sought, std::memory_order_release);
  return sought;
}

void FilmSoundFeed::Fill() {
  if (!stream_ || !converter_ || ended_.load(std::memory_order_relaxed)) return;
  while (true) {
    // Draining comes first so that the tests below see what is really left in the converter and
    // how much room the ring has.
    Drain();
    if (trackDone_ && gotFrames_ >= endFrames_) {
      SDL_AudioStreamClear(converter_);  // the silence after the end
      ended_.store(true, std::memory_order_release);
      return;
    }
    // New input goes in only once the converter has nothing ready to give. That limits it to about
    // one converted piece, which maxBufferedFrames() counts on.
    if (RingFree() < frameBytes_ || SDL_AudioStreamAvailable(converter_) > 0) return;  // full
    if (flushed_) {  // the converter gave all it had, short of the end
      ended_.store(true, std::memory_order_release);
      return;
    }
    std::size_t frames = 0;
    if (!trackDone_) {
      frames = stream_->Read(decoded_);
      // Silence put in below is not counted here, so endFrames_ marks the end of the real track.
      putFrames_ += frames;
      if (frames == 0) {
        trackDone_ = true;
        // For example, 1000 frames at 44100 Hz end at 1088.4 frames at 48000 Hz, rounded up to
        // 1089.
        endFrames_ = static_cast<std::uint64_t>(
            std::ceil(static_cast<double>(putFrames_) * format_.frequency / stream_->sampleRate()));
      }
    }
    if (frames == 0) {
      // With the silent pieces used up, flushing is the last way to get samples out. The next turn
      // drains them and then ends the feed, even if endFrames_ was not reached.
      if (tailPieces_ == 0) {
        flushed_ = true;
        SDL_AudioStreamFlush(converter_);
        continue;
      }
      --tailPieces_;
      frames = kPieceFrames;
      std::fill(decoded_.begin(), decoded_.end(), 0.0f);
    }
    const auto bytes = frames * static_cast<std::size_t>(stream_->channels()) * sizeof(float);
    if (SDL_AudioStreamPut(converter_, decoded_.data(), static_cast<int>(bytes)) != 0) {
      problem_ = std::string("converting to the mixer's format failed: ") + SDL_GetError();
      SDL_AudioStreamClear(converter_);
      ended_.store(true, std::memory_order_release);
      return;
    }
  }
}

std::size_t FilmSoundFeed::Drain() {
  std::size_t moved = 0;
  while (true) {
    const auto available = static_cast<std::size_t>(SDL_AudioStreamAvailable(converter_));
    std::size_t count = std::min({available, RingFree(), move_.size()});
    if (trackDone_) {
      // Cuts the silent tail off at the track's end. The inner min keeps the unsigned subtraction
      // from wrapping if gotFrames_ has passed endFrames_.
      count = std::min<std::uint64_t>(
          count, (endFrames_ - std::min(endFrames_, gotFrames_)) * frameBytes_);
    }
    // A partial frame in the ring would shift the channels of everything after it.
    count -= count % frameBytes_;
    if (count == 0) return moved;
    const int got = SDL_AudioStreamGet(converter_, move_.data(), static_cast<int>(count));
    if (got <= 0) return moved;
    WriteRing(move_.data(), static_cast<std::size_t>(got));
    gotFrames_ += static_cast<std::size_t>(got) / frameBytes_;
    moved += static_cast<std::size_t>(got);
  }
}

std::size_t FilmSoundFeed::RingFree() const {
  // The acquire pairs with the release in Pull: space counts as free only after the audio thread
  // has finished copying from it. written_ is changed on this side alone, so relaxed is enough for
  // it.
  const std::uint64_t used =
      written_.load(std::memory_order_relaxed) - taken_.load(std::memory_order_acquire);
  return ring_.size() - static_cast<std::size_t>(used);
}

void FilmSoundFeed::WriteRing(const std::uint8_t* bytes, std::size_t count) {
  const std::uint64_t at = written_.load(std::memory_order_relaxed);
  const auto start = static_cast<std::size_t>(at % ring_.size());
  // Copies in two parts when the run crosses the ring's end. In an 800-byte ring, position 1560
  // starts at byte 760, so 80 bytes go as 40 there and 40 at the front. The caller must have
  // checked RingFree() first.
  const std::size_t first = std::min(count, ring_.size() - start);
  std::memcpy(ring_.data() + start, bytes, first);
  std::memcpy(ring_.data(), bytes + first, count - first);
  // Published after the bytes, so the audio thread never reads a place before it is written.
  written_.store(at + count, std::memory_order_release);
}

void FilmSoundFeed::Pull(std::span<std::uint8_t> out) {
  std::size_t given = 0;
  // The ring has no size before Open succeeds, and the modulo below would divide by zero.
  if (!ring_.empty()) {
    const std::uint64_t at = taken_.load(std::memory_order_relaxed);
    const std::uint64_t held = written_.load(std::memory_order_acquire) - at;
    given = static_cast<std::size_t>(std::min<std::uint64_t>(held, out.size()));
    given -= given % frameBytes_;
    const auto start = static_cast<std::size_t>(at % ring_.size());
    const std::size_t first = std::min(given, ring_.size() - start);
    std::memcpy(out.data(), ring_.data() + start, first);
    std::memcpy(out.data() + first, ring_.data(), given - first);
    taken_.store(at + given, std::memory_order_release);
  }
  // Unsigned 8-bit samples rest at their midpoint, 0x80, not at 0.
  const int silence = format_.format == AUDIO_U8 ? 0x80 : 0;
  std::memset(out.data() + given, silence, out.size() - given);
}

std::uint64_t FilmSoundFeed::pulledFrames() const {
  // Silence handed out for missing sound does not move taken_, so this count stands still while
  // the ring is empty.
  return taken_.load(std::memory_order_acquire) / frameBytes_;
}

bool FilmSoundFeed::drained() const {
  // ended_ is read first: seeing it set also makes the last written_ visible, so the comparison is
  // against the final position.
  return ended_.load(std::memory_order_acquire) &&
         taken_.load(std::memory_order_acquire) == written_.load(std::memory_order_relaxed);
}

const std::string& FilmSoundFeed::problem() const {
  // A converter failure comes before whatever the decoder reports.
  if (!problem_.empty() || !stream_) return problem_;
  return stream_->problem();
}

std::size_t FilmSoundFeed::bufferedFrames() const {
  const std::uint64_t inRing =
      written_.load(std::memory_order_relaxed) - taken_.load(std::memory_order_acquire);
  const int converting = converter_ ? SDL_AudioStreamAvailable(converter_) : 0;
  return static_cast<std::size_t>(inRing) / frameBytes_ +
         static_cast<std::size_t>(std::max(converting, 0)) / frameBytes_;
}

}  // namespace lw
