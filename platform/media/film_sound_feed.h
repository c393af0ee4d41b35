#pragma once

// A film's sound on its way to the mixer. The main thread decodes the track (VorbisStream) a
// little ahead of what the mixer has played, converts it to the mixer's format and writes it into
// a ring; the audio thread takes it from there. However long the film, the feed holds at most
// `maxBufferedFrames()` of its sound.
//
// Open, Seek, Fill and the rest run on the main thread; Pull alone runs on the audio thread, and
// Seek only while nothing pulls (the channel was halted).

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/media/probe.h"

struct _SDL_AudioStream;

namespace lw {

class VorbisStream;

// The mixer's own format, which film sound is converted to.
struct MixerFormat {
  int frequency = 0;
  std::uint16_t format = 0;  // SDL_AudioFormat
  int channels = 0;

  int frameBytes() const;
};

class FilmSoundFeed {
 public:
  // How far ahead of the mixer the track is decoded: more than the longest frame the game
  // should ever take, so a slow frame does not leave the sound without samples.
  static constexpr double kAheadSeconds = 0.4;

  explicit FilmSoundFeed(const MixerFormat& format);
  ~FilmSoundFeed();
  FilmSoundFeed(const FilmSoundFeed&) = delete;
  FilmSoundFeed& operator=(const FilmSoundFeed&) = delete;

  // Reads the track's headers from `source`. False, with `why`, when it has no Vorbis track
  // that can be decoded, or no converter to the mixer's format.
  bool Open(std::unique_ptr<ByteSource> source, std::string& why);

  // Empties the ring and reads on from `seconds` of the track. False past the track's end (the
  // feed is then drained at once) or when the file cannot be sought.
  bool Seek(double seconds);
  // Decodes until the ring holds kAheadSeconds, the track ends or it fails.
  void Fill();

  // On the audio thread: the next bytes of sound into `out`; silence for what the ring does not
  // hold yet.
  void Pull(std::span<std::uint8_t> out);

  // Frames the audio thread took since the last Seek.
  std::uint64_t pulledFrames() const;
  // The track ended (or failed) and the audio thread has taken all of it.
  bool drained() const;
  // Why the track stopped before its end; empty while it plays or when it ended well.
  const std::string& problem() const;
  // Sound decoded and not yet taken: in the ring and in the converter.
  std::size_t bufferedFrames() const;
  // What bufferedFrames() never exceeds, whatever the track.
  std::size_t maxBufferedFrames() const { return ringFrames_ + converterFrames_; }

 private:
  std::size_t RingFree() const;
  void WriteRing(const std::uint8_t* bytes, std::size_t count);
  // Moves whole frames from the converter to the ring, as many as fit; how many bytes.
  std::size_t Drain();

  MixerFormat format_;
  std::size_t frameBytes_ = 0;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<VorbisStream> stream_;  // reads `source_`: declared after it, gone before it
  _SDL_AudioStream* converter_ = nullptr;
  std::vector<float> decoded_;      // one piece from the decoder
  std::vector<std::uint8_t> move_;  // one piece from the converter to the ring
  std::size_t ringFrames_ = 0;
  std::size_t converterFrames_ = 0;  // the most the converter may hold: one piece, converted
  // SDL's resampler keeps the last few hundred samples back, and its flush can lose them (when
  // what was put fills its staging buffer exactly): so the track's end is followed by silence,
  // and what comes out is cut where the track ends.
  std::uint64_t putFrames_ = 0;  // into the converter since the last Seek, at the track's rate
  std::uint64_t gotFrames_ = 0;  // out of it, at the mixer's
  std::uint64_t endFrames_ = 0;  // where the track ends at the mixer's rate, once known
  bool trackDone_ = false;       // the track gave its last sample
  int tailPieces_ = 0;           // pieces of silence still to put after it
  bool flushed_ = false;         // the converter was told the end came
  std::string problem_;          // the converter's, not the track's

  // The ring: written here, read by the audio thread. Positions count bytes since the last
  // Seek and only grow, so full and empty differ.
  std::vector<std::uint8_t> ring_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<bool> ended_{false};  // nothing more will be written until the next Seek
};

}  // namespace lw
