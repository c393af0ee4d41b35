#include <iostream>

#include <CLI/CLI.hpp>

#include "app/game_app.h"
#include "app/registration.h"
#include "app/scenario_runner.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"

int main(int argc, char** argv) {
  CLI::App cli{"Longwatch: a first-person sniper and stealth mission game"};
  lw::LaunchOptions options;
  std::string dataDir;
  std::string contentDir;
  double seconds = 0.0;
  std::vector<std::string> scenarios;
  std::string screenshot;
  std::string adsConfig;
  cli.add_flag("--headless", options.headless, "Run without a window, sound or video output");
  cli.add_option("--data-dir", dataDir, "Where saved games, settings and the log are kept");
  cli.add_option("--content", contentDir, "The content folder (build list, scenes, assets)");
  cli.add_option("--scene", options.scene, "Start in this scene instead of the first one");
  auto* secondsOpt = cli.add_option("--seconds", seconds, "Run this much game time, then quit")
                         ->check(CLI::PositiveNumber);
  cli.add_flag("--offline", options.offline, "Behave as if the internet cannot be reached");
  cli.add_option("--seed", options.seed, "Seed of the random numbers, for repeatable runs");
  cli.add_option("--screenshot", screenshot, "With --seconds: write the last frame as a PNG");
  cli.add_option("--ads-config", adsConfig,
                 "Simulated ad network behaviour (JSON), over the content's")
      ->check(CLI::ExistingFile);
  cli.add_option("--scenario", scenarios, "Run these scenario files headless and report")
      ->check(CLI::ExistingFile);
  CLI11_PARSE(cli, argc, argv);

  options.dataDir = dataDir;
  options.contentDir = contentDir;
  if (*secondsOpt) options.seconds = seconds;
  options.screenshot = screenshot;
  options.adsConfig = adsConfig;

  lw::ComponentRegistry& registry = lw::ComponentRegistry::Global();
  lw::RegisterAllComponents(registry);

  if (!scenarios.empty()) {
    lw::ScenarioRunner runner(options, registry, std::cout);
    for (const std::string& file : scenarios) runner.RunFile(file);
    return runner.Finish();
  }

  if (!options.headless && !lw::DisplayAvailable()) {
    std::cerr << "longwatch: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                 "Run it without a window with:  longwatch --headless\n";
    return 2;
  }

  lw::GameApp game(options, registry);
  if (!game.Start()) return 1;
  return game.Run();
}
