#pragma once

// Every read of a content file goes through here, and through SDL's file abstraction (SDL_RWops):
// on the desktop that is a file in the content folder, inside an Android APK it is one of its
// assets, which the standard library cannot open. Safe on any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct SDL_RWops;

namespace lw {

// Larger files are refused rather than read: no content file comes near it.
inline constexpr std::uint64_t kMaxContentFileBytes = 256ull << 20;

// The whole file. Nothing, with `why` (SDL's own words), when it cannot be opened or read, or is
// larger than `maxBytes`; then `tooBig` tells the last apart. Logs nothing: the caller says what
// the file was for and what happens without it.
std::optional<std::string> ReadContentFile(const std::filesystem::path& path, std::string& why,
                                           std::uint64_t maxBytes = kMaxContentFileBytes,
                                           bool* tooBig = nullptr);
// The same, logging an error ("Cannot read content file <path>: <why>") when it fails.
std::optional<std::string> ReadContentFile(const std::filesystem::path& path);

// Whether `path` is a file that can be read: a regular file on the desktop, an asset in an APK.
bool ContentFileExists(const std::filesystem::path& path);

// A content file read piece by piece at any place: films and sounds, which are not read whole.
class ContentFileReader {
 public:
  // Opens `path`; isOpen() is false (with `why`) when it cannot be.
  explicit ContentFileReader(const std::filesystem::path& path);
  ~ContentFileReader();
  ContentFileReader(const ContentFileReader&) = delete;
  ContentFileReader& operator=(const ContentFileReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  const std::string& why() const { return why_; }
  std::uint64_t size() const { return size_; }
  // Fills `out` from `offset`; false when that runs past the end or the read fails.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  SDL_RWops* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::string why_;
};

}  // namespace lw
