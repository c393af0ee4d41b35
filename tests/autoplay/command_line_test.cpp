/*
 * Runs ParseCommandLine on the autoplay options: a sound line must fill in the mission and its
 * settings, and a faulty one must give no result, a non-zero code and a reason.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace lw {
namespace {

// The program's name goes in first because argv[0] holds it by custom. It must be inserted before
// the pointers are taken, since changing `args` afterwards could leave them dangling.
std::optional<CommandLine> Parse(std::vector<std::string> args, std::string& err, int& code) {
  args.insert(args.begin(), "longwatch");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream errors;
  auto line = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, errors, code);
  err = errors.str();
  return line;
}

TEST(AutoplayCommandLine, TheMissionDifficultyAndStandStillAreRead) {
  std::string err;
  int code = -1;
  auto line = Parse({"--headless", "--autoplay", "HeliDrop", "--difficulty", "3",
                     "--autoplay-stand-still", "--seed", "9"},
                    err, code);
  ASSERT_TRUE(line) << err;
  EXPECT_EQ(line->autoplay, "HeliDrop");
  EXPECT_EQ(line->difficulty, 3);
  EXPECT_TRUE(line->standStill);
  EXPECT_EQ(line->options.seed, 9u);
  // A second parse with the mission alone shows the defaults, with nothing carried over from the
  // first.
  line = Parse({"--autoplay", "Outpost"}, err, code);
  ASSERT_TRUE(line) << err;
  EXPECT_EQ(line->difficulty, 0) << "the first row unless told";
  EXPECT_FALSE(line->standStill);
}

TEST(AutoplayCommandLine, MistakesAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--difficulty", "2"}, "goes with --autoplay"},
      {{"--autoplay-stand-still"}, "goes with --autoplay"},
      {{"--autoplay", "Outpost", "--difficulty", "-1"}, "--difficulty"},
      {{"--autoplay", ""}, "needs a mission"},
      {{"--autoplay", "Outpost", "--dump-schema"}, "cannot go with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::string err;
    int code = -1;
    EXPECT_FALSE(Parse(c.args, err, code));
    EXPECT_NE(code, 0);
    // Only a fragment of the message is compared, enough to tell which rule refused the line.
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace lw
