#pragma once

// Notices when a designer saves a scene or template while the game runs: the JSON files under
// the content folder's scenes/, templates/ and resources/ are compared by size and modification
// time, at most once per interval. Only files are looked at, never read.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lw {

class ContentWatcher {
 public:
  using Clock = std::chrono::steady_clock;

  ContentWatcher(std::filesystem::path contentRoot, Clock::duration interval);

  // The files changed, added or removed since the last look, relative to the content folder
  // and sorted; empty when nothing did or the interval has not passed.
  std::vector<std::string> Poll(Clock::time_point now);

 private:
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const Stamp&) const = default;
  };
  using Snapshot = std::map<std::string, Stamp>;

  Snapshot Look() const;

  std::filesystem::path root_;
  Clock::duration interval_;
  Clock::time_point nextLook_{};
  Snapshot last_;
};

}  // namespace lw
