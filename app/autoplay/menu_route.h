#pragma once

// From the main menu into a mission the way a player gets there: the options' difficulty row,
// NEW GAME, the mission's entry in the level list, the gun, the booster screen's start. Each
// step clicks one button once it shows; the loading screen then brings the mission.

#include <functional>
#include <string>
#include <vector>

namespace lw {
class SceneObject;
}

namespace lw::autoplay {

class BotControls;
class ScreenReader;

class MenuRoute {
 public:
  MenuRoute(std::string mission, int difficulty);

  // One frame of the route; `dt` is real seconds. False once a step waited too long, with
  // `problem()` saying which.
  bool Tick(const ScreenReader& screen, BotControls& controls, float dt);
  bool finished() const { return step_ >= steps_.size(); }
  const std::string& problem() const { return problem_; }

 private:
  struct Step {
    std::string what;
    std::function<SceneObject*(const ScreenReader&)> find;
    // True when the screen shows the step is already so (the row already chosen).
    std::function<bool(const ScreenReader&)> alreadyDone;
  };

  static constexpr float kStepTimeout = 20.0f;  // seconds a button may take to show
  static constexpr float kSettle = 0.3f;        // after a click, for the menu's animation
  static constexpr float kKeySettle = 0.05f;    // between key taps: each is seen a frame later
  static constexpr int kMaxTabs = 60;

  std::vector<Step> steps_;
  std::size_t step_ = 0;
  float waited_ = 0.0f;
  float settle_ = 0.0f;
  std::string problem_;
  std::string lastRefusal_;  // why the last click did not land
  bool byKeys_ = false;      // the step's button is covered: reach it with Tab and Return
  int tabs_ = 0;
};

}  // namespace lw::autoplay
