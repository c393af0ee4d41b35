/*
 * Drives the simulated analytics, mostly through the GameAnalytics interface, then reads back the
 * JSON Lines file it wrote, so the checks rest on what reached the disk. A test calls Initialize,
 * adds events and parses the file with Lines() while the analytics object is still alive, which
 * means an event must be readable as soon as its Add call returns. The last test covers two ways
 * an event is lost: sent too early, or sent to a folder that cannot be written.
 */
#include "platform/services/game_analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/log.h"
#include "tests/services/event_log.h"

namespace lw::services {
namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    // Inside lw::services, plain testing means lw::services::testing, while ::testing is
    // GoogleTest. The test name keeps tests of one process apart, and the process id in the path
    // keeps parallel runs apart.
    dir = testing::UniqueTempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers first, because old lines would upset the exact line counts. remove_all
    // accepts a folder, a plain file or a missing path, and the last test does leave a plain file
    // here.
    fs::remove_all(dir);
  }
  ~AnalyticsTest() override { fs::remove_all(dir); }

  std::vector<nlohmann::json> Lines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      out.push_back(nlohmann::json::parse(line));  // throws, failing the test, on a bad line
    }
    return out;
  }

  fs::path dir;
};

TEST_F(AnalyticsTest, EachEventIsOneTimestampedJsonLine) {
  SimulatedGameAnalytics simulated(dir);
  GameAnalytics& analytics = simulated;
  analytics.Initialize();
  analytics.AddDesignEvent("ads:rewarded:offered", 1.0);
  analytics.AddProgressionEvent(ProgressionStatus::Complete, "mission01", "harbour", "", 1200);
  analytics.AddBusinessEvent("USD", 199, "bundle", "starter \"pack\"\n", "shop");
  analytics.AddAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "admob", "ExtraLife");

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) {
    ASSERT_TRUE(line.contains("ts"));
    EXPECT_EQ(line["ts"].get<std::string>().size(), 24u) << line["ts"];  // 2024-01-02T03:04:05.678Z
  }
  EXPECT_EQ(lines[0]["category"], "design");
  EXPECT_EQ(lines[0]["eventId"], "ads:rewarded:offered");
  EXPECT_EQ(lines[0]["value"], 1.0);
  EXPECT_EQ(lines[1]["status"], "complete");
  EXPECT_EQ(lines[1]["progression02"], "harbour");
  // The empty third part passed above is left out of the record, not written as an empty string.
  EXPECT_FALSE(lines[1].contains("progression03"));
  EXPECT_EQ(lines[1]["score"], 1200);
  // The newline has to be escaped in the file: written raw, it would split this record in two and
  // Lines() would throw on the first half.
  EXPECT_EQ(lines[2]["itemId"], "starter \"pack\"\n");
  EXPECT_EQ(lines[2]["amount"], 199);
  EXPECT_EQ(lines[3]["action"], "rewardReceived");
  EXPECT_EQ(lines[3]["adType"], "rewardedVideo");
}

TEST_F(AnalyticsTest, EventsFromManyThreadsNeverShareALine) {
  SimulatedGameAnalytics analytics(dir);
  analytics.Initialize();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&analytics, t] {
      for (int i = 0; i < 25; ++i) analytics.AddDesignEvent("thread:" + std::to_string(t), i);
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads times 25 events. A lost event changes the count, and two events mixed on one line
  // make the parse throw.
  EXPECT_EQ(Lines().size(), 100u);
}

TEST_F(AnalyticsTest, EventsBeforeInitializeAreDroppedAndWriteFailuresLoggedNotThrown) {
  LogCapture capture;
  {
    SimulatedGameAnalytics simulated(dir);
    GameAnalytics& analytics = simulated;
    analytics.AddDesignEvent("too:early");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "before Initialize"));
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
  }
  // A file where the data folder should be: nothing can be written under it.
  fs::create_directories(dir.parent_path());
  // The temporary stream closes at the end of this statement, so the blocking file is in place
  // before the next object is built.
  std::ofstream(dir) << "not a folder";
  SimulatedGameAnalytics simulated(dir);
  GameAnalytics& analytics = simulated;
  EXPECT_NO_THROW(analytics.Initialize());
  EXPECT_NO_THROW(analytics.AddDesignEvent("lost:one"));
  EXPECT_NO_THROW(analytics.AddDesignEvent("lost:two"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "[Analytics] cannot write"));
  EXPECT_EQ(capture.CountContaining("[Analytics] cannot write"), 1u) << "one line per failure run";
}

}  // namespace
}  // namespace lw::services
