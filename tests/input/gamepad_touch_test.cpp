/*
 * Feeds raw pad, key and touch events into the Input service and checks what the game reads after
 * the next world step. Injected values take effect at a step, so each test alternates injecting,
 * stepping and reading, and several events injected before one step belong to the same frame.
 * Parameter tables cover the stick dead zone, the trigger marks and the button-to-key mapping. The
 * remaining tests cover sources that compete for one axis, key or pointer, and a pad that
 * disappears.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {
namespace {

class PadTest : public ::testing::Test {
 protected:
  // "D", "H", "U" or "-" for down, held and up this frame, as in the key edge tables.
  std::string Reads(std::string_view key) const {
    std::string got;
    // The place of each letter is fixed, so a press reads "DH-", a key kept down "-H-", a release
    // "--U" and an idle key "---".
    got += input.GetKeyDown(key) ? 'D' : '-';
    got += input.GetKey(key) ? 'H' : '-';
    got += input.GetKeyUp(key) ? 'U' : '-';
    return got;
  }

  // Declared before input because members are initialised in this order, and input refers to a
  // service that this world owns.
  World world;
  Input& input = world.GetService<Input>();
};

// --- sticks ------------------------------------------------------------------------------------

struct StickCase {
  const char* name;
  glm::vec2 raw;
  glm::vec2 reads;
};

class StickDeadZone : public PadTest, public ::testing::WithParamInterface<StickCase> {};

// Both sticks share the dead zone: the left one moves, the right one looks.
TEST_P(StickDeadZone, InsideReadsZeroAndTheRestIsRescaledToReachOne) {
  const StickCase& c = GetParam();
  // Both sticks get the same raw pair before the step, so one table row checks the moving and the
  // looking axes together.
  input.InjectGamepadAxis(GamepadAxis::LeftX, c.raw.x);
  input.InjectGamepadAxis(GamepadAxis::LeftY, c.raw.y);
  input.InjectGamepadAxis(GamepadAxis::RightX, c.raw.x);
  input.InjectGamepadAxis(GamepadAxis::RightY, c.raw.y);
  world.Step();
  EXPECT_NEAR(input.GetAxis("Horizontal"), c.reads.x, 1e-4f);
  EXPECT_NEAR(input.GetAxis("Vertical"), c.reads.y, 1e-4f);
  EXPECT_NEAR(input.GetAxis("Look X"), c.reads.x, 1e-4f);
  EXPECT_NEAR(input.GetAxis("Look Y"), c.reads.y, 1e-4f);
}

// The zone is 0.2 of the stick's length and the rest is stretched to 0..1: a length of 0.6 reads
// (0.6 - 0.2) / 0.8 = 0.5. Length counts, not the single axes: (0.13, 0.13) is about 0.18 long and
// reads zero. The corner (1, 1) is about 1.41 long, is cut to 1 and gives 0.7071 on each axis.
const StickCase kStickCases[] = {
    {"RestingOffCentre", {0.15f, -0.1f}, {0, 0}},
    {"EdgeOfTheZone", {0.2f, 0.0f}, {0, 0}},
    {"HalfWayPastTheZone", {0.6f, 0.0f}, {0.5f, 0}},
    {"FullLeft", {-1.0f, 0.0f}, {-1, 0}},
    {"FullUp", {0.0f, 1.0f}, {0, 1}},
    // Radial: a diagonal keeps its direction instead of snapping to an axis.
    {"DiagonalAtTheRim", {0.6f, 0.8f}, {0.6f, 0.8f}},
    {"SmallDiagonalInside", {0.13f, 0.13f}, {0, 0}},
    // Cheap pads report corners past the unit circle.
    {"CornerPastTheRim", {1.0f, 1.0f}, {0.7071f, 0.7071f}},
    {"OutOfRangeIsClamped", {3.0f, 0.0f}, {1, 0}},
};
// GoogleTest needs unique names of letters, digits and underscores here, which is why the cases
// are named without spaces.
INSTANTIATE_TEST_SUITE_P(Input, StickDeadZone, ::testing::ValuesIn(kStickCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PadTest, StickCombinesWithKeysAndTheOnScreenStickByMagnitude) {
  input.InjectGamepadAxis(GamepadAxis::LeftX, -0.6f);  // reads -0.5
  input.InjectKeyDown("D");
  world.Step();
  EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f) << "the key is stronger";
  input.InjectKeyUp("D");
  // The key now gives nothing, so the on-screen 0.3 meets the stick's -0.5. The larger magnitude
  // wins with its sign; the values are not added.
  input.InjectAxis("Horizontal", 0.3f);
  world.Step();
  EXPECT_NEAR(input.GetAxis("Horizontal"), -0.5f, 1e-4f) << "the stick is stronger";
  input.InjectGamepadAxis(GamepadAxis::LeftX, -1.0f);
  // The stick at -1 and the key at +1 are equally strong, which is the one case where the kind of
  // source decides.
  input.InjectKeyDown("D");
  world.Step();
  EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f) << "keys win a tie";
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f) << "the look stick is not mouse movement";
}

TEST_F(PadTest, NonFiniteAxisIsRefused) {
  LogCapture log;
  input.InjectGamepadAxis(GamepadAxis::RightX, 0.9f);
  input.InjectGamepadAxis(GamepadAxis::RightX, std::numeric_limits<float>::quiet_NaN());
  world.Step();
  // The earlier 0.9 still counts, as (0.9 - 0.2) / 0.8 = 0.875: the refused value neither replaces
  // it nor resets the axis to zero.
  EXPECT_NEAR(input.GetAxis("Look X"), 0.875f, 1e-4f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "non-finite"));
}

// --- triggers ------------------------------------------------------------------------------------

struct TriggerCase {
  const char* name;
  // An empty inner list is a frame without a report, in which the trigger stays where it was.
  std::vector<std::vector<float>> pulls;  // per frame, the values reported before it
  std::vector<const char*> reads;         // "Fire" per frame
};

class TriggerThresholds : public PadTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerThresholds, PressAtHalfReleaseBelowTheLowerMark) {
  const TriggerCase& c = GetParam();
  // The loop indexes both lists with one counter, so a row of uneven length must stop here.
  ASSERT_EQ(c.pulls.size(), c.reads.size());
  for (std::size_t i = 0; i < c.pulls.size(); ++i) {
    for (float v : c.pulls[i]) input.InjectGamepadAxis(GamepadAxis::RightTrigger, v);
    world.Step();
    // The game's key and the trigger's own key have to show the same edges in the same frame.
    EXPECT_EQ(Reads("Fire"), c.reads[i]) << "frame " << i + 1;
    EXPECT_EQ(Reads("GamepadRightTrigger"), c.reads[i]) << "frame " << i + 1;
  }
}

// Pressing takes 0.5 and letting go takes a value below a lower mark, which lies between 0.29 and
// 0.31. In HysteresisHolds 0.7 presses, 0.4 and 0.31 keep it down and 0.29 releases it; 0.45 then
// does nothing, as it is still under 0.5. A pull and release inside one frame is spread over two,
// so that the press is not lost.
const TriggerCase kTriggerCases[] = {
    {"LightTouchIsNoPull", {{0.2f}, {0.49f}, {0.0f}}, {"---", "---", "---"}},
    {"PullAndLetGo", {{0.5f}, {}, {0.0f}, {}}, {"DH-", "-H-", "--U", "---"}},
    // Between the marks the trigger keeps what it was doing.
    {"HysteresisHolds",
     {{0.7f}, {0.4f}, {0.31f}, {0.29f}, {0.45f}},
     {"DH-", "-H-", "-H-", "--U", "---"}},
    {"PulledAndLetGoWithinAFrame", {{0.9f, 0.0f}, {}, {}}, {"DH-", "--U", "---"}},
    {"FullPullReportedTwice", {{1.0f}, {1.0f}, {0.0f}}, {"DH-", "-H-", "--U"}},
};
INSTANTIATE_TEST_SUITE_P(Input, TriggerThresholds, ::testing::ValuesIn(kTriggerCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PadTest, LeftTriggerHoldsTheScopeKey) {
  input.InjectGamepadAxis(GamepadAxis::LeftTrigger, 0.8f);
  world.Step();
  EXPECT_EQ(Reads("Mouse1"), "DH-");
  // The two triggers must stay apart: the left one presses Mouse1 and leaves Fire alone.
  EXPECT_EQ(Reads("Fire"), "---");
}

// --- buttons -------------------------------------------------------------------------------------

struct ButtonCase {
  const char* button;
  const char* key;
};

class ButtonKeys : public PadTest, public ::testing::WithParamInterface<ButtonCase> {};

// What the game relies on: each button is a key of its own and presses the game's key with it.
TEST_P(ButtonKeys, ButtonPressesItsGameKey) {
  const ButtonCase& c = GetParam();
  EXPECT_EQ(Input::GamepadKeyFor(c.button), c.key);
  input.InjectKeyDown(c.button);
  world.Step();
  EXPECT_EQ(Reads(c.key), "DH-");
  EXPECT_EQ(Reads(c.button), "DH-");
  // A step without new events ends the press edge but keeps both keys held.
  world.Step();
  EXPECT_EQ(Reads(c.key), "-H-");
  input.InjectKeyUp(c.button);
  world.Step();
  EXPECT_EQ(Reads(c.key), "--U");
  EXPECT_EQ(Reads(c.button), "--U");
}

// GamepadY and GamepadRightShoulder share NextWeapon, so the test names are built from the button,
// which is unique, and not from the key.
const ButtonCase kButtonCases[] = {
    {"GamepadA", "Space"},
    {"GamepadB", "C"},
    {"GamepadX", "R"},
    {"GamepadY", "NextWeapon"},
    {"GamepadStart", "P"},
    {"GamepadBack", "Escape"},
    {"GamepadLeftShoulder", "PreviousWeapon"},
    {"GamepadRightShoulder", "NextWeapon"},
    {"GamepadLeftStick", "LeftShift"},
    {"GamepadDpadUp", "UpArrow"},
    {"GamepadDpadDown", "DownArrow"},
    {"GamepadDpadLeft", "LeftArrow"},
    {"GamepadDpadRight", "RightArrow"},
    {"GamepadLeftTrigger", "Mouse1"},
    {"GamepadRightTrigger", "Fire"},
};
INSTANTIATE_TEST_SUITE_P(Input, ButtonKeys, ::testing::ValuesIn(kButtonCases),
                         [](const auto& param) { return std::string(param.param.button); });

TEST_F(PadTest, AKeyHeldByTwoSourcesStaysDownUntilBothLetGo) {
  input.InjectKeyDown("Space");
  world.Step();
  // Space is already down from the keyboard, so the pad's press adds a second holder without a new
  // down edge. The up edge comes only when the last holder lets go.
  input.InjectKeyDown("GamepadA");
  world.Step();
  EXPECT_EQ(Reads("Space"), "-H-") << "no second press";
  input.InjectKeyUp("Space");
  world.Step();
  EXPECT_EQ(Reads("Space"), "-H-") << "the pad still holds it";
  input.InjectKeyUp("GamepadA");
  world.Step();
  EXPECT_EQ(Reads("Space"), "--U");

  // Two buttons on one key.
  input.InjectKeyDown("GamepadY");
  input.InjectKeyDown("GamepadRightShoulder");
  world.Step();
  input.InjectKeyUp("GamepadY");
  world.Step();
  // GamepadRightShoulder still holds the key, so lifting GamepadY gives no up edge.
  EXPECT_EQ(Reads("NextWeapon"), "-H-");
}

TEST_F(PadTest, UnpluggedPadLetsGoOfEverything) {
  input.InjectKeyDown("LeftShift");  // the keyboard's own key stays
  input.InjectKeyDown("GamepadLeftStick");
  input.InjectKeyDown("GamepadA");
  input.InjectGamepadAxis(GamepadAxis::LeftY, 1.0f);
  input.InjectGamepadAxis(GamepadAxis::RightX, 1.0f);
  input.InjectGamepadAxis(GamepadAxis::RightTrigger, 1.0f);
  world.Step();
  ASSERT_TRUE(input.GetKey("Fire"));
  // Losing the pad releases its buttons and trigger with ordinary up edges in the next step, and
  // its sticks read zero. LeftShift stays held because the keyboard pressed it as well.
  input.InjectGamepadGone();
  world.Step();
  EXPECT_EQ(Reads("Space"), "--U");
  EXPECT_EQ(Reads("Fire"), "--U");
  EXPECT_EQ(Reads("LeftShift"), "-H-");
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
  EXPECT_EQ(input.GetAxis("Look X"), 0.0f);
  // 0.6 is over the press mark of 0.5. It reads as a new press only if the old pull was forgotten
  // when the pad went.
  input.InjectGamepadAxis(GamepadAxis::RightTrigger, 0.6f);
  world.Step();
  EXPECT_EQ(Reads("Fire"), "DH-") << "a fresh pull after reconnecting";
}

// --- touches -------------------------------------------------------------------------------------

TEST_F(PadTest, FirstFingerIsThePointerAndEachFingerKeepsItsOwnEdges) {
  input.InjectTouchDown(7, {100, 100});
  input.InjectTouchDown(9, {900, 400});
  world.Step();
  ASSERT_EQ(input.touches().size(), 2u);
  // These pointers are used only until the next step; later checks look the finger up again,
  // because a lifted one leaves the list.
  const Touch* first = input.FindTouch(7);
  const Touch* second = input.FindTouch(9);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->isPointer && first->down && first->held);
  EXPECT_FALSE(second->isPointer);
  EXPECT_TRUE(second->down);
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(100, 100));

  input.InjectTouchMove(9, {950, 380});
  input.InjectTouchMove(7, {110, 100});
  world.Step();
  // Motion is the change since the last frame, (950 - 900, 380 - 400), and not the distance from
  // where the finger landed.
  EXPECT_EQ(input.FindTouch(9)->motion, glm::vec2(50, -20));
  EXPECT_FALSE(input.FindTouch(9)->down);
  EXPECT_EQ(input.FindTouch(7)->motion, glm::vec2(10, 0));
  // Finger 7 moved 10 to the right and the axis reads 1.0, a factor of 0.1. Finger 9's 50 would
  // have given 5.0 if it counted.
  EXPECT_NEAR(input.GetAxis("Mouse X"), 1.0f, 1e-5f) << "only the pointer's finger is the mouse";
  EXPECT_EQ(input.pointerPosition(), glm::vec2(110, 100));

  input.InjectTouchUp(7, {110, 100});
  world.Step();
  EXPECT_TRUE(input.FindTouch(7)->up);
  EXPECT_FALSE(input.FindTouch(7)->held);
  EXPECT_TRUE(input.GetPointerUp());
  world.Step();
  EXPECT_EQ(input.FindTouch(7), nullptr) << "gone the frame after it lifted";
  EXPECT_FALSE(input.FindTouch(9)->isPointer) << "a finger already down is not promoted";
  // Finger 9 is still down, yet the pointer is up: it stays free until a new finger lands.
  EXPECT_FALSE(input.GetPointer());

  input.InjectTouchDown(3, {640, 360});
  world.Step();
  EXPECT_TRUE(input.FindTouch(3)->isPointer) << "the pointer was free again";
  EXPECT_TRUE(input.GetPointerDown());
}

TEST_F(PadTest, TouchEdgeCases) {
  // A tap inside one frame: held for that frame, up in the next, then gone.
  input.InjectTouchDown(1, {10, 10});
  // The lift arrives before the landing has been seen by any frame, so it is put off by one step
  // to let the game see the touch down.
  input.InjectTouchUp(1, {12, 10});
  world.Step();
  ASSERT_NE(input.FindTouch(1), nullptr);
  EXPECT_TRUE(input.FindTouch(1)->down && input.FindTouch(1)->held);
  EXPECT_TRUE(input.GetPointer());
  world.Step();
  ASSERT_NE(input.FindTouch(1), nullptr);
  EXPECT_TRUE(input.FindTouch(1)->up);
  EXPECT_TRUE(input.GetPointerUp());
  world.Step();
  EXPECT_TRUE(input.touches().empty());

  // A second landing of a finger already down, and moves and lifts of unknown fingers, change
  // nothing.
  input.InjectTouchDown(2, {10, 10});
  world.Step();
  input.InjectTouchDown(2, {500, 500});
  input.InjectTouchMove(8, {300, 300});
  input.InjectTouchUp(8, {300, 300});
  world.Step();
  ASSERT_EQ(input.touches().size(), 1u);
  // The repeated landing at (500, 500) must not move the finger, and the next line checks that it
  // gives no new down edge either.
  EXPECT_EQ(input.FindTouch(2)->position, glm::vec2(10, 10));
  EXPECT_FALSE(input.FindTouch(2)->down);

  // The mouse's own button holds the pointer: a finger then is only a touch.
  input.InjectTouchUp(2, {10, 10});
  // Finger 2 lifts in the same frame, and the mouse button is not let go afterwards, so it still
  // owns the pointer when finger 4 lands a frame later.
  input.InjectPointerDown({50, 50});
  world.Step();
  input.InjectTouchDown(4, {700, 300});
  world.Step();
  EXPECT_FALSE(input.FindTouch(4)->isPointer);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(50, 50));
}

}  // namespace
}  // namespace lw
