#include "app/game_app.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/registry.h"
#include "platform/data/strings.h"
#include "platform/debug/debug_overlay.h"
#include "platform/input/input.h"
#include "platform/kits/menu/graphics_options.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/media/audio.h"
#include "platform/media/sound_output.h"
#include "platform/nav/nav_mesh.h"
#include "platform/net/web_client.h"
#include "platform/prefs/data_directory_lock.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"
#include "platform/render/window.h"
#include "platform/services/ad_services.h"
#include "platform/ui/canvas.h"

namespace lw {
namespace {

// 1 = full screen; the graphics options write it, and F11 too.
constexpr std::string_view kFullscreenKey = "toggleFullscreenDorvy";
// The windowed size the graphics options chose; absent keeps the default.
constexpr std::string_view kWidthKey = "screenWidth";
constexpr std::string_view kHeightKey = "screenHeight";

// Frames a second at most when the screen does not pace the window; --max-fps comes first.
constexpr std::string_view kMaxFrameRateKey = GraphicsOptions::kMaxFrameRateKey;
constexpr std::string_view kVsyncKey = GraphicsOptions::kVsyncKey;
// How often a game in the background looks at the window's events.
constexpr auto kBackgroundPoll = std::chrono::milliseconds(50);

// Taken while the program's globals are made, before main: what a cold start costs is counted
// from here.
const auto gProcessStarted = std::chrono::steady_clock::now();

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
  // A packager or a modder points the game elsewhere without a command-line option.
  if (const char* fromEnvironment = std::getenv(kContentDirectoryVariable);
      fromEnvironment && *fromEnvironment) {
    return fromEnvironment;
  }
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
  // Downloads may name files of the content folder ("file://feeds/missions.json").
  world_.GetService<WebClient>().SetFileRoot(options_.contentDir);
  // There from the start, so that a mission loaded behind the loading screen has its navigation
  // mesh baked there instead of in its first frame.
  world_.GetService<Navigation>();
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
    // One copy of the game owns the data directory; a second one reads it and saves nothing.
    std::string lockError;
    const auto lock = DataDirectoryLock::Acquire(dir, dataLock_, lockError);
    const StoreAccess access = lock == DataDirectoryLock::Result::HeldByAnother
                                   ? StoreAccess::ReadOnly
                                   : StoreAccess::ReadWrite;
    if (lock == DataDirectoryLock::Result::HeldByAnother) Log::Error(lockError);
    if (lock == DataDirectoryLock::Result::Unavailable) Log::Warning(lockError);
    prefs_ = PreferenceStore::Open(dir, access);
    app.SetDataDirectory(dir);
    SaveSlots& slots = world_.GetService<SaveSlots>();
    slots.Open(dir, access);
    if (prefs_->savingOff() || slots.savingOff()) {
      Log::Warning("Saving is off this session: " +
                   (slots.savingOff() ? slots.savingOffReason() : prefs_->savingOffReason()));
    }
    if (access == StoreAccess::ReadWrite) Log::OpenFile(dir / "longwatch.log");
  }
  // Components reach the store through the world; everything written during a frame is
  // committed together once the frame is over.
  world_.AddService(prefs_);
  // The player's language and UI size; a choice on the command line wins over the stored one.
  const std::string language =
      !options_.language.empty()
          ? options_.language
          : prefs_->GetString(Strings::kLanguageKey, Strings::kDefaultLanguage);
  world_.GetService<Strings>().LoadLanguage(options_.contentDir / "strings", language);
  world_.GetService<UiScale>().Set(options_.uiScale
                                       ? *options_.uiScale
                                       : prefs_->GetFloatIn(UiScale::kPreferenceKey, UiScale::kMin,
                                                            UiScale::kMax, UiScale::kDefault));
  commitHook_ = world_.AddHook(FramePhase::EndOfFrame, [this] {
    prefs_->CommitPending();
    // Link openers that finished are reaped here, never waited for.
    world_.app().linkHandler().Poll();
  });
}

