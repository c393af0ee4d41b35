#include "platform/core/log.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace lw {
namespace {

// /dev/full takes the open and every buffered write, then fails each flush with "no space left":
// a full disk on demand.
class FullDiskLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  }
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
