#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/content_watcher.h"
#include "app/launch_options.h"
#include "platform/core/world.h"
#include "platform/data/scene_loader.h"
#include "platform/debug/debug_overlay.h"
#include "platform/prefs/data_directory_lock.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/window.h"

namespace lw {

// How the game is started: what the command line says.

// The environment variable that names the content folder when --content does not.
inline constexpr const char* kContentDirectoryVariable = "LONGWATCH_CONTENT_DIR";
// The folder LONGWATCH_CONTENT_DIR names, else the content next to the installed executable
// (../share/longwatch/content), else the source tree's.
std::filesystem::path DefaultContentDirectory();
// True when a window could be opened (an X11 or Wayland display is set).
bool DisplayAvailable();

// Puts the engine together for one run: the world, the preference store, the log file, the
// build list and the first scene.
class GameApp {
 public:
  GameApp(LaunchOptions options, const ComponentRegistry& registry);
  ~GameApp();

  // Loads the content and the first scene. Returns false (after logging why) when the game
  // cannot start at all.
  bool Start();
  // Runs frames until the game quits or the asked-for time has passed. Returns the exit status.
  int Run();
  // One frame as Run plays it: the window's events, the world's step (the full-screen switch runs
  // at its end) and, with a window, drawing (and a screenshot of it when `screenshot` is set).
  // False once the player closed the window. While the game is in the background nothing moves:
  // the world is not stepped and nothing is drawn.
  bool Frame(float dt, const std::filesystem::path& screenshot = {});

  // What the window's events say about the player having the game in front of them; the next
  // frame follows it (the window feeds it; tests feed it made-up events).
  WindowPresence& windowPresence() { return presence_; }
  bool inBackground() const { return inBackground_; }
  // Frames a second at most when the screen does not pace the window: the launch option, else
  // the preference "maxFrameRate" (0 = no cap), else 60.
  int maxFps() const;
  // The preference "vsync": 1 (the default) lets the screen pace the frames.
  bool vsyncWanted() const;
  // What paces a played windowed run; it follows the graphics options at the end of each frame
  // (headless runs keep one too, so the setting can be checked without a window).
  const FramePacer& pacer() const { return *pacer_; }

  // Full screen as the game has it: the preference "toggleFullscreenDorvy" is 1. Kept in
  // headless runs too, so F11 writes the same preference with or without a window.
  bool fullscreen() const { return fullscreen_; }
  bool windowed() const { return window_ != nullptr; }
  // Gives back memory that can be had again later (the system asked, on a phone).
  void ReleaseCaches();
  // The developer's overlay (F3); null in headless runs.
  DebugOverlay* debugOverlay() const { return overlay_.get(); }

  World& world() { return world_; }
  PreferenceStore& prefs() { return *prefs_; }
  ContentLoader& content() { return *content_; }
  const LaunchOptions& options() const { return options_; }

 private:
  bool LoadBuildList();
  // The window's events and the world's step; false once the window was closed.
  bool StepFrame(float dt);
  // Reloads the active scene after its files changed on disk, when they pass the loader's checks.
  void ReloadChangedContent();
  // The window's events, then the background pause follows them; false once the window closed.
  bool PumpWindow();
  void FollowPresence();
  void GoToBackground();
  void ComeBack();
  // False when a screenshot was asked for and could not be written.
  bool DrawFrame(const std::filesystem::path& screenshot);
  void LogSlowFrame(float frameSeconds, float drawSeconds);
  // The window and the 3D view follow the stored graphics options (full screen, window size,
  // quality) when something wrote them; F11 flips full screen and writes it.
  void UpdateDisplaySettings();
  void SetFullscreen(bool on);
  // The frame cap and vsync follow the stored graphics options when they change.
  void UpdateFramePacing();

  LaunchOptions options_;
  const ComponentRegistry& registry_;
  // Held while the game runs, and let go after everything that writes there: this copy owns
  // the data directory.
  std::unique_ptr<DataDirectoryLock> dataLock_;
  World world_;
  std::shared_ptr<ContentLoader> content_;
  std::shared_ptr<PreferenceStore> prefs_;
  World::HookId commitHook_ = 0;
  World::HookId fullscreenHook_ = 0;
  World::HookId frameStartHook_ = 0;
  std::unique_ptr<GameWindow> window_;
  // Windowed runs only; goes before the window, whose GL context it draws with.
  std::unique_ptr<DebugOverlay> overlay_;
  std::unique_ptr<ContentWatcher> watcher_;
  bool reloadWanted_ = false;  // files changed while a scene change was under way
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool firstFrameLogged_ = false;
  std::chrono::steady_clock::time_point frameWorkStarted_{};
  int slowFramesLogged_ = 0;
  bool fullscreen_ = false;
  int fullscreenPref_ = 0;           // the stored value last applied
  glm::ivec2 windowSizePref_{0, 0};  // the stored windowed size last applied
  std::optional<FramePacer> pacer_;
  int maxFpsApplied_ = FramePacer::kDefaultMaxFps;
  int maxFpsStored_ = -1;  // the preference as last seen, -1 when absent
  bool vsyncApplied_ = true;
  WindowPresence presence_;
  bool inBackground_ = false;
  bool audioPausedBefore_ = false;  // what the game had when it went to the background
};

}  // namespace lw
