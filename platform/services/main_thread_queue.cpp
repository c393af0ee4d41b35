/*
 * Collects actions from other threads under a lock and runs them in a batch outside it, so an
 * action may queue more work, and one that throws is logged without stopping the rest.
 */
#include "platform/services/main_thread_queue.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/core/log.h"

namespace lw::services {

void MainThreadQueue::RunOnMainThread(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
}

std::size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(pending_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Error(std::string("[ads] main-thread action failed: ") + e.what());
    } catch (...) {
      Log::Error("[ads] main-thread action failed");
    }
  }
  return batch.size();
}

std::size_t MainThreadQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::Clear() {
  // Declared before the lock, so the actions are destroyed after it is released and their
  // destructors may use the queue.
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(pending_);
}

}  // namespace lw::services
