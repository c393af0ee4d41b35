#pragma once

// Cheap, bounds-checked readers for what the game needs to know about media files before any
// decoding exists: how long a sound or a film runs. They read headers and the last Ogg page only,
// never the whole file, and treat every byte as hostile: a short or garbled file is a "why", never
// a crash.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/content_file.h"

namespace lw {

// Random-access bytes: a file, or memory in tests and for downloads.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when that runs past the end or the read fails.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A content file, through SDL's files (content_file.h).
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::filesystem::path& file) : file_(file) {}
  bool isOpen() const { return file_.isOpen(); }
  std::uint64_t size() const override { return file_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return file_.ReadAt(offset, out);
  }

 private:
  ContentFileReader file_;
};

struct SoundInfo {
  double length = 0.0;  // seconds
  int sampleRate = 0;
  int channels = 0;
  std::string format;  // "wav", "vorbis", "opus"
};

struct FilmInfo {
  double length = 0.0;       // seconds of picture
  double soundLength = 0.0;  // of the first Vorbis track, 0 without one
  double frameRate = 0.0;
  std::uint64_t frameCount = 0;
  int width = 0;  // the visible picture, in pixels
  int height = 0;
};

// WAV from its fmt/fact/data chunks.
std::optional<SoundInfo> ProbeWav(ByteSource& source, std::string& why);
// Ogg Vorbis or Ogg Opus: the last page's granule position over the sample rate.
std::optional<SoundInfo> ProbeOggAudio(ByteSource& source, std::string& why);
// Either of the above, told apart by the first bytes.
std::optional<SoundInfo> ProbeSound(ByteSource& source, std::string& why);
// Ogg Theora: the last video page's granule position as a frame count over the frame rate; the
// first Vorbis stream beside it (the film's sound) by its last page's granule over its rate.
std::optional<FilmInfo> ProbeTheora(ByteSource& source, std::string& why);

// `<file>.json` next to an asset, e.g. "gunshot.ogg.json".
std::filesystem::path SidecarPath(const std::filesystem::path& file);
// The sidecar's JSON object; nothing (with `why`) when it is missing, too big or not an object.
std::optional<nlohmann::json> ReadSidecar(const std::filesystem::path& file, std::string& why);
// The sidecar's {"length": seconds}, a finite number of at least 0.
std::optional<double> ReadSidecarLength(const std::filesystem::path& file, std::string& why);

}  // namespace lw
