#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace lw::services {

// An ad client's event: listeners are added and removed from any thread; Raise calls a snapshot
// of them, outside the lock, so a listener may remove itself or others.
template <class... Args>
class AdEvent {
 public:
  using Listener = std::function<void(const Args&...)>;
  using ListenerId = std::uint64_t;

  ListenerId Add(Listener listener) {
    std::lock_guard lock(mutex_);
    const ListenerId id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  bool Remove(ListenerId id) {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->first == id) {
        listeners_.erase(it);
        return true;
      }
    }
    return false;
  }
  void RemoveAll() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
  }
  std::size_t listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }

  void Raise(const Args&... args) const {
    std::vector<std::pair<ListenerId, Listener>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = listeners_;
    }
    for (auto& entry : snapshot) {
      if (entry.second) entry.second(args...);
    }
  }

 private:
  mutable std::mutex mutex_;
  ListenerId nextId_ = 1;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
};

}  // namespace lw::services