GameApp::~GameApp() {
  world_.Shutdown();
  // GL objects go while the window's context still exists.
  if (auto* renderer = world_.FindService<Renderer>()) renderer->ReleaseGl();
  world_.RemoveService<UiRenderer>();
  if (window_) window_->SetEventFilter({});
  overlay_.reset();
  window_.reset();
  world_.RemoveHook(commitHook_);
  world_.RemoveHook(fullscreenHook_);
  world_.RemoveHook(frameStartHook_);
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
  // The controls: the content's defaults, then the player's own bindings.
  Input& input = world_.GetService<Input>();
  const auto bindingsFile = options_.contentDir / InputBindings::kContentPath;
  if (std::filesystem::exists(bindingsFile)) input.bindings().LoadDefaultsFile(bindingsFile);
  input.bindings().LoadOverrides(*prefs_);
  fullscreenPref_ = prefs_->GetInt(kFullscreenKey);
  fullscreen_ = fullscreenPref_ == 1;
  // A hook rather than a step of Run, so every way of running frames (scenarios too) has it.
  fullscreenHook_ = world_.AddHook(FramePhase::EndOfFrame, [this] { UpdateDisplaySettings(); });
  // Where a frame's work starts, for the slow-frame log: what a frame spends sleeping for the
  // pacer or waiting for the screen is not work.
  frameStartHook_ = world_.AddHook(
      FramePhase::Input, [this] { frameWorkStarted_ = std::chrono::steady_clock::now(); });
  if (!options_.headless) {
    std::string error;
    WindowOptions windowOptions;
    windowOptions.fullscreen = fullscreen_;
    windowOptions.vsync = vsyncWanted();
    windowOptions.gles = options_.gles;
    windowSizePref_ = {prefs_->GetInt(kWidthKey), prefs_->GetInt(kHeightKey)};
    if (windowSizePref_.x >= 320 && windowSizePref_.y >= 200) {
      windowOptions.width = windowSizePref_.x;
      windowOptions.height = windowSizePref_.y;
    }
    window_ = GameWindow::Open(windowOptions, error);
    if (!window_) {
      Log::Error("No window: " + error + ". Run with --headless to play without one.");
      return false;
    }
    // A first run drawn by the processor starts at the lowest quality, which keeps a software
    // renderer near a playable frame rate; the options raise it, and a stored choice stays.
    if (window_->softwareRenderer() && !prefs_->HasKey(GraphicsOptions::kQualityKey)) {
      prefs_->SetInt(GraphicsOptions::kQualityKey, 0);
      Log::Info("The pictures are drawn in software: the graphics quality starts at Low");
    }
    overlay_ = std::make_unique<DebugOverlay>(window_->sdlWindow(), window_->glContext());
    window_->SetEventFilter(
        [this](const SDL_Event& event) { return overlay_->HandleEvent(event); });
    // Drawing services exist only with a window; headless runs never touch OpenGL.
    world_.AddService(std::make_shared<UiRenderer>(world_, options_.contentDir));
    world_.GetService<SoundOutput>();  // sound only with a window; headless runs open no device
  }
  if (options_.watchContent.value_or(!options_.headless)) {
    watcher_ = std::make_unique<ContentWatcher>(options_.contentDir, options_.watchInterval);
  }
  maxFpsStored_ = prefs_->HasKey(kMaxFrameRateKey) ? prefs_->GetInt(kMaxFrameRateKey) : -1;
  maxFpsApplied_ = maxFps();
  vsyncApplied_ = vsyncWanted();
  pacer_.emplace(maxFpsApplied_, window_ ? window_->refreshRate() : 0.0,
                 window_ ? window_->vsync() : vsyncApplied_);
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

int GameApp::maxFps() const {
  if (options_.maxFps) return *options_.maxFps;
  if (!prefs_->HasKey(kMaxFrameRateKey)) return FramePacer::kDefaultMaxFps;
  const int stored = prefs_->GetInt(kMaxFrameRateKey);
  if (stored < 0 || stored > kMaxFrameRateLimit) {
    Log::Warning("The preference " + std::string(kMaxFrameRateKey) + " must be 0 to " +
                 std::to_string(kMaxFrameRateLimit) + ", got " + std::to_string(stored) +
                 "; frames are capped at " + std::to_string(FramePacer::kDefaultMaxFps));
    return FramePacer::kDefaultMaxFps;
  }
  return stored;
}

bool GameApp::vsyncWanted() const {
  return prefs_->GetInt(kVsyncKey, 1) != 0;
}

int GameApp::Run() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  using Clock = std::chrono::steady_clock;
  const bool timed = options_.seconds.has_value();
  // A timed headless run goes as fast as it can; a played one keeps real time (a window's
  // vsync paces it, or the pacer's cap; else the loop sleeps).
  const bool sleepPaced = !timed && !window_;
  const bool paced = window_ && !timed;
  // Played in a window, a load goes on drawing its loading screen until the navigation bake is
  // done; every other run keeps the fixed frame count that makes it repeat.
  world_.scenes().SetLoadTasksPolled(paced);
  double elapsed = 0.0;
  bool screenshotWritten = true;
  auto last = Clock::now();
  while (!world_.app().quitRequested() && !gStopRequested) {
    if (!PumpWindow()) break;
    if (inBackground_) {
      // Nothing moves in the background; the window is only watched for the player's return.
      std::this_thread::sleep_for(kBackgroundPoll);
      const auto now = Clock::now();
      // Real time counts here too, so a timed run always ends.
      if (timed) elapsed += std::chrono::duration<double>(now - last).count();
      last = now;
      if (timed && elapsed + 1e-9 >= *options_.seconds) break;
      continue;
    }
    const auto frameStart = Clock::now();
    float dt = world_.clock().fixedFrameTime();
    if (window_ && !timed) {
      dt = std::chrono::duration<float>(frameStart - last).count();
      last = frameStart;
    } else if (sleepPaced) {
      auto target =
          last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
      std::this_thread::sleep_until(target);
      last = target;
    }
    world_.Step(dt);
    // While the clock is paused real time counts, so a timed run always ends.
    const GameClock& c = world_.clock();
    elapsed += c.speed() < 0.01f ? c.unscaledDeltaTime() : c.deltaTime();
    const bool lastFrame = timed && elapsed + 1e-9 >= *options_.seconds;
    screenshotWritten = DrawFrame(lastFrame ? options_.screenshot : std::filesystem::path());
    if (lastFrame) break;
    if (paced && pacer_) {
      const double took = std::chrono::duration<double>(Clock::now() - frameStart).count();
      const double sleep = pacer_->SleepAfter(took);
      if (sleep > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
    }
  }
  // A screenshot that was asked for and not written fails the run (the reason is logged).
  return screenshotWritten ? 0 : 1;
}

bool GameApp::Frame(float dt, const std::filesystem::path& screenshot) {
  if (!StepFrame(dt)) return false;
  if (!inBackground_) DrawFrame(screenshot);
  return true;
}

bool GameApp::StepFrame(float dt) {
  if (!PumpWindow()) return false;
  ReloadChangedContent();
  if (!inBackground_) world_.Step(dt);
  return true;
}

void GameApp::ReloadChangedContent() {
  if (!watcher_) return;
  const std::vector<std::string> changed = watcher_->Poll(std::chrono::steady_clock::now());
  reloadWanted_ = reloadWanted_ || !changed.empty();
  SceneManager& scenes = world_.scenes();
  // A load under way would read the files as they were; try again once it is done.
  if (!reloadWanted_ || scenes.changePending() || !scenes.activeScene()) return;
  reloadWanted_ = false;
  const std::string name = scenes.activeSceneName();
  content_->ForgetFiles();
  std::vector<ContentError> errors;
  if (!content_->PrepareFile(ContentFolder::ScenePath(name), errors) || !errors.empty()) {
    Log::Error("The scene '" + name + "' is not reloaded: its files have problems");
    LogContentErrors(errors);
    return;
  }
  std::optional<std::pair<glm::vec3, glm::quat>> place;
  if (SceneObject* player = world_.FindWithTag("Player")) {
    place.emplace(player->transform().position(), player->transform().rotation());
  }
  if (!scenes.LoadSceneNow(name)) return;
  if (SceneObject* player = place ? world_.FindWithTag("Player") : nullptr) {
    player->transform().SetPosition(place->first);
    player->transform().SetRotation(place->second);
  }
  Log::Info("Reloaded the scene '" + name + "' from disk");
}

bool GameApp::PumpWindow() {
  Input& input = world_.GetService<Input>();
  if (window_) {
    window_->SetPointerFreed(overlay_ && overlay_->wantsFreePointer());
    if (!window_->PumpEvents(&input, &presence_)) return false;
  }
  FollowPresence();
  return true;
}

void GameApp::FollowPresence() {
  if (presence_.TakeTerminating()) {
    // The system ends the app without asking (a phone); what is pending is written now.
    Log::Warning("The system is ending the game; saving now");
    prefs_->CommitPending();
  }
  if (presence_.TakeLowMemory()) ReleaseCaches();
  if (presence_.inBackground() == inBackground_) return;
  if (presence_.inBackground()) {
    GoToBackground();
  } else {
    ComeBack();
  }
}

void GameApp::ReleaseCaches() {
  // What was read for loading can be read again; what the running scene uses stays.
  Log::Warning("The system is short of memory; the content read so far is let go");
  if (!world_.scenes().changePending()) content_->ForgetFiles();
}

void GameApp::GoToBackground() {
  inBackground_ = true;
  // The game hears first (a mission opens its pause menu), then sound stops whatever it did.
  world_.app().SetInBackground(true);
  auto* audio = world_.FindService<AudioSystem>();
  if (audio) {
    audioPausedBefore_ = audio->paused();
    audio->SetPaused(true);
  }
  // One still frame, so the sound output and the menu catch up before the loop stops stepping.
  world_.Step(0.0f);
}

void GameApp::ComeBack() {
  inBackground_ = false;
  if (auto* audio = world_.FindService<AudioSystem>()) audio->SetPaused(audioPausedBefore_);
  world_.app().SetInBackground(false);
  // The time away is not played: the next frame starts from now (Run keeps its own timer).
}

bool GameApp::DrawFrame(const std::filesystem::path& screenshot) {
  if (!window_) return true;
  const auto drawStart = std::chrono::steady_clock::now();
  window_->BeginFrame(glm::vec4(0.08f, 0.10f, 0.12f, 1.0f));
  world_.GetService<Renderer>().Draw(world_, window_->drawableSize());
  world_.GetService<UiRenderer>().Draw(world_, window_->drawableSize());
  const auto now = std::chrono::steady_clock::now();
  const float frameSeconds = lastDrawn_ == std::chrono::steady_clock::time_point{}
                                 ? 0.0f
                                 : std::chrono::duration<float>(now - lastDrawn_).count();
  lastDrawn_ = now;
  if (frameWorkStarted_ != std::chrono::steady_clock::time_point{}) {
    LogSlowFrame(std::chrono::duration<float>(now - frameWorkStarted_).count(),
                 std::chrono::duration<float>(now - drawStart).count());
  }
  if (overlay_) overlay_->Draw(world_, registry_, window_->drawableSize(), frameSeconds);
  const bool written = screenshot.empty() || window_->SaveScreenshot(screenshot);
  window_->EndFrame();
  if (!firstFrameLogged_) {
    firstFrameLogged_ = true;
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              gProcessStarted)
                        .count();
    Log::Info("First frame of '" + world_.scenes().activeSceneName() + "' drawn " +
              std::to_string(static_cast<int>(ms + 0.5)) + " ms after the start");
  }
  return written;
}

