// The game as the app runs it, headless: what the window's events do to a running mission, and
// a log that cannot be written on the way out.

#include "app/game_app.h"

#include <SDL.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/registration.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/strings.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"

namespace lw {
namespace {

// Puts window events, stored preferences and command-line options into a GameApp and reads the
// effect back from its clock, audio, pacer and services. An event or a preference changed in
// mid-run is followed by a Frame before the result is checked. The pause tests share a fixture
// that is already inside a mission, while the others build their own app because part of what they
// check is settled at construction or in Start.
constexpr float kFrame = 1.0f / 60.0f;

// The lambda initialises a function-local static, so it runs on the first call and later calls
// just return the same global registry.
const ComponentRegistry& AppRegistry() {
  static const bool registered = [] {
    RegisterAllComponents(ComponentRegistry::Global());
    return true;
  }();
  (void)registered;
  return ComponentRegistry::Global();
}

// The event is zeroed first, so the fields not set here, such as the window id, hold zero and not
// leftover memory.
SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  return e;
}

// The outpost mission a few frames in, tutorial already seen.
class BackgroundPauseTest : public ::testing::Test {
 protected:
  // The preference goes in here, before SetUp calls Start, so it is already stored when the
  // mission's controller first runs.
  BackgroundPauseTest() : game(Options(), AppRegistry()) {
    game.prefs().SetInt(UIController::kFirstTimeKey, 1);
  }
  static LaunchOptions Options() {
    LaunchOptions o;
    o.headless = true;
    o.inMemoryPrefs = true;
    o.scene = "Outpost";
    return o;
  }
  void SetUp() override {
    ASSERT_TRUE(game.Start());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(game.Frame(kFrame));
    controller = game.world().FindFirst<UIController>();
    ASSERT_NE(controller, nullptr);
    // The pause tests need a closed menu to begin with; otherwise finding it open after leaving
    // would prove nothing.
    ASSERT_FALSE(controller->isOpen);
  }
  AudioSystem& audio() { return game.world().GetService<AudioSystem>(); }

  // Declared before the game, so it is built first and destroyed last, and the game's start-up and
  // shutdown both happen while it exists.
  LogCapture log;
  GameApp game;
  // Not owned: it points into the game's world and is looked up in SetUp once the scene has run a
  // few frames.
  UIController* controller = nullptr;
};

TEST_F(BackgroundPauseTest, LeavingPausesTheMissionAndComingBackResumesWithoutAJump) {
  struct Away {
    const char* name;
    SDL_WindowEventID leave;
    SDL_WindowEventID back;
  };
  const Away ways[] = {{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                       {"Minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                       {"Hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}};
  int pauses = 0;
  int resumes = 0;
  // The conditional picks which counter to increment. Three ways of leaving, with one pause and
  // one resume for each, give the two totals of 3 checked at the end.
  const auto listener =
      game.world().app().AddPauseListener([&](bool paused) { ++(paused ? pauses : resumes); });
  for (const Away& away : ways) {
    SCOPED_TRACE(away.name);
    // The previous way of leaving left the pause menu open. It is closed and a frame is run so
    // that the clock is back at speed 1 before the next one starts.
    if (controller->isOpen) controller->closePauseMenu();
    ASSERT_TRUE(game.Frame(kFrame));
    ASSERT_EQ(game.world().clock().speed(), 1.0f);

    game.windowPresence().Feed(WindowEvent(away.leave));
    ASSERT_TRUE(game.Frame(kFrame));
    EXPECT_TRUE(game.inBackground());
    EXPECT_TRUE(game.world().app().inBackground());
    EXPECT_TRUE(controller->isOpen);
    ASSERT_TRUE(controller->pauseMenu);
    EXPECT_TRUE(controller->pauseMenu->activeInHierarchy());
    EXPECT_EQ(game.world().clock().speed(), GameClock::kPausedSpeed);
    EXPECT_TRUE(audio().paused());

    // Nothing moves while away, however long.
    const std::uint64_t frames = game.world().clock().frameCount();
    const double realTime = game.world().clock().unscaledTime();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(game.Frame(kFrame));
    EXPECT_EQ(game.world().clock().frameCount(), frames);
    EXPECT_EQ(game.world().clock().unscaledTime(), realTime);

    game.windowPresence().Feed(WindowEvent(away.back));
    ASSERT_TRUE(game.Frame(kFrame));
    EXPECT_FALSE(game.inBackground());
    EXPECT_FALSE(audio().paused());
    // Exactly one more than before leaving: the 30 frames run in the background were not counted,
    // and the first delta afterwards is a single frame, not the half second they add up to.
    EXPECT_EQ(game.world().clock().frameCount(), frames + 1);
    EXPECT_FLOAT_EQ(game.world().clock().unscaledDeltaTime(), kFrame);
    // The player resumes from the pause menu, as after any interruption.
    EXPECT_TRUE(controller->isOpen);
  }
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(resumes, 3);
  // The listener refers to local counters and the game outlives this test body, so it is removed
  // before they go out of scope.
  game.world().app().RemovePauseListener(listener);
}

TEST_F(BackgroundPauseTest, SoundTheGamePausedStaysPausedAndAnOpenPanelStaysItself) {
  // Paused by the game itself before the window loses focus, so regaining focus must not switch
  // the sound back on.
  audio().SetPaused(true);
  controller->openObjective();
  ASSERT_TRUE(game.Frame(kFrame));
  game.windowPresence().Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  ASSERT_TRUE(game.Frame(kFrame));
  // The objective screen was up: no pause menu over it.
  EXPECT_FALSE(controller->pauseMenu->activeInHierarchy());
  game.windowPresence().Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  ASSERT_TRUE(game.Frame(kFrame));
  EXPECT_TRUE(audio().paused());
}

TEST(GameAppSettings, LanguageAndUiScaleFromTheCommandLineElseThePreferences) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("lw_text_settings_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    // The store is closed at the end of this block, before a GameApp opens the same directory.
    auto prefs = PreferenceStore::Open(dir, StoreAccess::ReadWrite);
    prefs->SetFloat("uiScale", 0.75f);
    prefs->SetString("language", "xx");  // no such table: English is shown
    prefs->Save();
  }
  LaunchOptions options;
  options.headless = true;
  options.dataDir = dir;
  options.contentDir = std::filesystem::path(LW_SOURCE_CONTENT_DIR).parent_path() / "tests" /
                       "scenarios" / "engine" / "content";
  {
    LogCapture log;
    GameApp game(options, AppRegistry());
    EXPECT_FLOAT_EQ(game.world().GetService<UiScale>().value(), 0.75f);
    EXPECT_EQ(game.world().GetService<Strings>().language(), "en");
    EXPECT_EQ(game.world().GetService<Strings>().Get("menu.load.emptySlot"), "Empty Slot");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No texts for the language \"xx\""));
  }
  // The stored scale of 0.75 is still on disk, so reading 1.5 shows that the command line wins.
  options.uiScale = 1.5f;
  options.language = "en";
  {
    GameApp game(options, AppRegistry());
    EXPECT_FLOAT_EQ(game.world().GetService<UiScale>().value(), 1.5f);
  }
  std::filesystem::remove_all(dir);
}

