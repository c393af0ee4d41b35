/*
 * Starts coroutine routines on components, advances the world frame by frame and compares journals
 * of "what@frame" entries. StartRoutine runs a body up to its first wait, and world.Step resumes
 * it from there. The expected numbers rest on frames of 1/60 second, so a wait of 0.1 is due on
 * frame 6. The later tests put a second component's routine behind WhileAlive and remove one side
 * or the other in the middle of a wait.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

// Runs routines and writes what they do, with the frame number, into a journal.
class Runner : public Component {
 public:
  std::vector<std::string> journal;

  // Entries made before the first Step carry frame 0.
  void Note(const std::string& what) {
    journal.push_back(what + "@" + std::to_string(world().clock().frameCount()));
  }

  Routine WaitThenNote(double seconds, std::string label) {
    co_await Wait(seconds);
    Note(label);
  }
  Routine UnscaledThenNote(double seconds) {
    co_await WaitUnscaled(seconds);
    Note("unscaled");
  }
  // The note comes before the wait, so Ticks(3) notes on frames 0, 1 and 2 and needs a third frame
  // just to leave the loop and end.
  Routine Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      Note("tick");
      co_await NextFrame();
    }
  }
  Routine UntilFlag() {
    // Capturing this makes the predicate read the current flag at each check rather than a copy
    // taken at the start.
    co_await Until([this] { return flag; });
    Note("flag");
  }
  Routine Child() {
    Note("child-start");
    co_await Wait(0.1);
    Note("child-end");
  }
  Routine Parent() {
    Note("parent-start");
    co_await Child();
    Note("parent-end");
  }
  Routine SwitchesOwnObjectOff() {
    Note("before");
    // This ends the routine while its own body is still running. The body carries on to the next
    // co_await and is not resumed after it.
    gameObject().SetActive(false);
    co_await NextFrame();
    Note("never");
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
  }

  bool flag = false;
};

class RoutineTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  // Must stay declared above runner, whose initializer already uses it; members are initialized in
  // declaration order.
  World world;
  Runner* runner = world.CreateObject("Runner")->AddComponent<Runner>();
};

TEST_F(RoutineTest, WaitsForGameTimeAndZeroWaitResumesNextFrame) {
  runner->StartRoutine(runner->WaitThenNote(0.5, "half"));
  runner->StartRoutine(runner->WaitThenNote(0.0, "zero"));
  // One frame more than the half second needs, which also shows that neither routine notes twice.
  Frames(31);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"zero@1", "half@30"}));
}

// Routines waiting on a clock sit in a queue by due time, the rest are looked at each frame;
// those resuming in one frame still go in the order they were started.
TEST_F(RoutineTest, RoutinesDueTogetherResumeInStartOrderWhateverTheyWait) {
  runner->StartRoutine(runner->WaitThenNote(0.05, "late"));    // due on frame 3
  runner->StartRoutine(runner->UnscaledThenNote(1.0 / 60.0));  // due on frame 1
  runner->StartRoutine(runner->Ticks(4));
  runner->StartRoutine(runner->WaitThenNote(0.0, "zero"));
  runner->StartRoutine(runner->UntilFlag());
  runner->StartRoutine(runner->WaitThenNote(0.05, "later"));
  const RoutineHandle stopped = runner->StartRoutine(runner->WaitThenNote(0.02, "stopped"));
  // Ticks has already noted tick@0 inside StartRoutine; clearing leaves only what happens on
  // resuming.
  runner->journal.clear();
  // Its 0.02 seconds are 1.2 frames, so it would have resumed on frame 2. Stopping it now must
  // take it out of the queue.
  runner->StopRoutine(stopped);
  Frames(2);
  // Set between frames 2 and 3, so the flag is first seen on frame 3. Its note falls between tick
  // and later because UntilFlag was started between those two.
  runner->flag = true;
  Frames(2);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"unscaled@1", "tick@1", "zero@1", "tick@2",
                                                       "late@3", "tick@3", "flag@3", "later@3"}));
  // Ticks(4) notes for the last time on frame 3 and ends on frame 4, which is why four frames are
  // run.
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, ClockSpeedZeroStopsGameTimeWaitsButNotUnscaledOnes) {
  runner->StartRoutine(runner->WaitThenNote(0.1, "scaled"));
  runner->StartRoutine(runner->UnscaledThenNote(0.1));
  world.clock().SetSpeed(0.0f);
  Frames(120);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"unscaled@6"}));
  world.clock().SetSpeed(1.0f);
  // The 120 stopped frames added nothing to the scaled wait, so it still needs its full six: 120 +
  // 6 = 126.
  Frames(6);
  EXPECT_EQ(runner->journal.back(), "scaled@126");
}

TEST_F(RoutineTest, PausedClockAdvancesGameTimeOnlyABit) {
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  runner->StartRoutine(runner->WaitThenNote(0.01, "late"));
  Frames(600);  // ten real seconds are a millisecond of game time
  // That millisecond is a tenth of the 0.01 seconds waited for.
  EXPECT_TRUE(runner->journal.empty());
}

TEST_F(RoutineTest, RunsAtOnceUpToFirstWaitThenOncePerFrame) {
  runner->StartRoutine(runner->Ticks(3));
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"tick@0"}));
  Frames(3);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"tick@0", "tick@1", "tick@2"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, UntilChecksEachFrame) {
  runner->StartRoutine(runner->UntilFlag());
  Frames(5);
  EXPECT_TRUE(runner->journal.empty());
  runner->flag = true;
  Frames(1);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"flag@6"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
  runner->StartRoutine(runner->Parent());
  // The parent resumes in the same frame in which the child ends, not one later. The seventh frame
  // shows that nothing follows.
  Frames(7);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"parent-start@0", "child-start@0",
                                                       "child-end@6", "parent-end@6"}));
}

TEST_F(RoutineTest, SwitchingObjectOffEndsRoutinesButDisablingComponentDoesNot) {
  runner->StartRoutine(runner->Ticks(100));
  runner->SetEnabled(false);
  Frames(2);
  // The three entries are tick@0 from the start and one for each of the two frames.
  EXPECT_EQ(runner->journal.size(), 3u) << "a disabled component keeps its routines";
  runner->gameObject().SetActive(false);
  Frames(2);
  // Switching the object back on does not revive the routines that ended when it went off.
  runner->gameObject().SetActive(true);
  Frames(2);
  EXPECT_EQ(runner->journal.size(), 3u);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, RoutineThatSwitchesItsOwnObjectOffEndsSafely) {
  runner->StartRoutine(runner->SwitchesOwnObjectOff());
  Frames(3);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"before@0"}));
}

TEST_F(RoutineTest, DestroyingOwnerEndsRoutines) {
  runner->StartRoutine(runner->Ticks(100));
  world.Destroy(&runner->gameObject());
  Frames(3);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, StopOneOrAll) {
  RoutineHandle a = runner->StartRoutine(runner->WaitThenNote(0.1, "a"));
  RoutineHandle b = runner->StartRoutine(runner->WaitThenNote(0.1, "b"));
  runner->StartRoutine(runner->WaitThenNote(0.1, "c"));
  runner->StopRoutine(a);
  EXPECT_FALSE(runner->IsRunning(a));
  EXPECT_TRUE(runner->IsRunning(b));
  Frames(6);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"b@6", "c@6"}));
  runner->StartRoutine(runner->WaitThenNote(0.1, "d"));
  runner->StopAllRoutines();
  Frames(10);
  // Still only b and c: "d" was stopped before its first resume.
  EXPECT_EQ(runner->journal.size(), 2u);
}

// A routine of another component, awaited through WhileAlive. Its steps write into the helper
// itself, so a step run after the helper is freed shows under ASan.
class Helper : public Component {
 public:
  std::vector<std::string> steps;
  // Each step is written after its wait, so with 0.1 the first comes on frame 6 and the second on
  // frame 12.
  Routine Steps(int n, double every) {
    for (int i = 0; i < n; ++i) {
      co_await Wait(every);
      steps.push_back("step" + std::to_string(i));
    }
  }
  Routine Nested() {
    steps.push_back("outer");
    co_await Steps(3, 0.1);
    steps.push_back("outer-end");
  }
};

class Waiter : public Runner {
 public:
  Routine AwaitHelper(Ref<Helper> helper, int count) {
    // An empty reference cannot be asked for its routine, so an empty Routine stands in and
    // WhileAlive answers false.
    Routine steps = helper ? helper->Steps(count, 0.1) : Routine();
    const bool finished = co_await WhileAlive(helper, std::move(steps));
    Note(finished ? "finished" : "dropped");
  }
  Routine AwaitNested(Ref<Helper> helper) {
    // Calls through the reference without a check, so the helper must exist when this starts.
    const bool finished = co_await WhileAlive(helper, helper->Nested());
    Note(finished ? "finished" : "dropped");
  }
};

class WhileAliveTest : public RoutineTest {
 protected:
  Waiter* waiter = world.CreateObject("Waiter")->AddComponent<Waiter>();
  Helper* helper = world.CreateObject("Helper")->AddComponent<Helper>();
};

TEST_F(WhileAliveTest, ResumesWhenTheOtherRoutineEnds) {
  waiter->StartRoutine(waiter->AwaitHelper(helper, 2));
  // Two waits of six frames; the waiter hears of the end in the same frame as the last step.
  Frames(12);
  EXPECT_EQ(helper->steps, (std::vector<std::string>{"step0", "step1"}));
  EXPECT_EQ(waiter->journal, (std::vector<std::string>{"finished@12"}));
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(WhileAliveTest, EndsWhenTheReferenceEmptiesMidWait) {
  enum class Gone { Immediately, AtFrameEnd, ObjectDestroyed };
  struct Case {
    const char* name;
    Gone how;
    bool nested;
  };
  const Case cases[] = {
      {"destroyed now", Gone::Immediately, false},
      {"destroyed at frame end", Gone::AtFrameEnd, false},
      {"destroyed while its routine awaits another", Gone::Immediately, true},
      {"its object destroyed", Gone::ObjectDestroyed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a world of its own, since the removal would otherwise carry over into the
    // next one. The fixture's waiter and helper stay idle here.
    World w;
    auto* waiting = w.CreateObject("Waiter")->AddComponent<Waiter>();
    auto* other = w.CreateObject("Helper")->AddComponent<Helper>();
    waiting->StartRoutine(c.nested ? waiting->AwaitNested(other) : waiting->AwaitHelper(other, 5));
    for (int i = 0; i < 7; ++i) w.Step();  // one step done, the second under way
    // The nested routine has "outer" as well as its first step, hence two entries.
    ASSERT_EQ(other->steps.size(), c.nested ? 2u : 1u);
    switch (c.how) {
      case Gone::Immediately:
        w.DestroyImmediate(other);
        break;
      case Gone::AtFrameEnd:
        w.Destroy(other);
        break;
      case Gone::ObjectDestroyed:
        w.Destroy(&other->gameObject());
        break;
    }
    // The helper's memory is freed at this frame's end; a step run later would read it.
    for (int i = 0; i < 20; ++i) w.Step();
    // Exactly one entry: the waiter resumes once and no more. The frame number is cut off below
    // because the ways of going may be noticed at different times.
    ASSERT_EQ(waiting->journal.size(), 1u);
    EXPECT_EQ(waiting->journal[0].substr(0, 8), "dropped@");
    EXPECT_EQ(w.routineCount(), 0u);
  }
}

TEST_F(WhileAliveTest, AGoneReferenceNeverStartsTheRoutine) {
  world.DestroyImmediate(helper);
  waiter->StartRoutine(waiter->AwaitHelper(Ref<Helper>(), 2));
  // Noted on frame 0, so the wait is given up inside StartRoutine without needing a Step.
  EXPECT_EQ(waiter->journal, (std::vector<std::string>{"dropped@0"}));
}

TEST_F(WhileAliveTest, PausedClockHoldsTheWaitAndTheChild) {
  waiter->StartRoutine(waiter->AwaitHelper(helper, 2));
  world.clock().SetSpeed(0.0f);
  Frames(120);
  EXPECT_TRUE(helper->steps.empty());
  EXPECT_TRUE(waiter->journal.empty());
  world.clock().SetSpeed(1.0f);
  Frames(12);
  EXPECT_EQ(helper->steps.size(), 2u);
  // Frame 132 is the 120 held frames plus two full waits of six.
  EXPECT_EQ(waiter->journal, (std::vector<std::string>{"finished@132"}));
}

TEST_F(WhileAliveTest, OwnerGoingFirstFreesTheChildWithoutRunningIt) {
  waiter->StartRoutine(waiter->AwaitHelper(helper, 5));
  Frames(7);
  world.Destroy(&waiter->gameObject());
  Frames(20);
  // The helper itself is still alive here, so only the end of the awaiting routine can have
  // stopped its steps.
  EXPECT_EQ(helper->steps.size(), 1u) << "the child went with the routine that awaited it";
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefusedAndLogged) {
  LogCapture log;
  runner->gameObject().SetActive(false);
  // A refused start returns a handle that tests false.
  EXPECT_FALSE(runner->StartRoutine(runner->Ticks(1)));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, AnErrorInsideARoutineIsLoggedNotThrown) {
  LogCapture log;
  runner->StartRoutine(runner->Throws());
  // The first frame resumes the routine into its throw; the second shows the world still steps
  // afterwards.
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(world.routineCount(), 0u);
}

}  // namespace
}  // namespace lw
