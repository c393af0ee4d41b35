#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace lw {

// Keeps a second copy of the game from writing the same saves: the first copy to start holds an
// exclusive lock (flock) on `longwatch.lock` in the data directory until it exits; the kernel
// lets go of it however the process ends, so a killed copy never leaves a stale lock behind.
class DataDirectoryLock {
 public:
  enum class Result {
    Held,           // this copy owns the directory
    HeldByAnother,  // another running copy owns it: run without saving
    Unavailable,    // no lock could be taken (say, a read-only directory); nothing else known
  };

  // Takes the lock; `lock` owns it while it lives. `error` says why when the result is not Held.
  static Result Acquire(const std::filesystem::path& dataDir,
                        std::unique_ptr<DataDirectoryLock>& lock, std::string& error);

  ~DataDirectoryLock();
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

  static constexpr const char* kFileName = "longwatch.lock";

 private:
  explicit DataDirectoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace lw
