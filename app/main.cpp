#include <iostream>

#include "app/command_line.h"
#include "app/game_app.h"
#include "app/registration.h"
#include "app/scenario_runner.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto commandLine = lw::ParseCommandLine(argc, argv, std::cout, std::cerr, exitCode);
  if (!commandLine) return exitCode;
  const lw::LaunchOptions& options = commandLine->options;

  lw::ComponentRegistry& registry = lw::ComponentRegistry::Global();
  lw::RegisterAllComponents(registry);

  if (!commandLine->scenarios.empty()) {
    lw::ScenarioRunner runner(options, registry, std::cout);
    for (const std::string& file : commandLine->scenarios) runner.RunFile(file);
    return runner.Finish();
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