// /dev/full as the log file: every flush fails with "no space left on device".
TEST(GameAppLog, AFullDiskDoesNotAbortTheExit) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const auto dir =
      std::filesystem::temp_directory_path() / ("lw_full_disk_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The game's log file in the data directory now leads to the device, so its writes go there.
  std::filesystem::create_symlink("/dev/full", dir / "longwatch.log");
  {
    LaunchOptions options;
    options.headless = true;
    options.dataDir = dir;
    options.contentDir = std::filesystem::path(LW_SOURCE_CONTENT_DIR).parent_path() / "tests" /
                         "scenarios" / "engine" / "content";
    GameApp game(options, AppRegistry());
    ASSERT_TRUE(game.Start());
    // The results of these frames are not checked; what matters is that the process gets past the
    // destructor below.
    for (int i = 0; i < 3; ++i) game.Frame(kFrame);
    Log::Warning("written into a full disk");
  }  // ~GameApp flushes the log
  // Removes the link itself and does not follow it to the device.
  std::filesystem::remove_all(dir);
}

// The graphics options write the frame cap and vsync; the pacer follows at the end of the frame.
TEST(GameAppPacing, TheStoredFrameCapReachesThePacerAtOnceAndOnStart) {
  LaunchOptions o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.scene = "MainMenu";
  GameApp game(o, AppRegistry());
  // Stored before Start, to check the value read at start-up; the loop below changes it while the
  // game runs.
  game.prefs().SetInt("maxFrameRate", 120);
  ASSERT_TRUE(game.Start());
  EXPECT_EQ(game.pacer().maxFps(), 120) << "on start";
  // A stored 0 must reach the pacer as 0, not be swapped for a default as the out-of-range 5000 is
  // further down.
  for (int fps : {30, 0, 60}) {
    game.prefs().SetInt("maxFrameRate", fps);
    ASSERT_TRUE(game.Frame(kFrame));
    EXPECT_EQ(game.pacer().maxFps(), fps);
  }
  game.prefs().SetInt("vsync", 0);
  ASSERT_TRUE(game.Frame(kFrame));
  EXPECT_TRUE(game.pacer().capping()) << "without vsync the pacer caps from the first frame";
  game.prefs().SetInt("maxFrameRate", 5000);  // out of range: the default, and the same pacer
  ASSERT_TRUE(game.Frame(kFrame));
  EXPECT_EQ(game.pacer().maxFps(), 60);
}

TEST(GameAppPacing, TheCommandLineCapWinsOverTheStoredOne) {
  LaunchOptions o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.scene = "MainMenu";
  o.maxFps = 45;
  GameApp game(o, AppRegistry());
  ASSERT_TRUE(game.Start());
  // Written after Start and followed by a frame, so the stored value has its chance to reach the
  // pacer; the cap must still read 45.
  game.prefs().SetInt("maxFrameRate", 120);
  ASSERT_TRUE(game.Frame(kFrame));
  EXPECT_EQ(game.pacer().maxFps(), 45);
}

}  // namespace
}  // namespace lw
