/*
 * Turns the program's arguments into a CommandLine with the CLI11 library. Validators judge single
 * values during the parse, and the rules that span several options are checked straight after it.
 * Both kinds of failure throw the same family of exceptions, so one handler prints the message and
 * sets the exit code. Values that must be told apart from "not given" wait in locals and are
 * copied into the result only once everything has passed.
 */
#include "app/command_line.h"

#include <cmath>
#include <filesystem>

#include <CLI/CLI.hpp>

namespace lw {
namespace {

// A number of seconds a run can reach: NaN and infinity would never end it.
const CLI::Validator kFiniteSeconds(
    [](std::string& text) -> std::string {
      double seconds = 0.0;
      // A validator returns an empty string to accept. "nan" and "inf" can convert to a double, so
      // the finite test is needed after the conversion; "0.5" passes and "0" does not.
      if (!CLI::detail::lexical_cast(text, seconds) || !std::isfinite(seconds) || seconds <= 0.0)
        return "must be a positive number of seconds, got " + text;
      return {};
    },
    "SECONDS > 0");

// An empty folder name would quietly fall back to the player's real data directory.
const CLI::Validator kFolderName(
    [](std::string& text) -> std::string {
      if (text.empty()) return "must name a folder (it is empty)";
      return {};
    },
    "FOLDER");

// The screenshot is written at the end of the run; a folder that is not there fails now, not
// after the run seemed to work.
const CLI::Validator kWritablePngPath(
    [](std::string& text) -> std::string {
      // Only the folder has to exist; the file itself may or may not be there already.
      if (text.empty()) return "must name a PNG file (it is empty)";
      const std::filesystem::path file(text);
      // A bare "shot.png" has no parent path, so the current folder is checked instead;
      // "out/shot.png" checks "out".
      const std::filesystem::path folder =
          file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
      // With an error code the file system calls do not throw; a folder that cannot be examined
      // simply counts as absent.
      std::error_code ec;
      if (!std::filesystem::is_directory(folder, ec))
        return "the folder " + folder.string() + " does not exist";
      if (std::filesystem::is_directory(file, ec)) return text + " is a folder, not a file";
      return {};
    },
    "FILE.png");

}  // namespace

std::string VersionText() {
  return std::string("longwatch ") + LW_VERSION;
}

// The options are bound to these locals by reference and filled during the parse. The exit code is
// set on both ways out, so the caller need not preset it.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                            std::ostream& err, int& exitCode) {
  CLI::App cli{"Longwatch: a first-person sniper and stealth mission game"};
  CommandLine result;
  LaunchOptions& options = result.options;
  std::string dataDir;
  std::string contentDir;
  double seconds = 0.0;
  // 0 is a real choice here, no cap, so the value alone cannot show whether the option was given;
  // maxFpsOpt does that below.
  int maxFps = 0;
  std::string screenshot;
  std::string adsConfig;
  cli.add_flag("--headless", options.headless, "Run without a window, sound or video output");
  cli.add_flag("--gles", options.gles,
               "Draw with OpenGL ES 3.0, as on phones (falls back to desktop OpenGL)");
  cli.add_option("--data-dir", dataDir, "Where saved games, settings and the log are kept")
      ->check(kFolderName);
  cli.add_option("--content", contentDir, "The content folder (build list, scenes, assets)")
      ->check(kFolderName);
  cli.add_option("--scene", options.scene, "Start in this scene instead of the first one");
  auto* secondsOpt = cli.add_option("--seconds", seconds, "Run this much game time, then quit")
                         ->check(kFiniteSeconds);
  auto* maxFpsOpt =
      cli.add_option("--max-fps", maxFps,
                     "Frames per second at most when the screen does not pace the game "
                     "(0: no cap; default: the maxFrameRate preference, else 60)")
          ->check(CLI::Range(0, kMaxFrameRateLimit));
  cli.add_flag("--offline", options.offline, "Behave as if the internet cannot be reached");
  cli.add_flag("--verbose", result.verbose,
               "Show information lines on the console as well as warnings and errors");
  cli.add_option("--seed", options.seed, "Seed of the random numbers, for repeatable runs");
  auto* screenshotOpt =
      cli.add_option("--screenshot", screenshot, "With --seconds: write the last frame as a PNG")
          ->check(kWritablePngPath);
  cli.add_option("--ads-config", adsConfig,
                 "Simulated ad network behaviour (JSON), over the content's")
      ->check(CLI::ExistingFile);
  cli.add_option("--language", options.language,
                 "Show texts in this language (content/strings/<language>.json)");
  float uiScale = 1.0f;
  // Both ends of the range are allowed. The scale is passed on only when the option is given.
  auto* uiScaleOpt = cli.add_option("--ui-scale", uiScale, "Draw the UI this much larger")
                         ->check(CLI::Range(0.75f, 1.5f));
  // The target is a vector, so several files can be named, and each must exist.
  cli.add_option("--scenario", result.scenarios, "Run these scenario files headless and report")
      ->check(CLI::ExistingFile);
  std::string checkDir;
  // Expecting 0 to 1 values lets the option stand alone. checkDir then stays empty, while checkOpt
  // still tells that it was given.
  auto* checkOpt = cli.add_option("--check-content", checkDir,
                                  "Check every scene and template of the content folder (DIR, "
                                  "else --content, else the default) and list every problem")
                       ->expected(0, 1)
                       ->type_name("[DIR]");
  std::string schemaFile;
  auto* schemaOpt =
      cli.add_option("--dump-schema", schemaFile,
                     "Write the JSON Schema of scene and template files to FILE (else the console)")
          ->expected(0, 1)
          ->type_name("[FILE]");
  auto* autoplayOpt =
      cli.add_option("--autoplay", result.autoplay,
                     "Let the bot play this mission (its scene name) from the main menu; the exit "
                     "status is 0 only when it wins")
          ->type_name("MISSION");
  // Only negative numbers are refused here; the number of rows is not checked against the menu.
  auto* difficultyOpt =
      cli.add_option("--difficulty", result.difficulty,
                     "With --autoplay: the difficulty row the bot picks in the options (from 0)")
          ->check(CLI::NonNegativeNumber);
  auto* standStillOpt =
      cli.add_flag("--autoplay-stand-still", result.standStill,
                   "With --autoplay: never shoot, and stand still once under fire");
  cli.set_version_flag("--version", VersionText(), "Print the name and version, then quit");
  try {
    cli.parse(argc, argv);
    // An option tests true once it appeared on the command line, whatever its value. These checks
    // stay inside the try so that they are reported like parse errors.
    if (*screenshotOpt && options.headless)
      throw CLI::ValidationError("--screenshot", "needs a window; it cannot go with --headless");
    if (*screenshotOpt && !*secondsOpt)
      throw CLI::ValidationError("--screenshot", "needs --seconds: the last frame of a timed run");
    if (*checkOpt && *schemaOpt)
      throw CLI::ValidationError("--check-content", "cannot go with --dump-schema");
    if ((*difficultyOpt || *standStillOpt) && !*autoplayOpt)
      throw CLI::ValidationError("--difficulty", "goes with --autoplay MISSION");
    // The empty test catches a mission given as an empty string, which would otherwise look the
    // same as no --autoplay.
    if (*autoplayOpt &&
        (result.autoplay.empty() || !result.scenarios.empty() || *checkOpt || *schemaOpt))
      throw CLI::ValidationError("--autoplay",
                                 "needs a mission and cannot go with --scenario, --check-content "
                                 "or --dump-schema");
    if ((*checkOpt || *schemaOpt) && !result.scenarios.empty())
      throw CLI::ValidationError("--scenario", "cannot go with --check-content or --dump-schema");
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as exceptions. exit prints them to out and returns 0,
    // while real mistakes go to err with a nonzero code.
    exitCode = cli.exit(e, out, err);
    return std::nullopt;
  }
  // An empty path means the option was not given, which holds because kFolderName refuses an empty
  // name.
  options.dataDir = dataDir;
  options.contentDir = contentDir;
  if (*secondsOpt) options.seconds = seconds;
  if (*maxFpsOpt) options.maxFps = maxFps;
  if (*uiScaleOpt) options.uiScale = uiScale;
  options.screenshot = screenshot;
  options.adsConfig = adsConfig;
  // Must follow the contentDir assignment, which it may read. A bare --check-content with
  // "--content game" gives "game"; with neither folder named, the path is empty but still set, so
  // the check is still asked for.
  if (*checkOpt)
    result.checkContent = checkDir.empty() ? options.contentDir : std::filesystem::path(checkDir);
  // A bare --dump-schema stores an empty path, which differs from no value at all: the first asks
  // for the console, the second for no schema.
  if (*schemaOpt) result.dumpSchema = schemaFile;
  exitCode = 0;
  return result;
}

}  // namespace lw
