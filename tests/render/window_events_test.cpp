#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace lw {
namespace {

// Device events become input without a window: the translator only needs the screen's sizes.
class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEventsTest() {
    // A high-DPI window: 640x360 of screen coordinates over 1280x720 pixels.
    screen.windowSize = {640, 360};
    screen.drawableSize = {1280, 720};
  }
  void Feed(const SDL_Event& e) { EXPECT_TRUE(TranslateEvent(e, screen, input)); }
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event MouseButton(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event PadButton(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
  }
  static SDL_Event PadAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
  }

  EventScreen screen;
  World world;
  Input& input = world.GetService<Input>();
};

TEST_F(WindowEventsTest, FingersBecomeTouchesInPixelsAndTheirMadeUpMouseIsDropped) {
  Feed(Finger(SDL_FINGERDOWN, 5, 0.25f, 0.25f));
  // What SDL makes up from that finger: must not press the pointer a second time.
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 160, 90, SDL_TOUCH_MOUSEID));
  Feed(Finger(SDL_FINGERDOWN, 6, 0.75f, 0.5f));
  world.Step();
  ASSERT_EQ(input.touches().size(), 2u);
  EXPECT_EQ(input.FindTouch(5)->position, glm::vec2(320, 540)) << "y flipped to bottom-up";
  EXPECT_TRUE(input.FindTouch(5)->isPointer);
  EXPECT_EQ(input.FindTouch(6)->position, glm::vec2(960, 360));

  Feed(Finger(SDL_FINGERMOTION, 6, 0.8f, 0.5f));
  SDL_Event madeUpMotion{};
  madeUpMotion.type = SDL_MOUSEMOTION;
  madeUpMotion.motion.which = SDL_TOUCH_MOUSEID;
  madeUpMotion.motion.x = 10;
  madeUpMotion.motion.y = 10;
  Feed(madeUpMotion);
  world.Step();
  EXPECT_NEAR(input.FindTouch(6)->motion.x, 64.0f, 1e-3f);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(320, 540)) << "the made-up mouse went nowhere";

  Feed(Finger(SDL_FINGERUP, 5, 0.25f, 0.25f));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 160, 90, SDL_TOUCH_MOUSEID));
  world.Step();
  EXPECT_TRUE(input.GetPointerUp());
  EXPECT_TRUE(input.FindTouch(6)->held);
}

TEST_F(WindowEventsTest, RealMouseStillDrivesThePointerAndTouchesMadeFromItAreDropped) {
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 90));
  Feed(Finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f, SDL_MOUSE_TOUCHID));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 320, 90));
  world.Step();
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(640, 540));
  EXPECT_TRUE(input.touches().empty());
  EXPECT_TRUE(input.GetKeyDown("Mouse1"));
}

TEST_F(WindowEventsTest, ControllerButtonsSticksAndUnplugging) {
  Feed(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
  Feed(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_GUIDE));  // unused: ignored
  Feed(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768));                        // pushed away
  Feed(PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767));
  Feed(PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
  world.Step();
  EXPECT_TRUE(input.GetKeyDown("GamepadA"));
  EXPECT_TRUE(input.GetKeyDown("Space"));
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f) << "SDL's y grows down, ours up";
  EXPECT_FLOAT_EQ(input.GetAxis("Look X"), 1.0f);
  EXPECT_TRUE(input.GetKey("Fire"));

  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  Feed(removed);
  world.Step();
  EXPECT_TRUE(input.GetKeyUp("Space"));
  EXPECT_FALSE(input.GetKey("Fire"));
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(WindowEventsTest, WheelStepsTheGunsAndQuitEndsThePump) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  Feed(wheel);
  world.Step();
  EXPECT_TRUE(input.GetKeyDown("NextWeapon"));
  wheel.wheel.y = 1;
  Feed(wheel);
  world.Step();
  EXPECT_TRUE(input.GetKeyDown("PreviousWeapon"));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(TranslateEvent(quit, screen, input));
}

SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  return e;
}

// The game is in the background while any of: no focus, minimised, hidden. Each row feeds one
// event and says where the game stands after it.
TEST(WindowPresence, BackgroundWhileUnfocusedMinimisedOrHidden) {
  struct Row {
    SDL_WindowEventID event;
    bool background;
    bool changed;
  };
  const Row rows[] = {
      {SDL_WINDOWEVENT_MOVED, false, false},
      {SDL_WINDOWEVENT_FOCUS_LOST, true, true},
      {SDL_WINDOWEVENT_FOCUS_LOST, true, false},
      {SDL_WINDOWEVENT_FOCUS_GAINED, false, true},
      {SDL_WINDOWEVENT_MINIMIZED, true, true},
      // Focus back on a minimised window is not enough: it must be restored too.
      {SDL_WINDOWEVENT_FOCUS_LOST, true, false},
      {SDL_WINDOWEVENT_FOCUS_GAINED, true, false},
      {SDL_WINDOWEVENT_RESTORED, false, true},
      {SDL_WINDOWEVENT_HIDDEN, true, true},
      {SDL_WINDOWEVENT_SHOWN, false, true},
      {SDL_WINDOWEVENT_MINIMIZED, true, true},
      {SDL_WINDOWEVENT_MAXIMIZED, false, true},
  };
  WindowPresence presence;
  EXPECT_FALSE(presence.inBackground());
  int step = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(step++));
    EXPECT_EQ(presence.Feed(WindowEvent(row.event)), row.changed);
    EXPECT_EQ(presence.inBackground(), row.background);
  }
  // Other events leave it alone.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(presence.Feed(key));
}

