// Headless frame time of the Outpost grown to N sets of (a patrolling soldier on its own route, a
// trigger volume, a static box, a button), plus N/5 security cameras and 2N widgets.
//
// The mission is the shipped Outpost scene with those objects added, written to a scratch content
// folder (a copy of the real content). The game runs it through the scenario
// runner, as the tests do: the intro is skipped by clicks, a few seconds settle it, then each
// benchmark iteration is one frame. Median and 99th percentile frame times are reported in
// milliseconds as counters.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "app/registration.h"
#include "app/scenario_runner.h"
#include "platform/data/content.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/nav/nav_mesh.h"

namespace lw {
namespace {

using Json = nlohmann::json;

// Spread over the Outpost's 120 m ground, clear of the compound in the middle.
glm::vec2 Spot(int i, int count) {
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
  const float step = 100.0f / static_cast<float>(side);
  return {-50.0f + step * static_cast<float>(i % side),
          -50.0f + step * static_cast<float>(i / side)};
}

Json Vec3(float x, float y, float z) {
  return Json::array({x, y, z});
}

// A copy of `object` with every id inside it (and every reference to those ids) given `suffix`.
void Suffix(Json& node, const std::vector<std::string>& ids, const std::string& suffix) {
  if (node.is_object()) {
    for (auto& [key, value] : node.items()) {
      if ((key == "id" || key == "ref") && value.is_string() &&
          std::find(ids.begin(), ids.end(), value.get<std::string>()) != ids.end()) {
        value = value.get<std::string>() + suffix;
      } else {
        Suffix(value, ids, suffix);
      }
    }
  } else if (node.is_array()) {
    for (Json& item : node) Suffix(item, ids, suffix);
  }
}

void CollectIds(const Json& node, std::vector<std::string>& ids) {
  if (node.is_object()) {
    if (node.contains("id") && node["id"].is_string()) ids.push_back(node["id"]);
    for (const auto& [key, value] : node.items()) CollectIds(value, ids);
  } else if (node.is_array()) {
    for (const Json& item : node) CollectIds(item, ids);
  }
}

Json Widget(const std::string& name, float x, float y, const Json& extra) {
  Json components =
      Json::array({{{"type", "RectTransform"},
                    {"fields",
                     {{"anchorMin", {0, 0}},
                      {"anchorMax", {0, 0}},
                      {"anchoredPosition", {x, y}},
                      {"sizeDelta", {12, 8}}}}},
                   {{"type", "Image"}, {"fields", {{"color", {0.2, 0.2, 0.2, 0.05}}}}}});
  for (const Json& c : extra) components.push_back(c);
  return {{"name", name}, {"components", components}};
}

// The Outpost with `sets` stress sets added.
Json StressOutpost(const std::filesystem::path& content, int sets) {
  Json scene = Json::parse(std::ifstream(content / "scenes/Outpost.json"));
  Json& objects = scene["objects"];
  Json camera;
  for (const Json& o : objects) {
    if (o["name"] == "SecurityCamera1") camera = o;
  }
  std::vector<std::string> cameraIds;
  CollectIds(camera, cameraIds);

  Json buttons = Json::array();
  Json widgets = Json::array();
  for (int i = 0; i < sets; ++i) {
    const std::string n = std::to_string(i);
    const glm::vec2 at = Spot(i, sets);
    objects.push_back({{"name", "StressRoute" + n},
                       {"id", "stressRoute" + n},
                       {"components", {{{"type", "WaypointGroup"}}}},
                       {"children",
                        {{{"name", "A"}, {"position", Vec3(at.x, 0, at.y)}},
                         {{"name", "B"}, {"position", Vec3(at.x + 3, 0, at.y)}}}}});
    objects.push_back(
        {{"template", "templates/soldier.json"},
         {"name", "StressGuard" + n},
         {"position", Vec3(at.x, 0, at.y)},
         {"override",
          {{"EnemyAI", {{"route", {{"ref", "stressRoute" + n}}}, {"walkOnPatrol", true}}}}}});
    objects.push_back({{"name", "StressZone" + n},
                       {"position", Vec3(at.x + 1, 1, at.y + 1.5f)},
                       {"components",
                        {{{"type", "BoxCollider"},
                          {"fields", {{"isTrigger", true}, {"size", Vec3(1.5f, 2, 1.5f)}}}},
                         {{"type", "TriggerEvents"}}}}});
    objects.push_back(
        {{"name", "StressCrate" + n},
         {"position", Vec3(at.x + 1.5f, 0.5f, at.y - 1.5f)},
         {"components",
          {{{"type", "BoxCollider"}},
           {{"type", "MeshRenderer"},
            {"fields", {{"mesh", "Cube"}, {"material", {{"color", {0.5, 0.4, 0.3, 1}}}}}}}}}});
    buttons.push_back(Widget("StressButton" + n, 8.0f + 14.0f * static_cast<float>(i % 80),
                             8.0f + 10.0f * static_cast<float>(i / 80),
                             Json::array({{{"type", "Button"}}})));
    if (i % 5 == 0 && !camera.is_null()) {
      Json copy = camera;
      const std::string suffix = "_s" + n;
      Suffix(copy, cameraIds, suffix);
      copy["name"] = "StressCamera" + n;
      copy["position"] = Vec3(at.x, 4.5f, at.y + 2);
      objects.push_back(copy);
    }
  }
  for (int i = 0; i < 2 * sets; ++i) {
    widgets.push_back(Widget("StressWidget" + std::to_string(i),
                             4.0f + 6.0f * static_cast<float>(i % 200),
                             300.0f + 4.0f * static_cast<float>(i / 200), Json::array()));
  }
  const Json canvasRect = {{"type", "RectTransform"},
                           {"fields",
                            {{"anchorMin", {0, 0}},
                             {"anchorMax", {1, 1}},
                             {"anchoredPosition", {0, 0}},
                             {"sizeDelta", {0, 0}}}}};
  objects.push_back(
      {{"name", "StressCanvas"},
       {"components", {{{"type", "Canvas"}}, canvasRect}},
       {"children",
        {{{"name", "Buttons"}, {"components", {canvasRect}}, {"children", buttons}},
         {{"name", "Widgets"}, {"components", {canvasRect}}, {"children", widgets}}}}});
  return scene;
}

// A scratch content folder: a copy of the real one, with the Outpost replaced.
std::filesystem::path WriteStressContent(int sets) {
  const std::filesystem::path real = DefaultContentDirectory();
  const auto root = std::filesystem::temp_directory_path() /
                    ("lw_stress_" + std::to_string(::getpid()) + "_" + std::to_string(sets));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "scenes");
  // Copies, not links: the content reader refuses paths that lead out of its folder.
  std::filesystem::copy(
      real, root,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::ofstream(root / "scenes/Outpost.json") << StressOutpost(real, sets).dump();
  return root;
}

const ComponentRegistry& Registry() {
  static ComponentRegistry* registry = [] {
    auto* r = new ComponentRegistry();
    RegisterAllComponents(*r);
    return r;
  }();
  return *registry;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// One benchmark iteration is one headless frame of the running mission. The first frames (the
// load, the skipped intro, the navigation bake) are run before timing starts.
void RunMission(benchmark::State& state, int sets, double settleSeconds) {
  const std::filesystem::path content =
      sets > 0 ? WriteStressContent(sets) : DefaultContentDirectory();
  LaunchOptions options;
  options.headless = true;
  options.inMemoryPrefs = true;
  options.offline = true;
  options.contentDir = content;
  std::ostringstream report;
  ScenarioRunner runner(options, Registry(), report);
  std::vector<double> frames;
  std::chrono::steady_clock::time_point measured;
  runner.RegisterStep("measure", [&](const Json&, ScenarioContext& c) {
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      c.Frames(1);
      frames.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    measured = std::chrono::steady_clock::now();
    return StepOutcome::Done();
  });
  std::ostringstream scenario;
  scenario << R"({ "name": "stress", "start": "Outpost",
    "prefs": { "firstTime": 1, "gameSound": 0, "playloadedGame": 0, "ww": 1 },
    "steps": [ { "seconds": 1 }, { "click": "Intro/IntroCanvas/SkipButton" }, { "frames": 2 },
      { "click": "Intro/IntroCanvas/DoublePower/NoThanksButton" }, { "frames": 2 },
      { "click": "Intro/IntroCanvas/Map/CloseMapButton" }, { "seconds": )"
           << settleSeconds << R"( }, { "measure": true } ] })";
  runner.RunText(scenario.str(), "stress.json");
  // What is left of the run after the last frame is closing the game: every scene unloaded.
  const double unloadMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - measured)
          .count();
  runner.Finish();
  if (frames.empty()) {
    state.SkipWithError(("the mission did not run: " + report.str()).c_str());
  }
  state.counters["median_ms"] = Percentile(frames, 0.5);
  state.counters["p99_ms"] = Percentile(frames, 0.99);
  state.counters["sets"] = sets;
  state.counters["unload_ms"] = unloadMs;
  if (sets > 0) std::filesystem::remove_all(content);
}

void BM_OutpostFrame(benchmark::State& state) {
  RunMission(state, 0, 2.0);
}
BENCHMARK(BM_OutpostFrame)->Unit(benchmark::kMillisecond)->Iterations(600)->UseRealTime();

void BM_StressFrame(benchmark::State& state) {
  RunMission(state, static_cast<int>(state.range(0)), 2.0);
}
BENCHMARK(BM_StressFrame)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();

// The frames after a mission opened from the loading screen appears, the way the menus open it:
// the frame that activates it (every Awake and OnEnable) and the 60 after it (every Start, the
// first paths), each frame at a 60 Hz pace. Each iteration is a fresh game; reported are the worst
// frame of the worst run
// (`max_ms`), the median run's worst frame and the activation frame. With `bakeDuringLoad` off the
// navigation service is dropped before the load, so the mesh is baked when the first walker
// asks for it, as before the loading screen baked it.
void BM_FramesAfterLoad(benchmark::State& state, const char* scene, bool bakeDuringLoad) {
  LaunchOptions options;
  options.headless = true;
  options.inMemoryPrefs = true;
  options.offline = true;
  std::vector<double> worst;
  std::vector<double> activation;
  std::string problem;
  for (auto _ : state) {
    std::ostringstream report;
    ScenarioRunner runner(options, Registry(), report);
    runner.RegisterStep("measure", [&](const Json&, ScenarioContext& c) {
      if (!bakeDuringLoad) c.world().RemoveService<Navigation>();
      double slowest = 0.0;
      bool active = false;
      int after = 0;
      for (int frame = 0; frame < 100000 && after <= 60; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        c.Frames(1);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        // At the pace of a 60 Hz frame loop, the loading screen's frames included, so a worker
        // has the time it would have in the game.
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        if (!active && c.world().scenes().activeSceneName() == scene) {
          active = true;
          activation.push_back(ms);
        }
        if (!active) continue;
        slowest = std::max(slowest, ms);
        ++after;
      }
      if (!active) return StepOutcome::Fail("measure", "the scene never appeared");
      worst.push_back(slowest);
      return StepOutcome::Done();
    });
    std::ostringstream scenario;
    scenario << R"({ "name": "load", "start": "LoadingScreen",
      "prefs": { "firstTime": 1, "gameSound": 0, "playloadedGame": 0, "ww": 1, "sceneToLoad": ")"
             << scene << R"(" }, "steps": [ { "measure": true } ] })";
    runner.RunText(scenario.str(), "load.json");
    runner.Finish();
    if (worst.size() < activation.size() || worst.empty()) problem = report.str();
  }
  if (!problem.empty()) state.SkipWithError(("the load did not finish: " + problem).c_str());
  state.counters["max_ms"] = worst.empty() ? 0.0 : *std::max_element(worst.begin(), worst.end());
  state.counters["median_max_ms"] = Percentile(worst, 0.5);
  state.counters["activation_ms"] = Percentile(activation, 0.5);
}
BENCHMARK_CAPTURE(BM_FramesAfterLoad, Outpost, "Outpost", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FramesAfterLoad, Outpost_bakedOnFirstUse, "Outpost", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Loading a shipped scene into a fresh world, the way the game's first load does (checking and
// building it, Awake and OnEnable of everything in it); the world's teardown is not timed.
void BM_LoadScene(benchmark::State& state, const char* scene) {
  const std::filesystem::path content = DefaultContentDirectory();
  for (auto _ : state) {
    auto world = std::make_unique<World>();
    world->app().SetHeadless(true);
    auto loader = ContentLoader::Create(content, Registry());
    world->scenes().SetSource(loader);
    world->scenes().SetBuildList({scene});
    Registry().InstallDispatcher(*world);
    Resources::SetLoader(loader);
    const bool loaded = world->scenes().LoadSceneNow(scene);
    state.PauseTiming();
    if (!loaded) state.SkipWithError("the scene did not load");
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_LoadScene, Outpost, "Outpost")->Unit(benchmark::kMillisecond);

// Baking the navigation mesh of a loaded scene: what the first frame that needs it pays.
void BM_BakeNavigation(benchmark::State& state) {
  const int sets = static_cast<int>(state.range(0));
  const std::filesystem::path content =
      sets > 0 ? WriteStressContent(sets) : DefaultContentDirectory();
  World world;
  world.app().SetHeadless(true);
  auto loader = ContentLoader::Create(content, Registry());
  world.scenes().SetSource(loader);
  world.scenes().SetBuildList({"Outpost"});
  Registry().InstallDispatcher(world);
  Resources::SetLoader(loader);
  if (!world.scenes().LoadSceneNow("Outpost")) state.SkipWithError("the scene did not load");
  Navigation& nav = world.GetService<Navigation>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.Build());
  state.counters["boxes"] = static_cast<double>(nav.sourceBoxCount());
  if (sets > 0) std::filesystem::remove_all(content);
}
BENCHMARK(BM_BakeNavigation)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, MainMenu, "MainMenu")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
