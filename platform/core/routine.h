#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/clock.h"

namespace lw {

// A timed routine: a C++20 coroutine run by the frame loop on behalf of the component that started
// it. Write routines as member functions returning Routine:
//
//   Routine Typewriter(Ref<Text> label, std::string message, float delay) {
//     for (char c : message) { label->text += c; co_await Wait(delay); }
//   }
//   ... StartRoutine(Typewriter(label, text, 0.05f));
//
// A routine can await game time (Wait), real time (WaitUnscaled), the next frame (NextFrame), a
// condition (Until), or another routine (co_await OtherRoutine()). Every wait, even of zero,
// resumes no earlier than the next frame.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, GameTime, Unscaled, Frame, Predicate, Child };

  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitUntil = 0.0;
    std::uint64_t waitFrame = 0;
    std::function<bool()> predicate;
    const GameClock* clock = nullptr;
    Handle child;
    Handle parent;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        Handle waiting = h.promise().parent;
        if (waiting) {
          waiting.promise().child = {};
          waiting.promise().waitKind = WaitKind::None;
          return waiting;
        }
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // The innermost routine this one is waiting on (itself when it awaits no other routine).
  Handle Leaf() const {
    Handle h = handle_;
    while (h && h.promise().child) h = h.promise().child;
    return h;
  }

  // True when the innermost wait is over at the clock's current frame.
  static bool IsReady(const promise_type& p);

  // Awaiting another routine runs it at once, up to its first wait.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    handle_.promise().parent = parent;
    handle_.promise().clock = parent.promise().clock;
    parent.promise().child = handle_;
    parent.promise().waitKind = WaitKind::Child;
    return handle_;
  }
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Awaitable for the time-based and frame waits.
struct WaitAwaiter {
  Routine::WaitKind kind;
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    Routine::promise_type& p = h.promise();
    p.waitKind = kind;
    p.waitFrame = p.clock ? p.clock->frameCount() : 0;
    double now = 0.0;
    if (p.clock)
      now = kind == Routine::WaitKind::Unscaled ? p.clock->unscaledTime() : p.clock->time();
    p.waitUntil = now + seconds;
  }
  void await_resume() const noexcept {}
};

struct PredicateAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept {
    Routine::promise_type& p = h.promise();
    p.waitKind = Routine::WaitKind::Predicate;
    p.waitFrame = p.clock ? p.clock->frameCount() : 0;
    p.predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (stands still while the clock speed is 0).
inline WaitAwaiter Wait(double seconds) {
  return {Routine::WaitKind::GameTime, seconds};
}
// Waits `seconds` of real frame time, whatever the clock speed.
inline WaitAwaiter WaitUnscaled(double seconds) {
  return {Routine::WaitKind::Unscaled, seconds};
}
inline WaitAwaiter NextFrame() {
  return {Routine::WaitKind::Frame, 0.0};
}
// Resumes on the first frame, after this one, on which `predicate` is true.
inline PredicateAwaiter Until(std::function<bool()> predicate) {
  return {std::move(predicate)};
}
inline PredicateAwaiter While(std::function<bool()> predicate) {
  return {[p = std::move(predicate)] { return !p(); }};
}

// Watches a started routine; the component that started it owns it.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace lw
