#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_app.h"

namespace lw {

// What the command line asks for: how to launch, and the scenario files to run instead of
// playing.
struct CommandLine {
  LaunchOptions options;
  std::vector<std::string> scenarios;
  // Information lines on the console too; without it the console shows warnings and errors and
  // the rest goes only to the log file.
  bool verbose = false;
};

// Reads the command line. On --help, or on a mistake (an unknown option, `--seconds nan`, an
// empty `--data-dir`, a screenshot into a folder that does not exist), prints the help or the
// reason to `out` or `err`, sets `exitCode` (0 only for --help) and returns nothing.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, int& exitCode);

}  // namespace lw
