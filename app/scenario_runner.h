#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "platform/core/log.h"
#include "platform/services/ad_driver.h"

namespace lw {

class ComponentRegistry;

// An exception the game threw while a step ran its frames; says which frame and what.
struct FrameError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one step of a scenario sees: the running game and the scenario's log capture.
struct ScenarioContext {
  GameApp& game;
  const ComponentRegistry& registry;
  LogCapture& log;
  float frameTime;

  World& world() { return game.world(); }
  // An object by path: names from an object down ("Canvas/Panel/Button"), "[k]" for the k-th
  // child; inactive objects count. Null when nothing matches.
  SceneObject* Find(std::string_view path) const;
  // Runs `count` frames; an exception from the game stops them as a FrameError.
  void Frames(int count);
  // What the ad steps drive the simulated networks with; made on first use, gone before the game.
  services::AdDriver& ads();

  std::unique_ptr<services::AdDriver> adDriver;
};

// The outcome of one step: checks give a line each; plain actions only when they fail.
struct StepOutcome {
  bool isCheck = false;
  bool passed = true;
  std::string what;      // "expect_scene MainMenu"
  std::string expected;  // for failures
  std::string got;
  std::string message;  // a failure that is not a comparison ("no object at path X")

  static StepOutcome Done() { return {}; }
  static StepOutcome Check(std::string what, bool passed, std::string expected, std::string got);
  static StepOutcome Fail(std::string what, std::string message);
};

using StepHandler = std::function<StepOutcome(const nlohmann::json& step, ScenarioContext&)>;

// Runs scenario files headless and prints "ok N - what" / "not ok N - what: expected X, got Y"
// lines, then "N passed, N failed".
class ScenarioRunner {
 public:
  ScenarioRunner(LaunchOptions base, const ComponentRegistry& registry, std::ostream& out);

  // Steps are found by their first key that names a registered step.
  void RegisterStep(std::string name, StepHandler handler);

  void RunFile(const std::filesystem::path& file);
  void RunText(const std::string& text, const std::string& label);
  int passed() const { return passed_; }
  int failed() const { return failed_; }
  // Prints the summary line; returns the exit status (0 only when every check passed).
  int Finish();

 private:
  void Report(const StepOutcome& outcome);
  void RegisterBuiltInSteps();

  LaunchOptions base_;
  const ComponentRegistry& registry_;
  std::ostream& out_;
  std::map<std::string, StepHandler, std::less<>> steps_;
  int passed_ = 0;
  int failed_ = 0;
  int number_ = 0;
};

}  // namespace lw
