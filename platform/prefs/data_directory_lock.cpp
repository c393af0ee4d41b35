/*
 * Takes an exclusive, non-blocking flock on a file in the data directory and ties it to an
 * object's lifetime: Acquire hands over the open descriptor, and the destructor closes it, which
 * releases the lock.
 */
#include "platform/prefs/data_directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lw {

DataDirectoryLock::Result DataDirectoryLock::Acquire(const std::filesystem::path& dataDir,
                                                     std::unique_ptr<DataDirectoryLock>& lock,
                                                     std::string& error) {
  // Dropped first because flock conflicts between separate opens even within one process, so a
  // lock still held here would make this call report HeldByAnother.
  lock.reset();
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const std::filesystem::path file = dataDir / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // close() may overwrite errno.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      error = "another copy of the game is using " + dataDir.string();
      return Result::HeldByAnother;
    }
    error = "cannot lock " + file.string() + ": " + std::strerror(why);
    return Result::Unavailable;
  }
  lock.reset(new DataDirectoryLock(fd));
  return Result::Held;
}

DataDirectoryLock::~DataDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lw
