#include "platform/data/content_file.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <thread>

#include "platform/core/log.h"

namespace lw {

namespace {

// SDL keeps data for each thread (its last error among it) and frees it only for threads SDL
// started itself. A thread of ours that read content (a background scene load, a web worker)
// lets go of it when it ends; the main thread keeps it until the process ends, as SDL does.
const std::thread::id gMainThread = std::this_thread::get_id();

struct SdlThreadData {
  ~SdlThreadData() { SDL_TLSCleanup(); }
};

void UsingSdlOnThisThread() {
  if (std::this_thread::get_id() == gMainThread) return;
  thread_local SdlThreadData data;
  (void)data;
}

std::string SdlError(const char* otherwise) {
  const char* error = SDL_GetError();
  return error && *error ? std::string(error) : std::string(otherwise);
}

// A folder opens as a file on Linux, one that reads nothing and tells a size of 2^63; an APK's
// assets are never seen by the filesystem.
bool IsFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::optional<std::string> ReadContentFile(const std::filesystem::path& path, std::string& why,
                                           std::uint64_t maxBytes, bool* tooBig) {
  if (tooBig) *tooBig = false;
  UsingSdlOnThisThread();
  if (IsFolder(path)) {
    why = "it is a folder";
    return std::nullopt;
  }
  // SDL keeps its last error per thread: cleared, so what is read below is this file's.
  SDL_ClearError();
  SDL_RWops* file = SDL_RWFromFile(path.string().c_str(), "rb");
  if (!file) {
    why = SdlError("cannot open the file");
    return std::nullopt;
  }
  auto refuse = [&](std::string reason, bool big) -> std::optional<std::string> {
    SDL_RWclose(file);
    why = std::move(reason);
    if (tooBig) *tooBig = big;
    return std::nullopt;
  };
  const Sint64 size = SDL_RWsize(file);  // -1 when the source cannot tell
  if (size > 0 && static_cast<std::uint64_t>(size) > maxBytes) {
    return refuse("larger than " + std::to_string(maxBytes) + " bytes", true);
  }
  std::string bytes;
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  // Read to the end rather than to the size given, which a source may not know.
  std::array<char, 64 * 1024> piece{};
  while (true) {
    const std::size_t got = SDL_RWread(file, piece.data(), 1, piece.size());
    if (got == 0) break;
    if (bytes.size() + got > maxBytes) {
      return refuse("larger than " + std::to_string(maxBytes) + " bytes", true);
    }
    bytes.append(piece.data(), got);
  }
  // A read that failed part way (a folder, a disk error) sets SDL's error; the end does not.
  const char* error = SDL_GetError();
  if (error && *error) return refuse("cannot read it: " + std::string(error), false);
  SDL_RWclose(file);
  return bytes;
}

std::optional<std::string> ReadContentFile(const std::filesystem::path& path) {
  std::string why;
  auto bytes = ReadContentFile(path, why);
  if (!bytes) Log::Error("Cannot read content file " + path.string() + ": " + why);
  return bytes;
}

bool ContentFileExists(const std::filesystem::path& path) {
  if (IsFolder(path)) return false;
  UsingSdlOnThisThread();
  SDL_RWops* file = SDL_RWFromFile(path.string().c_str(), "rb");
  if (!file) return false;
  SDL_RWclose(file);
  return true;
}

ContentFileReader::ContentFileReader(const std::filesystem::path& path) {
  UsingSdlOnThisThread();
  if (IsFolder(path)) {
    why_ = "it is a folder";
    return;
  }
  SDL_ClearError();
  file_ = SDL_RWFromFile(path.string().c_str(), "rb");
  if (!file_) {
    why_ = SdlError("cannot open the file");
    return;
  }
  const Sint64 size = SDL_RWsize(file_);
  if (size < 0) {
    why_ = "cannot tell the file's size: " + SdlError("unknown");
    SDL_RWclose(file_);
    file_ = nullptr;
    return;
  }
  size_ = static_cast<std::uint64_t>(size);
}

ContentFileReader::~ContentFileReader() {
  if (file_) SDL_RWclose(file_);
}

bool ContentFileReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!file_ || offset > size_ || out.size() > size_ - offset) return false;
  if (out.empty()) return true;
  if (SDL_RWseek(file_, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t got = SDL_RWread(file_, out.data() + done, 1, out.size() - done);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace lw
