#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace lw {
namespace {

TEST(Random, WholeNumbersExcludeMaxAndFloatsIncludeBothEnds) {
  Random r(42);
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) ints.insert(r.Range(0, 4));
  EXPECT_EQ(ints, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);
  for (int i = 0; i < 2000; ++i) {
    float f = r.Range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, SameSeedSameSequence) {
  Random a(7);
  Random b(7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(Smoothing, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
  glm::vec3 v = MoveTowards(glm::vec3(0), glm::vec3(0, 0, 10), 4.0f);
  EXPECT_FLOAT_EQ(v.z, 4.0f);
  EXPECT_EQ(MoveTowards(glm::vec3(0), glm::vec3(1, 0, 0), 4.0f), glm::vec3(1, 0, 0));
}

TEST(Smoothing, SmoothDampSettlesWithoutOvershoot) {
  float value = 0.0f;
  float velocity = 0.0f;
  float highest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    value = SmoothDamp(value, 1.0f, velocity, 0.3f, 1.0f / 60.0f);
    highest = std::max(highest, value);
  }
  EXPECT_NEAR(value, 1.0f, 1e-3f);
  EXPECT_LE(highest, 1.0f);

  glm::vec3 pos(0);
  glm::vec3 vel(0);
  for (int i = 0; i < 120; ++i) pos = SmoothDamp(pos, glm::vec3(5, 0, 0), vel, 0.2f, 1.0f / 60.0f);
  EXPECT_NEAR(pos.x, 5.0f, 1e-3f);
}

TEST(Clock, ScaledAndUnscaledTime) {
  GameClock clock;
  clock.SetSpeed(0.5f);
  clock.BeginFrame(0.1f);
  EXPECT_FLOAT_EQ(clock.deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), 0.1f);
  EXPECT_EQ(clock.frameCount(), 1u);
  clock.BeginFrame(5.0f);  // a stall is capped
  EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), clock.maximumFrameTime());

  LogCapture log;
  clock.SetSpeed(-1.0f);
  EXPECT_FLOAT_EQ(clock.speed(), 0.5f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "speed"));
}

TEST(Links, OnlyWebAndStoreLinksAreOpened) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org", true},
      {"market://details?id=com.example.game", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"https://", false},
      {"", false},
      {"--help", false},
  };
  for (const Case& c : cases) {
    Application app;
    auto recorder = std::make_shared<RecordingLinkHandler>();
    app.SetLinkHandler(recorder);
    EXPECT_EQ(app.OpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(recorder->opened().size(), c.opens ? 1u : 0u) << c.url;
  }
}

TEST(Log, FileSinkAndCapture) {
  auto path = std::filesystem::temp_directory_path() /
              ("lw_log_test_" + std::to_string(::getpid()) + ".log");
  ASSERT_TRUE(Log::OpenFile(path));
  LogCapture capture;
  Log::Info("gm");
  Log::Warning("low ammo");
  Log::Error("Enemy Type is patrolling so you should assign Waypoints group.");
  Log::CloseFile();
  EXPECT_EQ(capture.Count(LogLevel::Info), 1u);
  EXPECT_TRUE(capture.Contains(LogLevel::Warning, "low ammo"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "Waypoints group"));

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[info] gm"), std::string::npos);
  EXPECT_NE(text.str().find("[error] Enemy Type"), std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

struct CountingService {
  explicit CountingService(World& w) : world(&w) { ++made; }
  ~CountingService() { ++gone; }
  World* world;
  static inline int made = 0;
  static inline int gone = 0;
};

// A component that still uses its service while being destroyed at shutdown.
class UsesService : public Component {
 public:
  void OnDestroy() override { sawService = world().FindService<CountingService>() != nullptr; }
  static inline bool sawService = false;
};

TEST(Services, MadeOnceOnFirstUseAndOutliveComponents) {
  {
    World world;
    EXPECT_EQ(world.FindService<CountingService>(), nullptr);
    CountingService& a = world.GetService<CountingService>();
    CountingService& b = world.GetService<CountingService>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.world, &world);
    world.CreateObject("User")->AddComponent<UsesService>();
  }
  EXPECT_EQ(CountingService::made, 1);
  EXPECT_EQ(CountingService::gone, 1);
  EXPECT_TRUE(UsesService::sawService);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(CurrentWorld, AThrowawayWorldHandsTheRunningOneBack) {
  World running;
  running.Step();
  EXPECT_EQ(World::Current(), &running);
  { World scratch; }
  EXPECT_EQ(World::Current(), &running);
}

}  // namespace
}  // namespace lw
