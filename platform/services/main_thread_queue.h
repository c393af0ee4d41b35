#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace lw::services {

// Hands work from the ad clients' threads to the game's main thread. Actions run in the order
// they were handed over, at the next Drain (the ad services drain it in the Input phase of each
// frame), never inline.
class MainThreadQueue {
 public:
  void RunOnMainThread(std::function<void()> action);
  // Runs what was queued before this call; actions queued meanwhile wait for the next drain.
  // Returns how many ran.
  std::size_t Drain();
  std::size_t pendingCount() const;
  // Drops what is waiting (at shutdown: queued events may hold the last references to adverts).
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace lw::services
