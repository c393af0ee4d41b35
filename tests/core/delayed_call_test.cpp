/*
 * Pins how calls asked for by name and delay run while a world is stepped by hand. The fixture
 * gives the world a dispatcher that turns the name back into a method call, and the component
 * notes the frame number in which the call arrives. A step advances game time by a sixtieth of a
 * second, so due times can be checked as exact frame numbers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

class Caller : public Component {
 public:
  std::vector<std::uint64_t> pings;
  void Ping() { pings.push_back(world().clock().frameCount()); }
};

class DelayedCallTest : public ::testing::Test {
 protected:
  DelayedCallTest() {
    // Returning false is how the world learns that a component has no such operation; the last
    // test relies on it for its error.
    world.SetOperationDispatcher([](Component& c, std::string_view op) {
      auto* target = dynamic_cast<Caller*>(&c);
      if (!target || op != "Ping") return false;
      target->Ping();
      return true;
    });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  World world;
  // Must stay below world: members are initialized in declaration order, and this one is made by
  // it.
  Caller* caller = world.CreateObject("Caller")->AddComponent<Caller>();
};

// Calls wait in a queue by due time; those due in one frame run in the order they were asked for,
// and a call can still cancel one due later in the same frame.
TEST_F(DelayedCallTest, CallsDueTogetherRunInTheOrderAsked) {
  std::vector<std::string> order;
  world.SetOperationDispatcher([&](Component&, std::string_view op) {
    order.emplace_back(op);
    if (op == "B") caller->CancelInvoke("C");
    return true;
  });
  caller->Invoke("A", 0.05f);
  // Due at 0, 0.05 and 0.1 s. In frame 3, at 0.05 s, A comes before the second R because it was
  // asked for first; B at 0.02 s and C at 0.03 s share frame 2.
  caller->InvokeRepeating("R", 0.0f, 0.05f);
  caller->Invoke("B", 0.02f);
  caller->Invoke("C", 0.03f);
  caller->Invoke("D", 0.0f);
  Frames(4);
  EXPECT_EQ(order, (std::vector<std::string>{"R", "D", "B", "A", "R"}));
  EXPECT_TRUE(caller->IsInvoking("R"));
  EXPECT_FALSE(caller->IsInvoking("C"));
}

TEST_F(DelayedCallTest, RunsOnceAfterDelayOfGameTime) {
  caller->Invoke("Ping", 0.5f);
  EXPECT_TRUE(caller->IsInvoking("Ping"));
  Frames(40);
  EXPECT_EQ(caller->pings, (std::vector<std::uint64_t>{30}));
  EXPECT_FALSE(caller->IsInvoking());
}

TEST_F(DelayedCallTest, ZeroDelayRunsOnTheNextFrame) {
  caller->Invoke("Ping", 0.0f);
  Frames(2);
  EXPECT_EQ(caller->pings, (std::vector<std::uint64_t>{1}));
}

TEST_F(DelayedCallTest, StandsStillWhileTheClockIsStopped) {
  world.clock().SetSpeed(0.0f);
  caller->Invoke("Ping", 0.1f);
  // About 1.7 s of unscaled time, far beyond the delay.
  Frames(100);
  EXPECT_TRUE(caller->pings.empty());
}

TEST_F(DelayedCallTest, RepeatsUntilCancelled) {
  caller->InvokeRepeating("Ping", 0.1f, 0.1f);
  Frames(19);
  EXPECT_EQ(caller->pings, (std::vector<std::uint64_t>{6, 12, 18}));
  caller->CancelInvoke("Ping");
  Frames(20);
  EXPECT_EQ(caller->pings.size(), 3u);
}

TEST_F(DelayedCallTest, SurvivesSwitchOffButEndsWithDestruction) {
  caller->Invoke("Ping", 0.1f);
  caller->gameObject().SetActive(false);
  Frames(10);
  EXPECT_EQ(caller->pings.size(), 1u) << "delayed calls keep running on a switched-off object";

  caller->Invoke("Ping", 0.1f);
  Ref<Caller> ref = caller;
  world.Destroy(&caller->gameObject());
  Frames(10);
  EXPECT_FALSE(ref);
}

TEST_F(DelayedCallTest, CancelAllAndUnknownOperationIsLogged) {
  caller->Invoke("Ping", 0.1f);
  caller->Invoke("Ping", 0.2f);
  caller->CancelInvoke();
  Frames(20);
  EXPECT_TRUE(caller->pings.empty());

  LogCapture log;
  caller->Invoke("Pong", 0.0f);
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'Caller' has no operation named 'Pong'"));
}

}  // namespace
}  // namespace lw
