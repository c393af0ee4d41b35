/*
 * Tests the text table and, by reading the source tree itself, whether the table and its users
 * agree. A small scanner pulls dotted string literals out of C++ and JSON files, and the first
 * test compares them with the English table in both directions, so it needs the sources on disk.
 * The other tests, mostly with small tables in scratch folders, follow a lookup from the chosen
 * language to that folder's English, then the built-in English, and finally the key itself,
 * counting the warnings on the way.
 */
#include "platform/data/strings.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loose on purpose of the form alone: a word such as en.json passes too, so the caller narrows the
// result down by the table's first parts.
bool IsKeyLike(const std::string& word) {
  if (word.empty() || word.find('.') == std::string::npos || word.front() == '.' ||
      word.back() == '.')
    return false;
  for (const char c : word) {
    // isalnum is undefined for negative values, which bytes above 127 become where char is signed;
    // hence the cast.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  }
  return true;
}

// Every string literal of the form "a.b" or "a.b.c" (letters, digits, underscores) in `text`.
// C++ comments, character literals and raw strings are stepped over; `cpp` false reads JSON.
std::vector<std::string> DottedLiterals(const std::string& text, bool cpp) {
  std::vector<std::string> found;
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Takes a backslash together with the character after it, so an escaped quote does not end the
  // literal. The backslash stays in the result, which makes IsKeyLike reject a literal with an
  // escape.
  auto skipQuoted = [&](char quote) {  // from just after the opening quote; returns the inside
    std::string inside;
    while (i < n && text[i] != quote) {
      if (text[i] == '\\' && i + 1 < n) inside += text[i++];
      inside += text[i++];
    }
    ++i;
    return inside;
  };
  while (i < n) {
    const char c = text[i];
    // Comments and character literals are tested before the plain quote, since a quote mark inside
    // them would seem to open a string and put the rest of the file out of step.
    if (cpp && c == '/' && i + 1 < n && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (cpp && c == '/' && i + 1 < n && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (cpp && c == '\'') {
      ++i;
      skipQuoted('\'');
    } else if (cpp && c == 'R' && i + 1 < n && text[i + 1] == '"') {
      const std::size_t open = text.find('(', i);
      if (open == std::string::npos) break;
      // The end mark is rebuilt from the delimiter between the quote and the bracket: R"x( ends at
      // )x" and R"( ends at )".
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      i = text.find(close, open);
      if (i == std::string::npos) break;
      i += close.size();
    } else if (c == '"') {
      ++i;
      const std::string word = skipQuoted('"');
      if (IsKeyLike(word)) found.push_back(word);
    } else {
      ++i;
    }
  }
  return found;
}

// The code asks for texts by literal keys ("menu.save.slotName"); a key the table lacks would
// show the player the key itself. Every quoted word in the game's sources that starts with one
// of the table's first parts ("menu.", "mission.", ...) must be in the English table, and every
// entry of the table must be asked for by the code or a scene.
TEST(Strings, EveryKeyTheCodeAndScenesUseIsInTheEnglishTableAndEveryEntryIsUsed) {
  // The built-in folder lies two levels below the root that holds the scanned folders.
  const std::filesystem::path root = Strings::BuiltInFolder().parent_path().parent_path();
  const std::filesystem::path table = Strings::BuiltInFolder() / "en.json";
  ASSERT_TRUE(std::filesystem::exists(table)) << table;
  std::set<std::string> keys;
  std::set<std::string> prefixes;
  for (const std::string& key : DottedLiterals(ReadAll(table), false)) {
    keys.insert(key);
    prefixes.insert(key.substr(0, key.find('.') + 1));
  }
  // An empty table would give no prefixes, and both comparisons below would pass without checking
  // anything.
  ASSERT_GT(keys.size(), 20u);

  Strings strings;
  std::set<std::string> used;
  std::vector<std::string> missing;
  auto scan = [&](const std::string& folder, const std::string& extension) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      const bool cpp = extension == ".cpp";
      if (!entry.is_regular_file() || (cpp ? ext != ".cpp" && ext != ".h" : ext != extension))
        continue;
      // Reading a table would mark each of its own entries as used, and the unused check could
      // find nothing.
      if (entry.path().parent_path() == table.parent_path()) continue;  // the tables themselves
      for (const std::string& word : DottedLiterals(ReadAll(entry.path()), cpp)) {
        if (!prefixes.count(word.substr(0, word.find('.') + 1))) continue;
        used.insert(word);
        if (!strings.Has(word)) {
          missing.push_back(std::filesystem::relative(entry.path(), root).string() + ": " + word);
        }
      }
    }
  };
  // A listed folder that does not exist makes the directory iterator throw, so renaming one means
  // changing it here too. A new source folder is not scanned until it is added.
  for (const char* folder : {"app", "platform", "foundation", "mission", "mission_ui",
                             "heli_mission", "enemies", "frontend", "ads"}) {
    scan(folder, ".cpp");
  }
  scan("content", ".json");
  EXPECT_EQ(missing, std::vector<std::string>{}) << "asked for but not in en.json";

  std::vector<std::string> unused;
  for (const std::string& key : keys) {
    if (!used.count(key)) unused.push_back(key);
  }
  EXPECT_EQ(unused, std::vector<std::string>{}) << "in en.json but asked for nowhere";
  EXPECT_TRUE(used.count("menu.save.slotName") && used.count("mission.notice.saved"))
      << "the scan reads both the code and the scenes";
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

// A lone brace and a placeholder without a value stay as written; a repeated placeholder is filled
// each time.
TEST(Strings, FormatFillsKnownPlaceholdersOnly) {
  lw::test::ScratchDir dir("lw-strings-test");
  Write(dir.path() / "en.json", R"({"a": "{n} of {total}, {unknown} {", "b": "{n}{n}"})");
  Strings strings;
  ASSERT_TRUE(strings.LoadLanguage(dir.path(), "en"));
  EXPECT_EQ(strings.Format("a", {{"n", "3"}, {"total", "5"}}), "3 of 5, {unknown} {");
  EXPECT_EQ(strings.Format("b", {{"n", "7"}}), "77");
}

// A non-string entry costs only itself and the load still succeeds. A file that holds no object,
// or does not exist, makes LoadLanguage return false and leaves English in place of German.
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
