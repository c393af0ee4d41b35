// Start-up and the data directory: one copy of the game owns it, a second plays without saving.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/kits/saveslots/save_slots.h"

namespace lw {
namespace {

TEST(GameAppDataDirectory, ASecondCopyReadsTheSavesAndWritesNothing) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw-app-data-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ComponentRegistry registry;
  LaunchOptions options;
  options.headless = true;
  options.dataDir = dir;
  {
    GameApp first(options, registry);
    EXPECT_FALSE(first.prefs().savingOff());
    EXPECT_FALSE(first.world().GetService<SaveSlots>().savingOff());
    first.prefs().SetInt("volume", 7);
    first.prefs().Save();

    LogCapture log;
    GameApp second(options, registry);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "another copy of the game"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "the player is told once";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Saving is off"));
    EXPECT_TRUE(second.prefs().savingOff());
    EXPECT_TRUE(second.world().GetService<SaveSlots>().savingOff());
    EXPECT_EQ(second.prefs().GetInt("volume"), 7);
    second.prefs().SetInt("volume", 1);
  }
  {
    // Both gone: the next start owns the directory again and finds the first copy's value.
    GameApp again(options, registry);
    EXPECT_FALSE(again.prefs().savingOff());
    EXPECT_EQ(again.prefs().GetInt("volume"), 7);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lw
