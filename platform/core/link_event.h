#pragma once

// A call from an engine kit to whatever game code listens: several listeners, each added by the
// component that owns it (usually on Awake) and removed by its id when that component goes.
//
//   listenerId_ = link.onHeadShotKill.Add([self] { if (self) ++self->headShots; });
//   ...
//   link.onHeadShotKill.Remove(listenerId_);
//
// Listeners run in the order they were added. One added during a call is first called by the
// next one; one removed during a call is not called if it has not been yet.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace lw {

template <class Signature>
class LinkEvent;

template <class R, class... Args>
class LinkEvent<R(Args...)> {
 public:
  using Listener = std::function<R(Args...)>;
  using ListenerId = std::uint64_t;
  // Never returned by Add: a listener id member can start as this and be removed safely.
  static constexpr ListenerId kNoListener = 0;

  LinkEvent() = default;
  LinkEvent(const LinkEvent&) = delete;
  LinkEvent& operator=(const LinkEvent&) = delete;
  ~LinkEvent() {
    for (const auto& entry : listeners_) entry->removed = true;
  }

  ListenerId Add(Listener listener) {
    if (!listener) return kNoListener;
    const ListenerId id = nextId_++;
    listeners_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), false}));
    return id;
  }
  // False when no listener has that id (already removed, or kNoListener).
  bool Remove(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        listeners_.erase(it);
        return true;
      }
    }
    return false;
  }
  std::size_t listenerCount() const { return listeners_.size(); }
  bool empty() const { return listeners_.empty(); }

  // Calls every listener; what they return is ignored.
  void Invoke(Args... args) {
    ForEach([](auto&&...) { return true; }, args...);
  }

  // Calls listeners in order until `visit` returns false. For a listener returning a value,
  // `visit` gets the value; for a void one it gets nothing.
  template <class Visit>
  void ForEach(Visit&& visit, Args... args) {
    // A snapshot: a listener may add or remove listeners, even its own.
    std::vector<std::shared_ptr<Entry>> snapshot = listeners_;
    for (const auto& entry : snapshot) {
      if (entry->removed) continue;
      if constexpr (std::is_void_v<R>) {
        entry->fn(args...);
        if (!visit()) return;
      } else {
        if (!visit(entry->fn(args...))) return;
      }
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
    bool removed;
  };

  std::vector<std::shared_ptr<Entry>> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace lw
