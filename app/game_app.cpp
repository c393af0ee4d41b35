#include "app/game_app.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/media/sound_output.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"
#include "platform/render/window.h"
#include "platform/services/ad_services.h"

namespace lw {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;
void OnStopSignal(int) {
  gStopRequested = 1;
}

std::filesystem::path ExecutableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
}

}  // namespace

std::filesystem::path DefaultContentDirectory() {
  const std::filesystem::path exeDir = ExecutableDirectory();
  if (!exeDir.empty()) {
    auto installed = exeDir.parent_path() / "share" / "longwatch" / "content";
    if (std::filesystem::exists(installed / "build.json")) return installed;
  }
  return LW_SOURCE_CONTENT_DIR;
}

bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

GameApp::GameApp(LaunchOptions options, const ComponentRegistry& registry)
    : options_(std::move(options)), registry_(registry) {
  if (options_.contentDir.empty()) options_.contentDir = DefaultContentDirectory();
  content_ = ContentLoader::Create(options_.contentDir, registry_);
  world_.scenes().SetSource(content_);
  registry_.InstallDispatcher(world_);
  Resources::SetLoader(content_);
  world_.random().Seed(options_.seed);
  world_.clock().SetFixedFrameTime(options_.frameTime);
  Application& app = world_.app();
  app.SetHeadless(options_.headless);
  app.SetInternetReachability(options_.offline
                                  ? InternetReachability::NotReachable
                                  : InternetReachability::ReachableViaLocalAreaNetwork);
  if (!options_.headless) app.SetLinkHandler(std::make_shared<SystemLinkHandler>());

  if (options_.inMemoryPrefs) {
    prefs_ = PreferenceStore::OpenInMemory();
  } else {
    std::filesystem::path dir =
        options_.dataDir.empty() ? PreferenceStore::DefaultDataDirectory() : options_.dataDir;
    prefs_ = PreferenceStore::Open(dir);
    app.SetDataDirectory(dir);
    Log::OpenFile(dir / "longwatch.log");
  }
  // Components reach the store through the world; everything written during a frame is
  // committed together once the frame is over.
  world_.AddService(prefs_);
  commitHook_ = world_.AddHook(FramePhase::EndOfFrame, [this] { prefs_->CommitPending(); });
}

GameApp::~GameApp() {
  world_.Shutdown();
  // GL objects go while the window's context still exists.
  if (auto* renderer = world_.FindService<Renderer>()) renderer->ReleaseGl();
  world_.RemoveService<UiRenderer>();
  window_.reset();
  world_.RemoveHook(commitHook_);
  prefs_->Save();
  Log::CloseFile();
}

bool GameApp::LoadBuildList() {
  std::vector<ContentError> errors;
  auto names = content_->folder().ReadBuildList(errors);
  if (!names) {
    LogContentErrors(errors);
    return false;
  }
  world_.scenes().SetBuildList(std::move(*names));
  return true;
}

bool GameApp::Start() {
  if (!LoadBuildList()) return false;
  // The simulated ad networks read their behaviour before the first scene asks for adverts.
  // A content folder without ad settings (a test level) runs on the built-in defaults.
  std::vector<std::string> adErrors;
  const auto adSettings = options_.contentDir / "ads" / "simulation.json";
  world_.GetService<services::AdServices>().LoadSettings(
      std::filesystem::exists(adSettings) ? adSettings : std::filesystem::path(),
      options_.adsConfig, adErrors);
  // The simulated adverts draw on their own top canvas, kept across scene loads.
  if (std::filesystem::exists(options_.contentDir / "resources/Prefabs/AdOverlay.json")) {
    if (SceneObject* overlay = Instantiate(Resources::Load("Prefabs/AdOverlay"), world_)) {
      world_.DontDestroyOnLoad(overlay);
    }
  }
  if (!options_.headless) {
    std::string error;
    window_ = GameWindow::Open(WindowOptions{}, error);
    if (!window_) {
      Log::Error("No window: " + error + ". Run with --headless to play without one.");
      return false;
    }
    // Drawing services exist only with a window; headless runs never touch OpenGL.
    world_.AddService(std::make_shared<UiRenderer>(world_, options_.contentDir));
    world_.GetService<SoundOutput>();  // sound only with a window; headless runs open no device
  }
  SceneManager& scenes = world_.scenes();
  if (scenes.buildList().empty()) {
    Log::Warning("The build list is empty; the game runs with no scene");
    return true;
  }
  std::string first = options_.scene.empty() ? scenes.buildList().front() : options_.scene;
  if (!scenes.LoadSceneNow(first)) {
    Log::Error("Cannot start with scene '" + first + "'");
    return false;
  }
  return true;
}

int GameApp::Run() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  const bool timed = options_.seconds.has_value();
  // A timed headless run goes as fast as it can; a played one keeps real time (a window's
  // vsync paces it, else the loop sleeps).
  const bool sleepPaced = !timed && !window_;
  double elapsed = 0.0;
  auto last = std::chrono::steady_clock::now();
  Input& input = world_.GetService<Input>();
  while (!world_.app().quitRequested() && !gStopRequested) {
    float dt = world_.clock().fixedFrameTime();
    if (window_) {
      if (!window_->PumpEvents(&input)) break;
      if (!timed) {
        auto now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<float>(now - last).count();
        last = now;
      }
    } else if (sleepPaced) {
      auto target = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(dt));
      std::this_thread::sleep_until(target);
      last = target;
    }
    world_.Step(dt);
    if (window_ && input.GetKeyDown("F11")) window_->SetFullscreen(!window_->fullscreen());
    // While the clock is paused real time counts, so a timed run always ends.
    const GameClock& c = world_.clock();
    elapsed += c.speed() < 0.01f ? c.unscaledDeltaTime() : c.deltaTime();
    const bool lastFrame = timed && elapsed + 1e-9 >= *options_.seconds;
    if (window_) {
      window_->BeginFrame(glm::vec4(0.08f, 0.10f, 0.12f, 1.0f));
      world_.GetService<Renderer>().Draw(world_, window_->drawableSize());
      world_.GetService<UiRenderer>().Draw(world_, window_->drawableSize());
      if (lastFrame && !options_.screenshot.empty()) window_->SaveScreenshot(options_.screenshot);
      window_->EndFrame();
    }
    if (lastFrame) break;
  }
  return 0;
}

}  // namespace lw