// A phone's life: sent to the background and back, asked for memory, ended by the system. Each
// is noticed once.
TEST(WindowPresence, PhoneLifecycleEventsAreNoticedOnce) {
  WindowPresence presence;
  auto feed = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return presence.Feed(e);
  };
  EXPECT_TRUE(feed(SDL_APP_WILLENTERBACKGROUND));
  EXPECT_TRUE(presence.inBackground());
  EXPECT_TRUE(feed(SDL_APP_DIDENTERFOREGROUND));
  EXPECT_FALSE(presence.inBackground());

  EXPECT_FALSE(presence.TakeLowMemory());
  EXPECT_FALSE(feed(SDL_APP_LOWMEMORY)) << "memory is not a change of background";
  EXPECT_TRUE(presence.TakeLowMemory());
  EXPECT_FALSE(presence.TakeLowMemory());

  EXPECT_FALSE(feed(SDL_APP_TERMINATING));
  EXPECT_TRUE(presence.TakeTerminating());
  EXPECT_FALSE(presence.TakeTerminating());
}

// Feeds `frames` frames of `seconds` each; returns the sleep asked after the last one.
double Pace(FramePacer& pacer, int frames, double seconds) {
  double sleep = 0.0;
  for (int i = 0; i < frames; ++i) sleep = pacer.SleepAfter(seconds);
  return sleep;
}

TEST(FramePacer, CapsWhenVsyncIsOffOrTheSwapDoesNotWait) {
  struct Case {
    const char* name;
    int maxFps;
    double refreshHz;
    bool vsync;
    double frameSeconds;
    bool capping;
    double sleep;  // after the frames judged
  };
  const Case cases[] = {
      // Vsync off: capped from the first frame, a 2 ms frame sleeps the rest of 1/60 s.
      {"VsyncOff", 60, 60.0, false, 0.002, true, 1.0 / 60.0 - 0.002},
      {"VsyncOffOtherCap", 30, 60.0, false, 0.002, true, 1.0 / 30.0 - 0.002},
      // Vsync in effect: the swap holds each frame to one refresh; no sleep.
      {"VsyncPaces60Hz", 60, 60.0, true, 1.0 / 60.0, false, 0.0},
      {"VsyncPaces144Hz", 60, 144.0, true, 1.0 / 144.0, false, 0.0},
      // A slow frame is no sign of anything: vsync still stands.
      {"SlowFramesUnderVsync", 60, 60.0, true, 0.05, false, 0.0},
      // Software GL: the swap comes back at once although vsync was granted.
      {"SwapReturnsAtOnce", 60, 60.0, true, 0.0005, true, 1.0 / 60.0 - 0.0005},
      {"UnknownRefreshTakenAs60", 60, 0.0, true, 0.0005, true, 1.0 / 60.0 - 0.0005},
      // 0: no cap, even when vsync does nothing.
      {"NoCap", 0, 60.0, false, 0.0005, true, 0.0},
      // A frame slower than the cap needs no sleep.
      {"FrameSlowerThanTheCap", 60, 60.0, false, 0.03, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(c.maxFps, c.refreshHz, c.vsync);
    const double sleep = Pace(pacer, FramePacer::kFramesToJudge, c.frameSeconds);
    EXPECT_EQ(pacer.capping(), c.capping);
    EXPECT_NEAR(sleep, c.sleep, 1e-9);
  }
}

TEST(FramePacer, OneFastFrameDoesNotEndVsyncButAFastRunDoes) {
  FramePacer pacer(60, 60.0, true);
  EXPECT_EQ(pacer.SleepAfter(0.0001), 0.0);
  EXPECT_EQ(Pace(pacer, FramePacer::kFramesToJudge - 1, 1.0 / 60.0), 0.0);
  EXPECT_FALSE(pacer.capping());
  EXPECT_EQ(Pace(pacer, FramePacer::kFramesToJudge - 1, 0.0001), 0.0);
  EXPECT_GT(pacer.SleepAfter(0.0001), 0.015);
  EXPECT_TRUE(pacer.capping());
  // Once capped it stays capped: the sleeps themselves would otherwise look like vsync.
  EXPECT_GT(Pace(pacer, 3 * FramePacer::kFramesToJudge, 0.0001), 0.015);
}

}  // namespace
}  // namespace lw
