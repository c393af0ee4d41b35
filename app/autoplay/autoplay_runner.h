#pragma once

// Plays one mission from the main menu to its results screen with the bot at the controls,
// printing a line per objective done and the result. Headless, or in a window when the launch
// options ask for one.

#include <ostream>
#include <string>

#include "app/launch_options.h"

namespace lw {
class ComponentRegistry;
}

namespace lw::autoplay {

struct AutoplayOptions {
  std::string mission;  // the mission's scene, as the level list names it ("Outpost")
  int difficulty = 0;   // the options' difficulty row
  bool standStill = false;
  double maxSeconds = 1200.0;  // game time before the bot gives up
};

// Returns the exit status: 0 only when the mission was won.
int RunAutoplay(LaunchOptions launch, const AutoplayOptions& options,
                const ComponentRegistry& registry, std::ostream& out);

}  // namespace lw::autoplay
