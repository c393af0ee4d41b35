#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/kits/fps/joystick_pad.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

class GamepadTouchTest : public test::FpsScene {
 protected:
  GamepadTouchTest() : input(world.GetService<Input>()), player(AddPlayer({0, 0, 0})) {
    Run(0.5f);  // settle on the floor
  }
  float Yaw() const { return player.object->transform().eulerAngles().y; }
  // Signed, + looking down.
  float Pitch() const {
    const float x = player.camera->transform().localEulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
  }
  glm::vec3 Position() const { return player.object->transform().position(); }

  Input& input;
  test::Player player;
};

// Two thumbs: the left one walks with the on-screen stick while the right one drags the view,
// at the same time.
TEST_F(GamepadTouchTest, OneFingerMovesWithTheStickWhileAnotherLooks) {
  OnScreenJoystick* stick = AddStickAt({150, 150});
  world.Step();

  const float yaw0 = Yaw();
  const glm::vec3 start = Position();
  input.InjectTouchDown(11, {150, 150});
  input.InjectTouchDown(12, {900, 400});
  world.Step();
  ASSERT_TRUE(stick->pressed());
  input.InjectTouchMove(11, {150, 230});  // full forward
  world.Step();
  // 30 frames of 2 px each to the right: 60 px, 6 units of "Mouse X", 12 degrees.
  for (int i = 1; i <= 30; ++i) {
    input.InjectTouchMove(12, {900.0f + 2.0f * static_cast<float>(i), 400});
    world.Step();
  }
  EXPECT_TRUE(stick->pressed()) << "the looking finger did not take the stick's press";
  EXPECT_NEAR(Yaw(), yaw0 + 12.0f, 1e-2f);
  const glm::vec3 moved = Position() - start;
  EXPECT_GT(glm::length(moved), 1.5f) << "walked while looking";

  // The stick's finger moving alone does not turn the view, also in the frame it lifts.
  const float yaw1 = Yaw();
  input.InjectTouchMove(11, {230, 150});
  world.Step();
  input.InjectTouchUp(11, {100, 150});
  world.Step();
  EXPECT_NEAR(Yaw(), yaw1, 1e-4f);
  input.InjectTouchUp(12, {960, 400});
  Run(0.1f);
  EXPECT_FALSE(stick->pressed());
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(GamepadTouchTest, RightStickTurnsTheViewAtItsSpeedWhateverTheFrameRate) {
  const float yaw0 = Yaw();
  input.InjectGamepadAxis(GamepadAxis::RightX, 1.0f);
  Run(1.0f);
  EXPECT_NEAR(Yaw(), yaw0 + player.movement->stickLookSpeed, 1.0f);

  // Up on the stick tilts the view up, to the pitch limit and no further.
  input.InjectGamepadAxis(GamepadAxis::RightX, 0.0f);
  input.InjectGamepadAxis(GamepadAxis::RightY, 1.0f);
  Run(0.2f);
  EXPECT_NEAR(Pitch(), -player.movement->stickLookSpeed * 0.2f, 0.5f);
  Run(1.0f);
  EXPECT_NEAR(Pitch(), -player.movement->maxPitch, 1e-3f);

  // Resting inside the dead zone holds the view still, and the scope slows the stick too.
  input.InjectGamepadAxis(GamepadAxis::RightY, 0.1f);
  input.InjectGamepadAxis(GamepadAxis::RightX, 0.15f);
  const float yaw1 = Yaw();
  Run(0.5f);
  EXPECT_NEAR(Yaw(), yaw1, 1e-4f);
  player.movement->lookScale = 0.25f;
  input.InjectGamepadAxis(GamepadAxis::RightX, 1.0f);
  Run(1.0f);
  EXPECT_NEAR(Yaw(), yaw1 + player.movement->stickLookSpeed * 0.25f, 1.0f);
}

TEST_F(GamepadTouchTest, LeftStickWalksAndButtonsPlayTheGame) {
  const glm::vec3 start = Position();
  input.InjectGamepadAxis(GamepadAxis::LeftY, 1.0f);
  Run(1.0f);
  EXPECT_NEAR(glm::dot(Position() - start, player.object->transform().forward()),
              player.movement->walkSpeed, 0.2f);
  input.InjectKeyDown("GamepadLeftStick");  // clicked in: sprint
  Run(0.2f);
  EXPECT_TRUE(player.movement->isSprinting);
  input.InjectKeyUp("GamepadLeftStick");
  input.InjectGamepadAxis(GamepadAxis::LeftY, 0.0f);
  input.InjectKeyDown("GamepadB");
  Run(0.1f);
  EXPECT_TRUE(player.movement->isCrouching);
  input.InjectKeyUp("GamepadB");
  Run(0.1f);
  EXPECT_FALSE(player.movement->isCrouching);

  // The shoulders step through the guns both ways, wrapping round.
  input.InjectKeyTap("GamepadRightShoulder");
  Run(0.7f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 1);
  input.InjectKeyTap("GamepadLeftShoulder");
  Run(0.7f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 6);
  input.InjectKeyTap("GamepadY");
  Run(0.7f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 1);
}

TEST_F(GamepadTouchTest, RightTriggerFiresAtTheGunsRateWithoutACursorLock) {
  Draw(player, 2);  // ten a second
  AimAt(player, {0, 1.6f, 20});
  ASSERT_FALSE(input.cursorLocked());
  input.InjectGamepadAxis(GamepadAxis::RightTrigger, 0.4f);
  Run(0.2f);
  EXPECT_EQ(player.weapons->shotsFired(), 0) << "not pulled far enough";
  input.InjectGamepadAxis(GamepadAxis::RightTrigger, 1.0f);
  Run(0.5f);
  EXPECT_EQ(player.weapons->shotsFired(), 5);
  input.InjectGamepadAxis(GamepadAxis::RightTrigger, 0.0f);
  Run(0.3f);
  EXPECT_EQ(player.weapons->shotsFired(), 5);

  Draw(player, 6);
  input.InjectGamepadAxis(GamepadAxis::LeftTrigger, 1.0f);
  Run(0.5f);
  EXPECT_TRUE(player.weapons->isScoped()) << "the left trigger holds the scope";
  input.InjectGamepadAxis(GamepadAxis::LeftTrigger, 0.0f);
  Run(0.5f);
  EXPECT_FALSE(player.weapons->isScoped());
}

}  // namespace
}  // namespace lw
