#pragma once

#include <filesystem>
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
  // --check-content [DIR]: check every scene and template of DIR (empty: the --content folder,
  // else the default one) and report, instead of playing.
  std::optional<std::filesystem::path> checkContent;
  // --dump-schema [FILE]: write the JSON Schema of scene files to FILE (empty: standard output)
  // instead of playing.
  std::optional<std::filesystem::path> dumpSchema;
  // --autoplay MISSION: the bot plays the mission from the main menu instead of a person.
  std::string autoplay;
  int difficulty = 0;       // --difficulty N: the options' difficulty row the bot picks
  bool standStill = false;  // --autoplay-stand-still: no shot, and it stands once under fire
};

// "longwatch 0.1.0": the name and the version the build was made with.
std::string VersionText();

// Reads the command line. On --help or --version, or on a mistake (an unknown option, `--seconds
// nan`, an empty `--data-dir`, a screenshot into a folder that does not exist), prints the help or
// the reason to `out` or `err`, sets `exitCode` (0 only for --help and --version) and returns
// nothing.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, int& exitCode);

}  // namespace lw
