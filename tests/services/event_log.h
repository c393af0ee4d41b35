#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace lw::services::testing {

// What the callbacks saw, and on which thread: they run on the ad worker.
class EventLog {
 public:
  void Add(std::string name) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(name), std::this_thread::get_id()});
  }
  std::string Joined() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& e : entries_) out += (out.empty() ? "" : ",") + e.name;
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  // True when every callback so far ran on `thread` (and there was at least one).
  bool AllOn(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.thread != thread) return false;
    }
    return !entries_.empty();
  }
  bool NoneOn(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
      if (e.thread == thread) return false;
    }
    return !entries_.empty();
  }

 private:
  struct Entry {
    std::string name;
    std::thread::id thread;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// A temporary path of this test process alone, so parallel runs do not share files.
inline std::filesystem::path UniqueTempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("lw_services_" + std::to_string(::getpid()) + "_" + name);
}

// Files a test writes under UniqueTempPath, removed when the test is done with them.
class TempFiles {
 public:
  TempFiles() = default;
  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;
  ~TempFiles() {
    std::error_code ec;
    for (const auto& path : paths_) std::filesystem::remove(path, ec);
  }
  // Writes `text` to a file of this process named `name`; returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = UniqueTempPath(name);
    std::ofstream(path) << text;
    paths_.push_back(path);
    return path;
  }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace lw::services::testing
