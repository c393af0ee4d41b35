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

}  // namespace
}  // namespace lw
