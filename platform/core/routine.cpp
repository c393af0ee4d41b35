#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/log.h"

namespace lw {

// Frame times are sums of floats; this keeps a wait of exactly N frames from slipping to N+1.
constexpr double kTimeEpsilon = 1e-6;

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("A timed routine stopped on an error: ") + e.what());
  } catch (...) {
    Log::Error("A timed routine stopped on an unknown error");
  }
}

Routine::Handle Routine::NextToResume() const {
  Handle h = handle_;
  while (h && h.promise().child) {
    promise_type& p = h.promise();
    if (p.childGuard && !p.childGuard()) {
      // The child's frame belongs to the awaiter in h's frame and goes when h resumes; nothing
      // below here runs again.
      p.child = {};
      p.childGuard = nullptr;
      p.childDropped = true;
      p.waitKind = WaitKind::None;
      break;
    }
    h = p.child;
  }
  return h;
}

bool Routine::IsReady(const promise_type& p) {
  if (!p.clock) return true;
  if (p.waitKind != WaitKind::None && p.clock->frameCount() <= p.waitFrame) return false;
  switch (p.waitKind) {
    case WaitKind::None:
    case WaitKind::Frame:
      return true;
    case WaitKind::GameTime:
      return p.clock->time() + kTimeEpsilon >= p.waitUntil;
    case WaitKind::Unscaled:
      return p.clock->unscaledTime() + kTimeEpsilon >= p.waitUntil;
    case WaitKind::Predicate:
      return !p.predicate || p.predicate();
    case WaitKind::Child:
      return false;
  }
  return true;
}

}  // namespace lw
