#pragma once

// A film's sound read a little at a time: the first Ogg Vorbis stream of a file, beside any other
// stream in it (the film's picture), through libvorbisfile. However long the track, it holds no
// more than the page being read and one decoded Vorbis block.
//
// Nothing here is shared and nothing here logs: the caller reports `why` and `problem()`.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/media/probe.h"

namespace lw {

class VorbisStream {
 public:
  // Reads the headers from `source`, which must outlive the stream. Nothing, with `why`, when
  // there is no Vorbis stream or its headers are broken.
  static std::unique_ptr<VorbisStream> Open(ByteSource& source, std::string& why);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  int sampleRate() const { return sampleRate_; }
  // 1 or 2: more are mixed down to stereo.
  int channels() const { return channels_; }
  // Seconds of the whole track, from its last page's position.
  double length() const { return length_; }
  // Seconds of the track read so far (or sought to).
  double position() const;

  // Up to out.size() / channels() interleaved frames of -1..1 samples; how many it gave. 0 at
  // the end of the track, or after a fault: then `problem()` says which.
  std::size_t Read(std::span<float> out);
  // Reads on from `seconds`, sample for sample. False past the end or when the file cannot be
  // sought; either way the next Read gives nothing.
  bool Seek(double seconds);

  // Reading reached the track's end or a fault.
  bool ended() const { return ended_; }
  // Why reading stopped before the track's end (a damaged page, a file cut short); empty when
  // it ended where it should or has not ended.
  const std::string& problem() const { return problem_; }

 private:
  struct Reader;
  VorbisStream();
  void Fail(std::string why);
  bool EndsWithItsLastPage();

  std::unique_ptr<Reader> reader_;
  int sampleRate_ = 0;
  int channels_ = 0;
  int inChannels_ = 0;
  double length_ = 0.0;
  std::vector<float> toLeft_;  // down-mix weights, for more than two channels
  std::vector<float> toRight_;
  bool ended_ = false;
  std::string problem_;
};

}  // namespace lw
