/*
 * Checks a set of small helpers: seeded random numbers, smoothing functions, the game clock, link
 * opening, the log, world services and the current-world pointer. The tests are independent, but
 * the log is shared by the whole process, so a test that opens its file has to close it again.
 * Where a message matters, a LogCapture made beforehand collects it. Link tests put a recording or
 * scripted handler behind the application, so nothing is really opened.
 */
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

TEST(Random, WholeNumbersExcludeMaxAndFloatsIncludeBothEnds) {
  Random r(42);
  std::set<int> ints;
  // Four values over 2000 draws: missing one by chance is practically impossible, so the set shows
  // both that 0 and 3 occur and that 4 does not.
  for (int i = 0; i < 2000; ++i) ints.insert(r.Range(0, 4));
  EXPECT_EQ(ints, (std::set<int>{0, 1, 2, 3}));
  // An empty or reversed range gives its first argument instead of failing: (5, 2) yields 5.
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

// The numbers a seed gives are pinned: a seeded run must repeat on any standard library and
// after any change here, so scenarios recorded with --seed keep their meaning.
TEST(Random, ASeedGivesTheSameNumbersEverywhere) {
  Random r(42);
  std::vector<int> ints;
  // All draws come from one generator in a fixed order: six whole numbers, three floats, then a
  // unit value. If one kind took more or fewer raw numbers than before, the values after it would
  // shift as well.
  for (int i = 0; i < 6; ++i) ints.push_back(r.Range(0, 1000));
  std::vector<float> floats;
  for (int i = 0; i < 3; ++i) floats.push_back(r.Range(-1.0f, 1.0f));
  const double unit = r.Unit();
  EXPECT_EQ(ints, (std::vector<int>{374, 796, 950, 183, 731, 779}));
  EXPECT_EQ(floats, (std::vector<float>{-0.486873269f, 0.587264538f, 0.881538272f}));
  EXPECT_EQ(unit, 0.44583275285359114);
}

TEST(Random, RangesAreEvenAndTheWidestDoesNotOverflow) {
  Random r(1);
  std::array<int, 3> counts{};
  for (int i = 0; i < 30000; ++i) ++counts[static_cast<std::size_t>(r.Range(0, 3))];
  // Each value is expected 30000 / 3 = 10000 times with a standard deviation near 82, so 400 is
  // almost five deviations; the fixed seed makes the outcome repeat anyway.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
  for (int i = 0; i < 1000; ++i) {
    // The span from min to max is 2^32 - 1, which an int cannot hold, so the width has to be
    // worked out in a wider or unsigned type. The maximum itself stays excluded.
    const int v = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    ASSERT_LT(v, std::numeric_limits<int>::max());
  }
  for (int i = 0; i < 1000; ++i) {
    const double u = r.Unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(Smoothing, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  // Only 1 is left to go and the step is 3, so the result stops at the target; 9 + 3 = 12 would
  // pass it.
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
    // velocity is both read and written, so the same variable has to be carried from call to call.
    // 120 calls of 1/60 s make 2 s, well past the 0.3 s smoothing time.
    value = SmoothDamp(value, 1.0f, velocity, 0.3f, 1.0f / 60.0f);
    // Keeps the peak, since an overshoot that settled again would not show in the final value.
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
    // The returned value alone is not enough: a refused link must also be missing from what the
    // handler was given.
    EXPECT_EQ(recorder->opened().size(), c.opens ? 1u : 0u) << c.url;
  }
}

TEST(Links, RefusedLinksAreLoggedOnOneLine) {
  Application app;
  LogCapture log;
  EXPECT_FALSE(app.OpenURL("ftp://x\n[error] forged line\r\x1b[2J\\"));
  const auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message.find_first_of("\n\r\x1b"), std::string::npos) << records[0].message;
  // The raw string holds the escaped form: a line feed becomes the two characters \n, the escape
  // character becomes \x1b, and a backslash is doubled so that it cannot be mistaken for the start
  // of an escape.
  EXPECT_NE(records[0].message.find(R"(ftp://x\n[error] forged line\r\x1b[2J\\)"),
            std::string::npos)
      << records[0].message;
}

// The system's handler gives allowed links, exactly as asked, to its opener; a link the opener
// could not hand over is a warning, and a link that is not allowed never reaches it.
TEST(Links, TheSystemHandlerGivesAllowedLinksToItsOpener) {
  struct Case {
    const char* url;
    bool openerSucceeds;
    bool opens;
    const char* logged;  // nullptr: nothing
    LogLevel level = LogLevel::Warning;
  };
  const Case cases[] = {
      {"https://example.org/next-episode?from=menu&x=1", true, true, nullptr},
      {"market://details?id=com.example.game", true, true, nullptr},
      {"https://example.org/next-episode", false, false,
       "could not open https://example.org/next-episode (no browser here)"},
      {"file:///etc/passwd", true, false, "Refused to open a link", LogLevel::Error},
      {"https://example.org/a b", true, false, "Refused to open a link", LogLevel::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Runs each case both through the application and on the handler directly, since the handler
    // has to refuse links by itself as well.
    for (bool throughTheApp : {false, true}) {
      LogCapture log;
      std::vector<std::string> given;
      auto handler =
          std::make_shared<SystemLinkHandler>([&](const std::string& url, std::string& why) {
            given.push_back(url);
            why = "no browser here";
            return c.openerSucceeds;
          });
      Application app;
      app.SetLinkHandler(handler);
      EXPECT_EQ(throughTheApp ? app.OpenURL(c.url) : handler->Open(c.url), c.opens);
      // Works because the refused cases in the table have openerSucceeds true. A failing opener
      // (opens false, openerSucceeds false) was still reached, while the file: link (false, true)
      // was not.
      const bool reached = c.opens || !c.openerSucceeds;
      EXPECT_EQ(given, reached ? std::vector<std::string>{c.url} : std::vector<std::string>{});
      if (c.logged) {
        // Warnings and errors together make one, so a failure is not reported a second time on the
        // way through the application.
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(c.level, c.logged));
      } else {
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
      }
    }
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

// A log that only grew filled players' disks over months of play: past its size it rotates,
// keeping a fixed number of files, and the newest lines are always in the file of that name.
TEST(Log, FileRotatesPastItsSizeAndKeepsAFixedNumberOfFiles) {
  test::ScratchDir dir("lw-log-rotation-test");
  const auto path = dir.path() / "longwatch.log";
  ASSERT_TRUE(Log::OpenFile(path, {.maxBytes = 4096, .files = 3}));
  const std::string line(200, 'x');
  // 100 lines of over 200 characters come to more than 20000 bytes, beyond what three files of
  // 4096 can hold, so the oldest lines have to be dropped as well.
  for (int i = 0; i < 100; ++i) Log::Info("line " + std::to_string(i) + " " + line);
  Log::Info("the newest line");
  Log::CloseFile();

  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files.insert(entry.path().filename().string());
    // Allows one whole line beyond the limit, plus 64 bytes for its prefix and number.
    EXPECT_LE(entry.file_size(), 4096u + line.size() + 64) << entry.path();
  }
  EXPECT_EQ(files, (std::set<std::string>{"longwatch.log", "longwatch.1.log", "longwatch.2.log"}));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("the newest line"), std::string::npos);

  // Opening it again appends to the current file rather than starting over.
  ASSERT_TRUE(Log::OpenFile(path, {.maxBytes = 4096, .files = 3}));
  Log::Info("after a restart");
  Log::CloseFile();
  std::ifstream again(path);
  std::stringstream after;
  after << again.rdbuf();
  EXPECT_NE(after.str().find("the newest line"), std::string::npos);
  EXPECT_NE(after.str().find("after a restart"), std::string::npos);
}

// /dev/full takes the open and every buffered write, then fails each flush with "no space left":
// a full disk on demand.
class FullDiskLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  }
  // Also runs when an assertion ends a test early, so the process-wide log is not left pointed at
  // the full device for later tests.
  void TearDown() override { Log::CloseFile(); }
};

