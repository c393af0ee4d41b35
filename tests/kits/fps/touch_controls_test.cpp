/*
 * Tests the controls a touch screen offers for the player: fire, next weapon, jump, crouch, a
 * movement stick and dragging to look. Buttons are tested by calling the methods they would
 * trigger, while the stick, the look drag and the cursor lock get pointer events injected into the
 * input service. Each test then runs the world for a set time and reads shots, position, yaw or
 * weapon number. The fixture's player starts at the origin and has settled on the floor before a
 * test begins.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/cursor_lock.h"
#include "platform/input/input.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/kits/fps/joystick_pad.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

class TouchControlsTest : public test::FpsScene {
 protected:
  // The input reference belongs to the world and is only borrowed here.
  TouchControlsTest() : input(world.GetService<Input>()), player(AddPlayer({0, 0, 0})) {
    Run(0.5f);  // settle on the floor
  }
  Input& input;
  test::Player player;
};

TEST_F(TouchControlsTest, FireButtonShootsAtOnceThenAtTheGunsRateUntilReleased) {
  Draw(player, 2);  // ten a second
  AimAt(player, {0, 1.6f, 20});
  player.weapons->FireDown();
  // No frame has run since FireDown, so the shot has to come from the call itself.
  EXPECT_EQ(player.weapons->shotsFired(), 1) << "a tap shoots even if released before a frame";
  Run(0.5f);
  // One shot on the press and five more in half a second at ten a second.
  EXPECT_EQ(player.weapons->shotsFired(), 6);
  player.weapons->FireUp();
  Run(0.5f);
  EXPECT_EQ(player.weapons->shotsFired(), 6);
  EXPECT_FALSE(player.weapons->triggerHeld());

  player.weapons->FireDown();
  player.weapons->SetEnabled(false);  // the player switched off mid-burst
  player.weapons->SetEnabled(true);
  Run(0.5f);
  // Six from before plus the one fired by the new press. A trigger still held would have brought
  // the count to about twelve.
  EXPECT_EQ(player.weapons->shotsFired(), 7) << "the trigger is not held on return";
}

TEST_F(TouchControlsTest, NextWeaponCyclesAndCountsFromAGunStillBeingDrawn) {
  player.weapons->NextWeapon();
  Run(0.7f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 1) << "from empty hands, the first gun";
  player.weapons->NextWeapon();
  Run(0.1f);
  // The next gun is counted from number 2, which is on its way out, giving 3. Counting from the
  // gun last held would ask for 2 again.
  player.weapons->NextWeapon();  // pressed again while the second is coming out
  Run(1.5f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 3);
  EXPECT_FALSE(player.weapons->isSwitching());
  // Six is the last gun, so the next one has to be the first.
  Draw(player, 6);
  player.weapons->NextWeapon();
  Run(0.7f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 1) << "wraps round";
}

TEST_F(TouchControlsTest, JumpAndCrouchButtons) {
  auto* controller = player.object->GetComponent<CharacterController>();
  player.movement->ToggleCrouch();
  Run(0.1f);
  EXPECT_TRUE(player.movement->isCrouching);
  EXPECT_EQ(controller->height, player.movement->crouchHeight);
  player.movement->Jump();
  Run(0.3f);
  // The jump was pressed 0.3 seconds ago, so a player who had obeyed it would still be well off
  // the floor.
  EXPECT_LT(player.object->transform().position().y, 0.05f) << "no jumping while crouched";
  player.movement->ToggleCrouch();
  Run(0.1f);
  EXPECT_FALSE(player.movement->isCrouching);

  player.movement->Jump();
  float highest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    world.Step();
    highest = std::max(highest, player.object->transform().position().y);
    // Pressed in mid-air: not kept for the landing.
    if (i == 10) player.movement->Jump();
  }
  // Sampled once a frame, so the peak is only close to jumpHeight. A second jump taken in mid-air
  // would also push it past the limit.
  EXPECT_NEAR(highest, player.movement->jumpHeight, 0.15f);
  Run(0.5f);
  // A press kept until the landing would have lifted the player again.
  EXPECT_LT(player.object->transform().position().y, 0.05f);
}

TEST_F(TouchControlsTest, TheClickThatLocksTheCursorDoesNotFire) {
  // The lock may update before or after the guns in the frame of the click.
  for (bool lockFirst : {true, false}) {
    SCOPED_TRACE(lockFirst ? "lock updates first" : "guns update first");
    SceneObject* lock = world.CreateObject("Lock");
    // Creating the lock before or after the player is what changes which of them updates first.
    if (lockFirst) lock->AddComponent<CursorLock>();
    test::Player p = AddPlayer({3, 0, 0});
    if (!lockFirst) lock->AddComponent<CursorLock>();
    Draw(p, 2);
    AimAt(p, {3, 1.6f, 20});
    input.InjectPointerDown({640, 360});
    Run(0.3f);
    EXPECT_TRUE(input.cursorLocked());
    EXPECT_EQ(p.weapons->shotsFired(), 0);
    // The first press only locked the cursor. It has to be released and pressed again before the
    // guns listen.
    input.InjectPointerUp({640, 360});
    world.Step();
    input.InjectPointerDown({640, 360});
    Run(0.25f);
    // In a quarter of a second at ten a second: one on the press, then at about 0.1 and 0.2.
    EXPECT_EQ(p.weapons->shotsFired(), 3) << "held while locked: fires at the rate";
    input.InjectPointerUp({640, 360});
    Run(0.3f);
    EXPECT_EQ(p.weapons->shotsFired(), 3);
    // The next pass needs an unlocked cursor again, as its first click is the one that locks.
    world.DestroyImmediate(lock);  // gives the cursor back
    world.DestroyImmediate(p.object);
  }
}

// One finger on the movement stick, then another drag on open screen: the stick moves the
// player without turning the view; the open drag turns it.
TEST_F(TouchControlsTest, StickDragMovesWithoutLookingAndOpenDragLooks) {
  OnScreenJoystick* stick = AddStickAt({150, 150});
  world.Step();

  const float yaw0 = player.object->transform().eulerAngles().y;
  const glm::vec3 start = player.object->transform().position();
  input.InjectPointerDown({150, 150});
  world.Step();
  EXPECT_TRUE(stick->pressed());
  // Eighty pixels right of the stick's centre is enough for full deflection.
  input.InjectPointerMove({230, 150});  // full right
  Run(1.0f);
  EXPECT_NEAR(stick->value().x, 1.0f, 1e-4f);
  EXPECT_NEAR(player.object->transform().position().x - start.x, 4.0f, 0.2f) << "walks right";
  EXPECT_NEAR(player.object->transform().eulerAngles().y, yaw0, 1e-4f) << "the view held still";
  input.InjectPointerUp({230, 150});
  Run(0.1f);
  EXPECT_FALSE(stick->pressed());
  // Releasing must return the axis to exactly zero, or the player would keep drifting.
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);

  const glm::vec3 stopped = player.object->transform().position();
  // Far from the stick at 150, 150, so this drag is free to turn the view.
  input.InjectPointerDown({900, 400});
  world.Step();
  input.InjectPointerMove({950, 400});  // 50 px: 5 units of Mouse X, 10 degrees
  world.Step();
  input.InjectPointerUp({950, 400});
  Run(0.1f);
  EXPECT_NEAR(player.object->transform().eulerAngles().y, yaw0 + 10.0f, 1e-3f);
  // The look drag must not move the player, who stays where releasing the stick left them.
  EXPECT_NEAR(glm::length(player.object->transform().position() - stopped), 0.0f, 0.01f);
}

TEST_F(TouchControlsTest, PadWithoutAStickIsADesignerError) {
  // Created before the pad so that messages from its very first frame are captured.
  LogCapture log;
  SceneObject* canvas = world.CreateObject("HUD");
  canvas->AddComponent<Canvas>();
  SceneObject* pad = world.CreateObject("Stick", &canvas->transform());
  pad->AddComponent<RectTransform>();
  pad->AddComponent<Image>();
  // The pad has its rectangle and image but its joystick reference is left unset.
  pad->AddComponent<JoystickPad>();
  world.Step();
  input.InjectPointerDown({640, 360});
  Run(0.2f);
  input.InjectPointerUp({640, 360});
  Run(0.1f);
  // Exactly one message, although the pad lives through many frames and a press and release.
  EXPECT_EQ(log.CountContaining("JoystickPad's OnScreenJoystick is not set"), 1u);
}

}  // namespace
}  // namespace lw
