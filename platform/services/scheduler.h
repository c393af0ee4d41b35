#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace lw::services {

// The worker thread of the simulated ad clients. Real clients finish loads and raise events on
// threads of their own; this one runs due work in order of due time (then of scheduling).
//
// RealTime follows the steady clock. Manual time only moves through Advance/AdvanceTo, which
// return once every task due by then has run on the worker: tests and headless runs stay
// deterministic while the callbacks still arrive off the calling thread.
class TaskScheduler {
 public:
  enum class Mode { RealTime, Manual };
  using TaskId = std::uint64_t;

  explicit TaskScheduler(Mode mode = Mode::RealTime);
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  Mode mode() const;
  // Seconds since the scheduler was made, on its own clock.
  double Now() const;

  // Runs `task` on the worker after `delaySeconds` (0: as soon as possible, never inline).
  // `owner` groups tasks so an object can drop its own work when it goes away.
  TaskId Schedule(double delaySeconds, std::function<void()> task, const void* owner = nullptr);
  // Drops a pending task; false when it already ran or is running.
  bool Cancel(TaskId id);
  // Drops the owner's pending tasks and waits for one of them that is running on the worker,
  // unless called from the worker itself.
  void CancelOwner(const void* owner);

  // Manual mode only: moves the clock on and waits until all work due by then has run.
  void Advance(double seconds);
  void AdvanceTo(double time);
  // Waits until no task is due or running (on either clock).
  void WaitIdle();

  bool OnWorkerThread() const;
  std::thread::id workerId() const;
  std::size_t pendingCount() const;

  // Stops the worker and drops pending work (which may hold the last references to adverts).
  // Later Schedule calls are ignored.
  void Shutdown();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  std::thread threadHandle_;
};

}  // namespace lw::services
