#include <iostream>

#include "app/autoplay/autoplay_runner.h"
#include "app/command_line.h"
#include "app/content_check.h"
#include "app/game_app.h"
#include "app/registration.h"
#include "app/scenario_runner.h"
#include "app/schema_dump.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto commandLine = lw::ParseCommandLine(argc, argv, std::cout, std::cerr, exitCode);
  if (!commandLine) return exitCode;
  const lw::LaunchOptions& options = commandLine->options;

  lw::ComponentRegistry& registry = lw::ComponentRegistry::Global();
  lw::RegisterAllComponents(registry);

  if (commandLine->dumpSchema) {
    return lw::RunSchemaDump(registry, *commandLine->dumpSchema, std::cout, std::cerr);
  }
  if (commandLine->checkContent) {
    // The report lists every problem once; the log lines the loader writes on the way would
    // repeat them.
    if (!commandLine->verbose) lw::Log::SetConsoleEnabled(false);
    const std::filesystem::path dir = commandLine->checkContent->empty()
                                          ? lw::DefaultContentDirectory()
                                          : *commandLine->checkContent;
    return lw::RunContentCheck(dir, registry, std::cout);
  }

  if (!commandLine->scenarios.empty()) {
    lw::ScenarioRunner runner(options, registry, std::cout);
    for (const std::string& file : commandLine->scenarios) runner.RunFile(file);
    return runner.Finish();
  }

  if (!commandLine->autoplay.empty()) {
    // The bot's lines are the report; the game's own go to the log file unless asked for.
    if (!commandLine->verbose) lw::Log::SetConsoleLevel(lw::LogLevel::Error);
    lw::autoplay::AutoplayOptions autoplay;
    autoplay.mission = commandLine->autoplay;
    autoplay.difficulty = commandLine->difficulty;
    autoplay.standStill = commandLine->standStill;
    return lw::autoplay::RunAutoplay(options, autoplay, registry, std::cout);
  }

  // A player's console shows what needs their attention; the log file keeps everything.
  if (!commandLine->verbose) lw::Log::SetConsoleLevel(lw::LogLevel::Warning);

  if (!options.headless && !lw::DisplayAvailable()) {
    std::cerr << "longwatch: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                 "Run it without a window with:  longwatch --headless\n";
    return 2;
  }

  lw::GameApp game(options, registry);
  if (!game.Start()) return 1;
  return game.Run();
}
