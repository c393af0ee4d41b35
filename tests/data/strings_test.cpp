#include "platform/data/strings.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(Strings, ShippedEnglishTableHasTheTextsShownToday) {
  Strings strings;
  EXPECT_EQ(strings.language(), "en");
  EXPECT_EQ(strings.Format("menu.loading.progress", {{"percent", "42"}}), "Loading 42%");
  EXPECT_EQ(strings.Get("menu.load.emptySlot"), "Empty Slot");
  EXPECT_EQ(strings.Get("menu.graphics.fullscreen.on"), "ON");
  EXPECT_EQ(strings.Format("menu.graphics.resolution", {{"width", "1280"}, {"height", "720"}}),
            "1280 x 720");
}

TEST(Strings, MissingKeyShowsTheKeyAndWarnsOnce) {
  Strings strings;
  LogCapture log;
  EXPECT_EQ(strings.Get("menu.nothing.here"), "menu.nothing.here");
  EXPECT_EQ(strings.Get("menu.nothing.here"), "menu.nothing.here");
  EXPECT_EQ(strings.Format("menu.other", {{"x", "1"}}), "menu.other");
  EXPECT_EQ(log.CountContaining("menu.nothing.here"), 1u);
  EXPECT_EQ(log.CountContaining("menu.other"), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "No text for \"menu.nothing.here\""));
}

TEST(Strings, FormatFillsKnownPlaceholdersOnly) {
  lw::test::ScratchDir dir("lw-strings-test");
  Write(dir.path() / "en.json", R"({"a": "{n} of {total}, {unknown} {", "b": "{n}{n}"})");
  Strings strings;
  ASSERT_TRUE(strings.LoadLanguage(dir.path(), "en"));
  EXPECT_EQ(strings.Format("a", {{"n", "3"}, {"total", "5"}}), "3 of 5, {unknown} {");
  EXPECT_EQ(strings.Format("b", {{"n", "7"}}), "77");
}

TEST(Strings, LanguageFileOverEnglishWithFallbacks) {
  lw::test::ScratchDir dir("lw-strings-test");
  Write(dir.path() / "en.json", R"({"menu.a": "Save", "menu.b": "Load"})");
  Write(dir.path() / "de.json", R"({"menu.a": "Speichern", "menu.bad": 3})");
  Write(dir.path() / "xx.json", R"(["not", "an", "object"])");
  Strings strings;
  LogCapture log;
  ASSERT_TRUE(strings.LoadLanguage(dir.path(), "de"));
  EXPECT_EQ(strings.language(), "de");
  EXPECT_EQ(strings.Get("menu.a"), "Speichern");
  EXPECT_EQ(strings.Get("menu.b"), "Load");  // not translated yet: English, warned once
  EXPECT_EQ(strings.Get("menu.b"), "Load");
  EXPECT_EQ(log.CountContaining("No de text for \"menu.b\""), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "menu.bad"));               // a bad entry is skipped
  EXPECT_EQ(strings.Get("menu.loading.progress"), "Loading {percent}%");  // shipped English

  // A broken or missing language file: logged, English shown.
  EXPECT_FALSE(strings.LoadLanguage(dir.path(), "xx"));
  EXPECT_EQ(strings.language(), "en");
  EXPECT_EQ(strings.Get("menu.a"), "Save");
  EXPECT_FALSE(strings.LoadLanguage(dir.path(), "fr"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "No texts for the language \"fr\""));
  EXPECT_EQ(strings.Get("menu.a"), "Save");
}

}  // namespace
}  // namespace lw
