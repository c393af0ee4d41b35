/*
 * Turns lists of command-line words into either launch settings or an exit status with text, and
 * checks both outcomes. Each test hands its words to Parse, which runs ParseCommandLine and
 * returns the result, the exit code and both captured streams together. When no line comes back,
 * the exit code tells a mistake (non-zero, reason on err) from a plain request such as help (zero,
 * text on out). When a line does come back, its options are compared with the words given.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace lw {
namespace {

struct Parsed {
  std::optional<CommandLine> line;
  // Starts at -1, so a test that expects 0 fails unless ParseCommandLine stores a status itself.
  int exitCode = -1;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<std::string> args) {
  // Callers pass only the words after the program name; argv[0] is put in here.
  args.insert(args.begin(), "longwatch");
  std::vector<const char*> argv;
  // The pointers look into the strings of args, so args must not change from here until parsing is
  // done. No null pointer closes the array; argc alone marks its end.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  Parsed p;
  p.line = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, p.exitCode);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(CommandLine, MistakesAreRefusedWithTheReasonAndANonZeroStatus) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      // Would never end the run.
      {{"--headless", "--seconds", "nan"}, "positive number of seconds"},
      {{"--headless", "--seconds", "inf"}, "positive number of seconds"},
      {{"--headless", "--seconds", "-1"}, "positive number of seconds"},
      {{"--headless", "--seconds", "0"}, "positive number of seconds"},
      {{"--headless", "--seconds", "soon"}, "positive number of seconds"},
      // Would quietly use the player's real data, or the installed content.
      {{"--headless", "--data-dir", ""}, "must name a folder"},
      {{"--headless", "--content", ""}, "must name a folder"},
      // Would run to the end and then fail to write.
      {{"--seconds", "1", "--screenshot", "/no/such/folder/shot.png"}, "does not exist"},
      {{"--seconds", "1", "--screenshot", "/tmp"}, "is a folder"},
      {{"--seconds", "1", "--screenshot", ""}, "must name a PNG file"},
      {{"--headless", "--seconds", "1", "--screenshot", "shot.png"}, "needs a window"},
      {{"--screenshot", "shot.png"}, "needs --seconds"},
      {{"--max-fps", "-1"}, "--max-fps"},
      {{"--max-fps", "100000"}, "--max-fps"},
      {{"--ui-scale", "2"}, "--ui-scale"},
      {{"--ui-scale", "0.5"}, "--ui-scale"},
      {{"--no-such-option"}, "no-such-option"},
      {{"--check-content", "--dump-schema"}, "cannot go with --dump-schema"},
      {{"--check-content", "a", "b"}, "b"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets keep an empty argument visible: "--data-dir" followed by "" shows as "[--data-dir]
    // [] ".
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.line);
    EXPECT_NE(p.exitCode, 0);
    EXPECT_NE(p.err.find(c.reason), std::string::npos) << p.err;
  }
}

TEST(CommandLine, GoodOptionsReachTheLaunchOptions) {
  // The screenshot's folder has to exist, since a missing one is refused, so the test borrows the
  // system's temporary folder.
  const auto folder = std::filesystem::temp_directory_path();
  const Parsed p = Parse({"--seconds", "2.5", "--data-dir", "saves", "--max-fps", "30",
                          "--screenshot", (folder / "shot.png").string(), "--seed", "7",
                          "--language", "de", "--ui-scale", "1.25"});
  ASSERT_TRUE(p.line) << p.err;
  EXPECT_EQ(p.exitCode, 0);
  const LaunchOptions& o = p.line->options;
  // 2.5, like 1.25 below, is exact in binary, so plain equality is enough.
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.dataDir, "saves");
  EXPECT_EQ(o.maxFps, 30);
  EXPECT_EQ(o.screenshot, folder / "shot.png");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.language, "de");
  EXPECT_EQ(o.uiScale, 1.25f);

  const Parsed plain = Parse({"--headless"});
  ASSERT_TRUE(plain.line);
  // Options that were not given stay unset, which keeps them apart from a given value.
  EXPECT_FALSE(plain.line->options.seconds);
  EXPECT_FALSE(plain.line->options.maxFps);
  EXPECT_FALSE(plain.line->options.uiScale);
  EXPECT_TRUE(plain.line->options.language.empty());
  EXPECT_TRUE(plain.line->options.dataDir.empty());
  EXPECT_FALSE(plain.line->verbose);
  EXPECT_TRUE(Parse({"--headless", "--verbose"}).line->verbose);
  EXPECT_FALSE(plain.line->options.gles);
  EXPECT_TRUE(Parse({"--gles"}).line->options.gles);
}

TEST(CommandLine, HelpAndVersionAreNotMistakes) {
  const Parsed p = Parse({"--help"});
  EXPECT_FALSE(p.line);
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_NE(p.out.find("--max-fps"), std::string::npos);
  EXPECT_NE(p.out.find("--check-content"), std::string::npos);

  const Parsed version = Parse({"--version"});
  EXPECT_FALSE(version.line);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "longwatch " LW_VERSION "\n");
}

// The designer tools take their folder or file, or fall back: the content folder the game would
// read, and the console.
TEST(CommandLine, DesignerToolsTakeAnOptionalPath) {
  struct Case {
    std::vector<std::string> args;
    // No value means the tool was not asked for; an empty path means it was asked for without a
    // path.
    std::optional<std::filesystem::path> check;
    std::optional<std::filesystem::path> schema;
  };
  // With "--content game/content" the check falls back to that folder. In "--check-content
  // --verbose" the second word is an option, so it is not taken as the path.
  const Case cases[] = {
      {{"--headless"}, std::nullopt, std::nullopt},
      {{"--check-content"}, "", std::nullopt},
      {{"--check-content", "mods/content"}, "mods/content", std::nullopt},
      {{"--content", "game/content", "--check-content"}, "game/content", std::nullopt},
      {{"--check-content", "--verbose"}, "", std::nullopt},
      {{"--dump-schema"}, std::nullopt, ""},
      {{"--dump-schema", "scene.schema.json"}, std::nullopt, "scene.schema.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.line) << p.err;
    EXPECT_EQ(p.line->checkContent, c.check);
    EXPECT_EQ(p.line->dumpSchema, c.schema);
  }
}

}  // namespace
}  // namespace lw