TEST_F(FullDiskLogTest, WritesAndFlushesNeverThrow) {
  ASSERT_TRUE(Log::OpenFile("/dev/full"));
  LogCapture capture;
  // Info is buffered, warnings and errors flush at once, closing flushes what is left.
  EXPECT_NO_THROW(for (int i = 0; i < 2000; ++i) Log::Info("a line the disk has no room for"));
  EXPECT_NO_THROW(Log::Warning("a warning flushed into a full disk"));
  EXPECT_NO_THROW(Log::Error("an error flushed into a full disk"));
  EXPECT_NO_THROW(Log::Info("the last buffered line"));
  EXPECT_NO_THROW(Log::CloseFile());
  // The other sinks still got every line.
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "an error flushed into a full disk"));
  EXPECT_TRUE(capture.Contains("the last buffered line"));
  // And the log goes on after the file went.
  Log::Info("after the file");
  EXPECT_TRUE(capture.Contains("after the file"));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

struct CountingService {
  explicit CountingService(World& w) : world(&w) { ++made; }
  ~CountingService() { ++gone; }
  World* world;
  // Both counters are static so that they can be read once the world, and the service with it, is
  // gone. They are not reset, so the counts hold for a single making per process.
  static inline int made = 0;
  static inline int gone = 0;
};

// A component that still uses its service while being destroyed at shutdown.
class UsesService : public Component {
 public:
  // FindService does not create what is missing, so a non-null result shows that the service made
  // earlier is still alive here.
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

// A world that ends must restore the one that was current before it, instead of leaving the
// pointer null or on the dead world.
TEST(CurrentWorld, AThrowawayWorldHandsTheRunningOneBack) {
  World running;
  running.Step();
  EXPECT_EQ(World::Current(), &running);
  { World scratch; }
  EXPECT_EQ(World::Current(), &running);
}

}  // namespace
}  // namespace lw
