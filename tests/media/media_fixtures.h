#pragma once

// Small media files built byte by byte, so every test knows exactly what the readers are given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace lw::test {

using Bytes = std::vector<std::uint8_t>;

// Runs `action` in its first Update: game code starting a sound or a film mid-frame.
class Trigger : public Component {
 public:
  std::function<void()> action;
  void Update() override {
    if (action) std::exchange(action, nullptr)();
  }
};

// A folder under the system temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Writes `relative` (creating folders) and returns its absolute path.
  std::filesystem::path Write(const std::string& relative, const Bytes& bytes) const;
  std::filesystem::path Write(const std::string& relative, std::string_view text) const;

 private:
  std::filesystem::path root_;
};

Bytes ToBytes(std::string_view text);

struct WavChunk {
  std::string id;
  Bytes body;
};
// PCM WAV: fmt, any extra chunks, then `frames` frames of silence.
Bytes MakeWav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t frames,
              const std::vector<WavChunk>& extra = {});

// One Ogg page holding whole packets, with its CRC worked out bit by bit.
Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::int64_t granule,
              std::uint8_t flags, const std::vector<Bytes>& packets);
// Works the CRC out again after a test changed the page.
void FixOggCrc(Bytes& page);
inline constexpr std::uint8_t kFirstPage = 0x02;
inline constexpr std::uint8_t kLastPage = 0x04;

Bytes VorbisIdHeader(std::uint32_t rate, std::uint8_t channels);
struct TheoraHeader {
  std::uint8_t revision = 1;
  std::uint32_t width = 320;
  std::uint32_t height = 240;
  std::uint32_t rateNumerator = 30;
  std::uint32_t rateDenominator = 1;
  int keyframeShift = 6;
};
Bytes TheoraIdHeader(const TheoraHeader& header);

// A Vorbis file of `samples` samples at `rate`, in a few pages.
Bytes MakeVorbis(std::uint32_t rate, std::int64_t samples);

// A Theora film whose last page has `lastGranule`.
Bytes MakeTheora(const TheoraHeader& header, std::int64_t lastGranule);

Bytes Concat(const std::vector<Bytes>& parts);

// A PNG from RGBA pixels, rows top first.
Bytes MakePng(int width, int height, const Bytes& rgba);
Bytes MakeJpeg(int width, int height, const Bytes& rgba);
Bytes MakeBmp(int width, int height, const Bytes& rgba);

}  // namespace lw::test
