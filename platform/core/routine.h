#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/ref.h"

namespace lw {

class World;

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
//
// A routine of another component is awaited through WhileAlive, so that it is dropped, never
// resumed, once that component is gone:
//
//   if (!co_await WhileAlive(weapons, weapons->SelectWeapon(2, false, false))) co_return;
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
    // While awaiting a child through WhileAlive: true as long as the child may go on.
    std::function<bool()> childGuard;
    bool childDropped = false;  // the guard failed and the child was dropped unfinished

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        Handle waiting = h.promise().parent;
        if (waiting) {
          waiting.promise().child = {};
          waiting.promise().childGuard = nullptr;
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
  friend class World;

  Handle handle() const { return handle_; }
  // The routine to resume next: the innermost one this one waits on (itself when it awaits no
  // other). On the way down, a child whose guard has failed is dropped and its parent is the one
  // to resume.
  Handle NextToResume() const;
  // True when the wait of `p` is over at the clock's current frame.
  static bool IsReady(const promise_type& p);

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

// Awaits `routine` while `target` lives: the routine runs as a child (at once, up to its first
// wait) and the awaiting one resumes when it ends, or on the first frame `target` reads empty,
// when the child is dropped without running another step. Yields true when the child ran to its
// end, false when it was cut short (or never started because `target` was already gone).
class GuardedRoutine {
 public:
  GuardedRoutine(std::function<bool()> alive, Routine&& routine)
      : alive_(std::move(alive)), routine_(std::move(routine)) {}
  GuardedRoutine(GuardedRoutine&&) = delete;

  bool await_ready() {
    if (!alive_()) {
      dropped_ = true;
      return true;
    }
    return routine_.done();
  }
  std::coroutine_handle<> await_suspend(Routine::Handle parent) {
    parent_ = parent;
    parent.promise().childGuard = alive_;
    parent.promise().childDropped = false;
    return routine_.await_suspend(parent);
  }
  bool await_resume() {
    if (parent_) {
      dropped_ = parent_.promise().childDropped;
      parent_.promise().childDropped = false;
      parent_.promise().childGuard = nullptr;
    }
    return !dropped_;
  }

 private:
  std::function<bool()> alive_;
  Routine routine_;  // the child's frame lives here, in the awaiting routine's frame
  Routine::Handle parent_;
  bool dropped_ = false;
};

template <class T>
GuardedRoutine WhileAlive(const Ref<T>& target, Routine&& routine) {
  return GuardedRoutine([target] { return static_cast<bool>(target); }, std::move(routine));
}

// Watches a started routine; the component that started it owns it.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace lw
