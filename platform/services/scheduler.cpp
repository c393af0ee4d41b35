/*
 * Runs delayed work on one worker thread, against the real clock or one moved by hand. Schedule
 * puts tasks in a map sorted by due time; Core::Run takes the earliest once it is due, runs it
 * without the lock and signals idle. In manual mode Advance and AdvanceTo set a target and, where
 * work is due, wait until the worker has walked the clock there. The state lives in Core behind
 * one mutex; wake rouses the worker, idle rouses waiting callers.
 */
#include "platform/services/scheduler.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace lw::services {

struct TaskScheduler::Core {
  struct Task {
    TaskId id = 0;
    const void* owner = nullptr;
    std::function<void()> fn;
  };
  using Key = std::pair<double, TaskId>;  // due time, then order of scheduling

  explicit Core(Mode m) : mode(m), start(std::chrono::steady_clock::now()) {}

  double RealNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double NowLocked() const { return mode == Mode::Manual ? manualNow : RealNow(); }
  // Manual time walks through each due time in turn, so work sees the instant it was due at.
  double HorizonLocked() const { return mode == Mode::Manual ? manualTarget : RealNow(); }
  bool DueLocked() const { return !tasks.empty() && tasks.begin()->first.first <= HorizonLocked(); }
  // At rest means no task running, none due and, in manual mode, the clock at its target. Tasks
  // due later do not count.
  bool SettledLocked() const {
    return !running && !DueLocked() && (mode != Mode::Manual || manualNow == manualTarget);
  }

  // Each pass reads the state afresh, since it may change while the lock is free. Moving the
  // manual clock from 0 to 5 with tasks at 2 and 4 runs each at its own time; if the first
  // schedules another with delay 1, that runs at 3, before the one at 4. The clock then goes to 5.
  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (!DueLocked() && mode == Mode::Manual && manualNow != manualTarget) {
        manualNow = manualTarget;
        idle.notify_all();
      }
      if (tasks.empty()) {
        wake.wait(lock);
        continue;
      }
      const double due = tasks.begin()->first.first;
      if (due > HorizonLocked()) {
        if (mode == Mode::Manual) {
          wake.wait(lock);
        } else {
          wake.wait_until(lock,
                          start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(due)));
        }
        continue;
      }
      if (mode == Mode::Manual && due > manualNow) manualNow = due;
      // Taken out of the map before it runs, so Cancel does not find a running task and
      // pendingCount leaves it out.
      auto node = tasks.extract(tasks.begin());
      Task task = std::move(node.mapped());
      running = true;
      runningOwner = task.owner;
      lock.unlock();
      try {
        task.fn();
      } catch (const std::exception& e) {
        Log::Error(std::string("[ads] simulated task failed: ") + e.what());
      } catch (...) {
        Log::Error("[ads] simulated task failed");
      }
      // Dropped outside the lock: the last reference to an advert may go with it.
      task.fn = nullptr;
      lock.lock();
      running = false;
      runningOwner = nullptr;
      idle.notify_all();
    }
    idle.notify_all();
  }

  const Mode mode;
  const std::chrono::steady_clock::time_point start;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::map<Key, Task> tasks;
  double manualNow = 0.0;
  double manualTarget = 0.0;
  TaskId nextId = 1;
  bool running = false;
  const void* runningOwner = nullptr;
  bool stopping = false;
  std::thread::id worker;
};

TaskScheduler::TaskScheduler(Mode mode) : core_(std::make_shared<Core>(mode)) {
  // The thread keeps the core alive, so a scheduler whose last owner goes on the worker itself
  // can let the thread finish on its own.
  std::thread thread([core = core_] { core->Run(); });
  {
    std::lock_guard lock(core_->mutex);
    core_->worker = thread.get_id();
  }
  threadHandle_ = std::move(thread);
}

TaskScheduler::~TaskScheduler() {
  Shutdown();
}

// Queued tasks are dropped without running; one already running is waited for. The worker cannot
// join its own thread, so there the handle is detached instead.
void TaskScheduler::Shutdown() {
  std::map<Core::Key, Core::Task> dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    dropped.swap(core_->tasks);
  }
  core_->wake.notify_all();
  if (threadHandle_.joinable()) {
    if (threadHandle_.get_id() == std::this_thread::get_id()) {
      threadHandle_.detach();
    } else {
      threadHandle_.join();
    }
  }
  // `dropped` goes here, outside the lock and after the worker stopped.
}

