#pragma once

// A directory of its own for each use, under the system's temporary folder, removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lw::test {

class ScratchDir {
 public:
  // `prefix` names the tests that made it: "lw-prefs-test" gives lw-prefs-test-<pid>-<n>.
  explicit ScratchDir(const std::string& prefix) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lw::test
