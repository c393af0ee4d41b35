/*
 * Detects edits by diffing two snapshots of file stamps: the constructor takes the first, and each
 * poll that is due takes another, compares both ways and keeps the newer for next time.
 */
#include "app/content_watcher.h"

#include <algorithm>
#include <system_error>

namespace lw {

ContentWatcher::ContentWatcher(std::filesystem::path contentRoot, Clock::duration interval)
    : root_(std::move(contentRoot)), interval_(interval) {
  // Without this baseline the first poll would report every existing file as added.
  last_ = Look();
}

std::vector<std::string> ContentWatcher::Poll(Clock::time_point now) {
  // An early call leaves the snapshot alone, so a change made meanwhile is still found by the next
  // due look.
  if (now < nextLook_) return {};
  nextLook_ = now + interval_;
  Snapshot current = Look();
  std::vector<std::string> changed;
  for (const auto& [file, stamp] : current) {
    auto it = last_.find(file);
    if (it == last_.end() || !(it->second == stamp)) changed.push_back(file);
  }
  // Removed files exist only in the old snapshot, so this loop cannot repeat a name from the
  // first.
  for (const auto& [file, stamp] : last_) {
    if (!current.contains(file)) changed.push_back(file);
  }
  last_ = std::move(current);
  std::sort(changed.begin(), changed.end());
  return changed;
}

ContentWatcher::Snapshot ContentWatcher::Look() const {
  Snapshot snapshot;
  for (const char* folder : {"scenes", "templates", "resources"}) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(root_ / folder, ec), end;
    // A file vanishing mid-walk, or a folder that is not there, just ends the walk.
    for (; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      std::error_code statError;
      if (!it->is_regular_file(statError)) continue;
      Stamp stamp;
      stamp.size = it->file_size(statError);
      stamp.written = it->last_write_time(statError);
      if (statError) continue;
      // Keys look like "scenes/a.json", with forward slashes.
      snapshot[std::filesystem::relative(it->path(), root_, statError).generic_string()] = stamp;
    }
  }
  return snapshot;
}

}  // namespace lw
