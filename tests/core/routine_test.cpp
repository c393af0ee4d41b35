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
  Routine Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      Note("tick");
      co_await NextFrame();
    }
  }
  Routine UntilFlag() {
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
  World world;
  Runner* runner = world.CreateObject("Runner")->AddComponent<Runner>();
};

TEST_F(RoutineTest, WaitsForGameTimeAndZeroWaitResumesNextFrame) {
  runner->StartRoutine(runner->WaitThenNote(0.5, "half"));
  runner->StartRoutine(runner->WaitThenNote(0.0, "zero"));
  Frames(31);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"zero@1", "half@30"}));
}

TEST_F(RoutineTest, ClockSpeedZeroStopsGameTimeWaitsButNotUnscaledOnes) {
  runner->StartRoutine(runner->WaitThenNote(0.1, "scaled"));
  runner->StartRoutine(runner->UnscaledThenNote(0.1));
  world.clock().SetSpeed(0.0f);
  Frames(120);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"unscaled@6"}));
  world.clock().SetSpeed(1.0f);
  Frames(6);
  EXPECT_EQ(runner->journal.back(), "scaled@126");
}

TEST_F(RoutineTest, PausedClockAdvancesGameTimeOnlyABit) {
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  runner->StartRoutine(runner->WaitThenNote(0.01, "late"));
  Frames(600);  // ten real seconds are a millisecond of game time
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
  Frames(7);
  EXPECT_EQ(runner->journal, (std::vector<std::string>{"parent-start@0", "child-start@0",
                                                       "child-end@6", "parent-end@6"}));
}

TEST_F(RoutineTest, SwitchingObjectOffEndsRoutinesButDisablingComponentDoesNot) {
  runner->StartRoutine(runner->Ticks(100));
  runner->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(runner->journal.size(), 3u) << "a disabled component keeps its routines";
  runner->gameObject().SetActive(false);
  Frames(2);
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
  EXPECT_EQ(runner->journal.size(), 2u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefusedAndLogged) {
  LogCapture log;
  runner->gameObject().SetActive(false);
  EXPECT_FALSE(runner->StartRoutine(runner->Ticks(1)));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, AnErrorInsideARoutineIsLoggedNotThrown) {
  LogCapture log;
  runner->StartRoutine(runner->Throws());
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(world.routineCount(), 0u);
}

}  // namespace
}  // namespace lw