TaskScheduler::Mode TaskScheduler::mode() const {
  return core_->mode;
}

double TaskScheduler::Now() const {
  std::lock_guard lock(core_->mutex);
  return core_->NowLocked();
}

TaskScheduler::TaskId TaskScheduler::Schedule(double delaySeconds, std::function<void()> task,
                                              const void* owner) {
  if (!(delaySeconds > 0.0)) delaySeconds = 0.0;  // also catches NaN
  TaskId id = 0;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->stopping) return 0;
    id = core_->nextId++;
    // Equal due times are ordered by id: with the manual clock at 3.0, tasks 7 and 8 with delay
    // 0.5 both fall due at 3.5, and 7 runs first.
    core_->tasks.emplace(Core::Key{core_->NowLocked() + delaySeconds, id},
                         Core::Task{id, owner, std::move(task)});
  }
  core_->wake.notify_all();
  return id;
}

// Scans the whole map, as the key starts with the due time and not the id. False means the task
// has run, is running or was never queued.
bool TaskScheduler::Cancel(TaskId id) {
  // Declared before the lock, so the closure is destroyed after it is released and its destructors
  // may call the scheduler.
  std::function<void()> dropped;
  std::lock_guard lock(core_->mutex);
  for (auto it = core_->tasks.begin(); it != core_->tasks.end(); ++it) {
    if (it->second.id == id) {
      dropped = std::move(it->second.fn);
      core_->tasks.erase(it);
      return true;
    }
  }
  return false;
}

void TaskScheduler::CancelOwner(const void* owner) {
  if (owner == nullptr) return;
  std::vector<std::function<void()>> dropped;
  std::unique_lock lock(core_->mutex);
  for (auto it = core_->tasks.begin(); it != core_->tasks.end();) {
    if (it->second.owner == owner) {
      dropped.push_back(std::move(it->second.fn));
      it = core_->tasks.erase(it);
    } else {
      ++it;
    }
  }
  // Other threads wait for the owner's running task, so the owner can be destroyed afterwards. The
  // worker must not wait, since the task it would wait for is the one making this call.
  if (std::this_thread::get_id() != core_->worker) {
    core_->idle.wait(lock, [&] { return !(core_->running && core_->runningOwner == owner); });
  }
  lock.unlock();
}

void TaskScheduler::Advance(double seconds) {
  double target = 0.0;
  {
    std::lock_guard lock(core_->mutex);
    // Counts from the target and not from where the worker has got to, so overlapping steps add
    // up. Negative or NaN seconds add nothing.
    target = core_->manualTarget + (seconds > 0.0 ? seconds : 0.0);
  }
  AdvanceTo(target);
}

// A time at or before the target never moves the clock back; the call then only waits for
// outstanding work.
void TaskScheduler::AdvanceTo(double time) {
  if (core_->mode != Mode::Manual) {
    Log::Error("[ads] the simulated clock only moves by hand in manual mode");
    return;
  }
  if (OnWorkerThread()) {
    Log::Error("[ads] the simulated clock cannot be moved from its own worker");
    return;
  }
  {
    std::lock_guard lock(core_->mutex);
    if (time > core_->manualTarget) {
      // Nothing due by then and the worker at rest: the clock moves on here, with no handshake
      // (headless runs advance it every frame, mostly with nothing queued).
      const bool nothingDue = core_->tasks.empty() || core_->tasks.begin()->first.first > time;
      if (nothingDue && !core_->running && core_->manualNow == core_->manualTarget) {
        core_->manualNow = core_->manualTarget = time;
        return;
      }
      core_->manualTarget = time;
    } else if (core_->SettledLocked()) {
      return;
    }
  }
  core_->wake.notify_all();
  WaitIdle();
}

void TaskScheduler::WaitIdle() {
  if (OnWorkerThread()) return;
  std::unique_lock lock(core_->mutex);
  // Once stopping, the manual clock may never reach its target, so it is enough that no task is
  // running.
  core_->idle.wait(lock,
                   [&] { return core_->stopping ? !core_->running : core_->SettledLocked(); });
}

bool TaskScheduler::OnWorkerThread() const {
  return std::this_thread::get_id() == workerId();
}

std::thread::id TaskScheduler::workerId() const {
  std::lock_guard lock(core_->mutex);
  return core_->worker;
}

std::size_t TaskScheduler::pendingCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->tasks.size();
}

}  // namespace lw::services