void GameApp::LogSlowFrame(float frameSeconds, float drawSeconds) {
  // A frame whose work (the world's step and the drawing) took long enough for a player to feel,
  // with how much of it the drawing took: enough to tell a stall in the game from one in the
  // graphics driver. Capped, so a slow machine's log stays readable.
  constexpr float kSlowFrameSeconds = 0.05f;
  constexpr int kMostSlowFramesLogged = 20;
  if (frameSeconds < kSlowFrameSeconds || slowFramesLogged_ >= kMostSlowFramesLogged) return;
  ++slowFramesLogged_;
  Log::Info("Slow frame in '" + world_.scenes().activeSceneName() +
            "': " + std::to_string(static_cast<int>(frameSeconds * 1000.0f + 0.5f)) + " ms, " +
            std::to_string(static_cast<int>(drawSeconds * 1000.0f + 0.5f)) + " ms of it drawing");
}

void GameApp::UpdateFramePacing() {
  if (!pacer_) return;
  // Compared as stored, so a bad value is warned about once, not every frame.
  const int storedFps = prefs_->HasKey(kMaxFrameRateKey) ? prefs_->GetInt(kMaxFrameRateKey) : -1;
  const bool vsync = vsyncWanted();
  if (storedFps == maxFpsStored_ && vsync == vsyncApplied_) return;
  maxFpsStored_ = storedFps;
  const int fps = maxFps();
  maxFpsApplied_ = fps;
  if (vsync != vsyncApplied_) {
    vsyncApplied_ = vsync;
    if (window_) window_->SetVsync(vsync);
  }
  // A new pacer judges the new swap from scratch: vsync switched on may still not wait.
  pacer_.emplace(fps, window_ ? window_->refreshRate() : 0.0, window_ ? window_->vsync() : vsync);
}

