/*
 * Checks the order, timing, cancelling and shutdown of work on TaskScheduler, and the hand-over of
 * actions to the thread that drains a MainThreadQueue. The manual tests move the clock themselves
 * and read the log right after, so an advance must not return before the work it made due has
 * finished on the worker. The real-time tests have no such point to wait at and synchronise
 * through promises and futures instead.
 */
#include "platform/services/scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/services/main_thread_queue.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

using testing::EventLog;

TEST(TaskScheduler, ManualTimeRunsDueWorkInOrderOnTheWorker) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  EventLog log;
  // Scheduled first but due last, so running tasks in the order they were added would fail here.
  scheduler.Schedule(2.0, [&] { log.Add("late"); });
  scheduler.Schedule(1.0, [&] { log.Add("early"); });
  // Shares its due time with "early"; equal times must keep the order of scheduling.
  scheduler.Schedule(1.0, [&] { log.Add("early-second"); });
  scheduler.Schedule(0.0, [&] { log.Add("now"); });

  scheduler.Advance(0.0);
  EXPECT_EQ(log.Joined(), "now");
  scheduler.Advance(0.999);
  EXPECT_EQ(log.Joined(), "now");
  // 0.999 and 0.001 bring the clock to 1.0, and work due at exactly that time must run.
  scheduler.Advance(0.001);
  EXPECT_EQ(log.Joined(), "now,early,early-second");
  scheduler.Advance(5.0);
  EXPECT_EQ(log.Joined(), "now,early,early-second,late");
  EXPECT_TRUE(log.NoneOn(std::this_thread::get_id()));
  EXPECT_TRUE(log.AllOn(scheduler.workerId()));
}

// With nothing due the clock moves on without the worker; work scheduled afterwards counts from
// the new time and still runs on the worker, in order.
TEST(TaskScheduler, IdleAdvancesMoveTheClockForLaterWork) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  EventLog log;
  scheduler.Schedule(10.0, [&] { log.Add("far"); });
  // Multiples of 0.125 are exact in binary, so 24 steps give exactly 3.0 and the clock can be
  // compared without a tolerance.
  for (int i = 1; i <= 24; ++i) scheduler.AdvanceTo(0.125 * i);
  EXPECT_EQ(scheduler.Now(), 3.0);
  // Due at 3.0 + 0.5 = 3.5. Counted from zero it would be due at 0.5 and would already run in the
  // next call.
  scheduler.Schedule(0.5, [&] { log.Add("soon"); });
  scheduler.AdvanceTo(3.0);
  scheduler.AdvanceTo(3.375);
  EXPECT_EQ(log.Joined(), "");
  scheduler.AdvanceTo(3.5);
  EXPECT_EQ(log.Joined(), "soon");
  scheduler.AdvanceTo(10.0);
  EXPECT_EQ(log.Joined(), "soon,far");
  EXPECT_DOUBLE_EQ(scheduler.Now(), 10.0);
  EXPECT_TRUE(log.AllOn(scheduler.workerId()));
}

TEST(TaskScheduler, WorkScheduledByDueWorkRunsInTheSameAdvanceWhenDue) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  EventLog log;
  scheduler.Schedule(1.0, [&] {
    log.Add("first");
    // Due at 1.0, the time being advanced to, so the same advance must pick it up; "later" is due
    // at 2.0.
    scheduler.Schedule(0.0, [&] { log.Add("chained"); });
    scheduler.Schedule(1.0, [&] { log.Add("later"); });
  });
  scheduler.Advance(1.0);
  EXPECT_EQ(log.Joined(), "first,chained");
  scheduler.Advance(1.0);
  EXPECT_EQ(log.Joined(), "first,chained,later");
}

TEST(TaskScheduler, CancelledAndOwnerCancelledWorkNeverRuns) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  EventLog log;
  // Only the address is passed on, as the key that ties a task to its owner.
  int owner = 0;
  const auto id = scheduler.Schedule(1.0, [&] { log.Add("cancelled"); });
  scheduler.Schedule(
      1.0, [&] { log.Add("owned"); }, &owner);
  scheduler.Schedule(1.0, [&] { log.Add("kept"); });
  EXPECT_TRUE(scheduler.Cancel(id));
  scheduler.CancelOwner(&owner);
  scheduler.Advance(2.0);
  EXPECT_EQ(log.Joined(), "kept");
  EXPECT_FALSE(scheduler.Cancel(id));
}

TEST(TaskScheduler, CancelOwnerWaitsForTheOwnersRunningTask) {
  TaskScheduler scheduler(TaskScheduler::Mode::RealTime);
  int owner = 0;
  std::promise<void> started;
  std::promise<void> release;
  std::atomic<bool> finished{false};
  scheduler.Schedule(
      0.0,
      [&] {
        started.set_value();
        release.get_future().wait();
        finished = true;
      },
      &owner);
  // Without this wait the task might still be pending, and cancelling would have nothing to wait
  // for.
  started.get_future().wait();
  // Needs its own thread: CancelOwner blocks until the release, which this thread gives.
  auto cancelling = std::async(std::launch::async, [&] { scheduler.CancelOwner(&owner); });
  EXPECT_EQ(cancelling.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  release.set_value();
  cancelling.get();
  EXPECT_TRUE(finished);
}

TEST(TaskScheduler, RealTimeFiresAfterTheDelayOffTheCallingThread) {
  TaskScheduler scheduler(TaskScheduler::Mode::RealTime);
  std::promise<std::pair<std::thread::id, double>> fired;
  const double before = scheduler.Now();
  scheduler.Schedule(0.005, [&] {
    fired.set_value({std::this_thread::get_id(), scheduler.Now()});
  });
  auto [thread, at] = fired.get_future().get();
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_GE(at - before, 0.005);
}

TEST(TaskScheduler, ShutdownDropsPendingWorkAndRefusesMore) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  auto held = std::make_shared<int>(1);
  scheduler.Schedule(10.0, [held] {});
  scheduler.Shutdown();
  // The task's closure held the second reference, so a count of 1 shows it was destroyed, not
  // merely left unrun.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(scheduler.Schedule(0.0, [] {}), 0u);
}

TEST(MainThreadQueue, RunsHandedOverActionsInOrderAtTheNextDrainOnly) {
  TaskScheduler scheduler(TaskScheduler::Mode::Manual);
  MainThreadQueue queue;
  EventLog log;
  for (int i = 0; i < 3; ++i) {
    // The index is copied at both levels, because the task runs after the loop and the inner
    // action later still, in the drain.
    scheduler.Schedule(
        0.0, [&, i] { queue.RunOnMainThread([&, i] { log.Add("a" + std::to_string(i)); }); });
  }
  scheduler.Advance(0.0);
  EXPECT_EQ(log.size(), 0u) << "ran before the drain";
  EXPECT_EQ(queue.pendingCount(), 3u);

  queue.RunOnMainThread([&] {
    log.Add("a3");
    queue.RunOnMainThread([&] { log.Add("queued-while-draining"); });
  });
  // Counts a0 to a3. The action queued by a3 waits for the next drain, so an action that queues
  // itself again cannot keep one drain going forever.
  EXPECT_EQ(queue.Drain(), 4u);
  EXPECT_EQ(log.Joined(), "a0,a1,a2,a3");
  EXPECT_TRUE(log.AllOn(std::this_thread::get_id()));
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(log.Joined(), "a0,a1,a2,a3,queued-while-draining");
}

}  // namespace
}  // namespace lw::services
