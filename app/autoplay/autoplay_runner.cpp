/*
 * Drives a whole game from one loop: each pass reads the screen, lets MenuRoute act until the
 * wanted scene is active and MissionPlan after that, then advances the game by one frame. The
 * order matters, because injected input is seen only by the frame that follows. Every ending of
 * the loop goes through `finish`, which prints the result and gives the exit status.
 */
#include "app/autoplay/autoplay_runner.h"

#include <cstdio>
#include <exception>

#include "app/autoplay/bot_controls.h"
#include "app/autoplay/menu_route.h"
#include "app/autoplay/mission_plan.h"
#include "app/autoplay/objective_log.h"
#include "app/autoplay/screen_reader.h"
#include "app/game_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/net/web_client.h"

namespace lw::autoplay {
namespace {

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

}  // namespace

int RunAutoplay(LaunchOptions launch, const AutoplayOptions& options,
                const ComponentRegistry& registry, std::ostream& out) {
  // `launch` is a copy, so filling in defaults leaves the caller's options alone.
  if (launch.scene.empty()) launch.scene = "MainMenu";
  if (launch.dataDir.empty()) launch.inMemoryPrefs = true;
  if (!launch.headless && !DisplayAvailable()) launch.headless = true;
  GameApp game(launch, registry);
  // The bot plays offline: nothing it does needs the internet.
  game.world().GetService<WebClient>().SetNetworkAllowed(false);
  if (!game.Start()) {
    out << "mission failed: the game did not start" << std::endl;
    return 1;
  }
  World& world = game.world();
  ScreenReader screen(world);
  BotControls controls(world);
  const int rows = screen.DifficultyCount();
  // With 3 rows, 0 to 2 pass and 3 ends with status 2, distinct from the 1 of a failed run. When
  // no rows are read, the value goes to MenuRoute unchecked.
  if (rows > 0 && (options.difficulty < 0 || options.difficulty >= rows)) {
    out << "mission failed: there are " << rows << " difficulty rows (0 to " << rows - 1
        << "), not " << options.difficulty << std::endl;
    return 2;
  }
  MenuRoute route(options.mission, options.difficulty);
  MissionPlan plan(world, {options.standStill, launch.seed});
  ObjectiveLog objectives(out);
  bool inMission = false;
  double missionStart = 0.0;
  const float dt = launch.frameTime;

  auto finish = [&](bool won, const std::string& message) {
    const double t = world.clock().time() - missionStart;
    if (won) {
      objectives.MissionWon(t);
      out << "mission won in " << Seconds(t) << " s" << std::endl;
    } else {
      out << "mission failed: " << message << std::endl;
    }
    return won ? 0 : 1;
  };

  try {
    while (!world.app().quitRequested()) {
      const std::string scene = screen.activeScene();
      if (!inMission) {
        if (scene == options.mission) {
          inMission = true;
          missionStart = world.clock().time();
          // Keys held on the way through the menus would otherwise stay down in the mission.
          controls.ReleaseAllKeys();
        } else if (!route.Tick(screen, controls,
                               world.clock().unscaledDeltaTime() > 0.0f
                                   ? world.clock().unscaledDeltaTime()
                                   : dt)) {
          return finish(false, route.problem());
        }
      }
      // Not an else: the pass that enters the mission also takes its first step, at t = 0.
      if (inMission) {
        const double t = world.clock().time() - missionStart;
        if (scene != options.mission)
          return finish(false, "the game left the mission for " + scene);
        // Tested before the time limit, so a result that appears just as time runs out still
        // counts.
        if (auto result = screen.Result()) {
          // Logs objectives completed in the last frame ahead of the result line.
          objectives.Observe(screen, t);
          return finish(result->won, result->message.empty()
                                         ? result->title
                                         : result->title + ": " + result->message);
        }
        objectives.Observe(screen, t);
        if (t > options.maxSeconds)
          return finish(false, "the bot ran out of time after " + Seconds(t) + " s");
        plan.Tick(screen, controls, world.clock().deltaTime(), t);
      } else if (world.clock().unscaledTime() > 120.0) {
        // Measured in unscaled time, so a paused or slowed menu cannot put the limit off.
        return finish(false, "the mission " + options.mission + " never started");
      }
      if (!game.Frame(dt)) return finish(false, "the window was closed");
    }
  } catch (const std::exception& e) {
    return finish(false, std::string("the game threw: ") + e.what());
  }
  return finish(false, "the game quit");
}

}  // namespace lw::autoplay