void GameApp::UpdateDisplaySettings() {
  UpdateFramePacing();
  if (world_.GetService<Input>().GetKeyDown("F11")) {
    SetFullscreen(!fullscreen_);
    fullscreenPref_ = fullscreen_ ? 1 : 0;
    prefs_->SetInt(kFullscreenKey, fullscreenPref_);
    return;
  }
  if (auto* renderer = world_.FindService<Renderer>()) {
    const int quality = GraphicsOptions::StoredQuality(*prefs_);
    renderer->SetRenderScale(GraphicsOptions::RenderScaleFor(quality));
    renderer->SetShadowQuality(ShadowQualityForLevel(quality));
    renderer->SetSimpleShading(Renderer::SimpleShadingForLevel(quality));
  }
  const glm::ivec2 size{prefs_->GetInt(kWidthKey), prefs_->GetInt(kHeightKey)};
  if (size != windowSizePref_) {
    windowSizePref_ = size;
    if (window_) window_->SetWindowedSize(size);
  }
  // Written by the graphics options, or by the configuration's first-run defaults.
  const int stored = prefs_->GetInt(kFullscreenKey);
  if (stored == fullscreenPref_) return;
  fullscreenPref_ = stored;
  SetFullscreen(stored == 1);
}

void GameApp::SetFullscreen(bool on) {
  if (window_) {
    window_->SetFullscreen(on);
    // A switch the window refused (logged there) leaves it as it was.
    on = window_->fullscreen();
  }
  fullscreen_ = on;
}

}  // namespace lw
