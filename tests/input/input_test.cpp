/*
 * Feeds keys, axes, pointer positions and mouse motion into the Input service and checks what its
 * queries read on the frames that follow. Injection fills a queue which world.Step() takes in, so
 * the tests inject, step, then read, and a read before the step still sees the old frame. Keys and
 * axes run from tables of cases; mouse axes, cursor lock, bindings, refused values and the
 * service's lifetime have tests of their own. Edges and mouse movement last one frame, while held
 * keys and injected axis values stay until something changes them.
 */
#include "platform/input/input.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

// The test framework builds a new fixture for each test, so no key, binding or cursor state leaks
// from one test into the next.
class InputTest : public ::testing::Test {
 protected:
  World world;
  // Bound from `world`, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  Input& input = world.GetService<Input>();
};

// --- key edges ---------------------------------------------------------------------------------

// One frame of a key script: what is injected before the frame, then what the frame reads as
// "D" (down this frame), "H" (held), "U" (up this frame), "-" for none, in that order.
struct KeyFrame {
  // Applied in the order listed, before a single step. An empty list is a frame in which nothing
  // new arrives.
  std::vector<std::string> inject;  // "down", "up", "tap"
  // Compared as a whole string, so a missing edge and an extra one both fail.
  const char* reads;
};
struct KeyCase {
  const char* name;
  // Kept apart from `readAs` so that a row can press a key under one spelling and read it under
  // another, or read a different key altogether.
  const char* injectAs;
  const char* readAs;
  std::vector<KeyFrame> frames;
};

// Joins the fixture with the parameter interface, so each row of the table runs as a test with its
// own World.
class KeyEdges : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyEdges, EachEdgeLastsExactlyOneFrame) {
  const KeyCase& c = GetParam();
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    // The whole list goes in before one step. {"down", "up"} therefore puts both into the same
    // frame, which is not the same as two frames with one entry each.
    for (const std::string& what : c.frames[i].inject) {
      if (what == "down") input.InjectKeyDown(c.injectAs);
      if (what == "up") input.InjectKeyUp(c.injectAs);
      if (what == "tap") input.InjectKeyTap(c.injectAs);
    }
    // Takes in what was queued above. The three reads below all describe this one frame.
    world.Step();
    std::string got;
    got += input.GetKeyDown(c.readAs) ? 'D' : '-';
    got += input.GetKey(c.readAs) ? 'H' : '-';
    got += input.GetKeyUp(c.readAs) ? 'U' : '-';
    EXPECT_EQ(got, c.frames[i].reads) << "frame " << i + 1;
  }
}

// A press is seen for at least one frame, so an up that arrives together with its down waits for
// the next frame. TapAgainRightAfterATap shows the overlap: frame 1 reads "DH-"; frame 2 has the
// first tap's up and the second tap's down, so "DHU"; frame 3 has the second tap's up, "--U";
// frame 4 is idle.
const KeyCase kKeyCases[] = {
    {"HoldThenRelease",
     "J",
     "J",
     {{{"down"}, "DH-"}, {{}, "-H-"}, {{}, "-H-"}, {{"up"}, "--U"}, {{}, "---"}}},
    {"TapIsDownThenUpOnTheNextFrame",
     "Space",
     "Space",
     {{{"tap"}, "DH-"}, {{}, "--U"}, {{}, "---"}}},
    {"DownAndUpBeforeOneFrameActLikeATap",
     "F5",
     "F5",
     {{{"down", "up"}, "DH-"}, {{}, "--U"}, {{}, "---"}}},
    {"NamesIgnoreCase", "j", "J", {{{"down"}, "DH-"}, {{"up"}, "--U"}}},
    {"NamesIgnoreCaseTheOtherWay", "LEFTSHIFT", "leftShift", {{{"tap"}, "DH-"}, {{}, "--U"}}},
    {"RepeatedDownWhileHeldGivesNoSecondEdge",
     "W",
     "W",
     {{{"down"}, "DH-"}, {{"down"}, "-H-"}, {{"up"}, "--U"}}},
    {"UpWithoutDownIsNothing", "E", "E", {{{"up"}, "---"}, {{}, "---"}}},
    {"TapAgainRightAfterATap",
     "R",
     "R",
     {{{"tap"}, "DH-"}, {{"tap"}, "DHU"}, {{}, "--U"}, {{}, "---"}}},
    {"OtherKeysAreUntouched", "A", "B", {{{"down"}, "---"}, {{"up"}, "---"}}},
    {"RightMouseButtonIsAKey", "Mouse1", "mouse1", {{{"down"}, "DH-"}, {{"up"}, "--U"}}},
};

// The row's name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Input, KeyEdges, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(InputTest, InjectedInputWaitsForTheNextFrame) {
  world.Step();
  input.InjectKeyDown("J");
  input.InjectAxis("Horizontal", 0.5f);
  input.InjectPointerDown({10.0f, 20.0f});
  // Nothing has been stepped since the injection, so all four reads must still give the idle
  // values of the first frame.
  EXPECT_FALSE(input.GetKey("J"));
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(input.GetPointer());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(0.0f));
  world.Step();
  EXPECT_TRUE(input.GetKeyDown("J"));
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.5f);
  EXPECT_TRUE(input.GetPointerDown());
  EXPECT_EQ(input.pointerPosition(), glm::vec2(10.0f, 20.0f));
}

// Neither a query nor an injection with an unknown name may fail hard: the query reads false and
// the injection is dropped.
TEST_F(InputTest, UnknownKeysReadFalseAndAreRefusedWithAWarning) {
  // Created before the injections so that it is in place when the warning is written.
  LogCapture log;
  input.InjectKeyDown("Banana");
  input.InjectKeyTap("");
  world.Step();
  // "Banana" and the empty name were injected above. "F13" and "AA" are only queried, as names
  // that look close to real keys.
  for (const char* key : {"Banana", "", "F13", "AA"}) {
    EXPECT_FALSE(input.GetKeyDown(key)) << key;
    EXPECT_FALSE(input.GetKey(key)) << key;
    EXPECT_FALSE(input.GetKeyUp(key)) << key;
  }
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Banana"));
}

// --- axes --------------------------------------------------------------------------------------

struct AxisCase {
  const char* name;
  const char* axis;
  // Keys put down before the first step and not released during the test.
  std::vector<const char*> held;
  // Applied in order, so a later value for the same axis replaces the earlier one.
  std::vector<std::pair<const char*, float>> injected;
  // Must hold on the first frame and again on the second, when nothing new is injected.
  float expected;
};

class AxisValues : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisValues, KeysAndInjectedValuesCombine) {
  const AxisCase& c = GetParam();
  for (const char* key : c.held) input.InjectKeyDown(key);
  for (const auto& [axis, value] : c.injected) input.InjectAxis(axis, value);
  world.Step();
  EXPECT_FLOAT_EQ(input.GetAxis(c.axis), c.expected);
  // Held input keeps its value on the frames after.
  world.Step();
  // Unlike an edge, an axis value does not run out: a stick resting at 0.75 sends no new value but
  // still has to read 0.75.
  EXPECT_FLOAT_EQ(input.GetAxis(c.axis), c.expected);
}

// Keys add up to a value of their own, so A and RightArrow give -1 + 1 = 0. Between that and the
// injected value the one further from zero wins; they are not summed: D with a stick at -0.5 reads
// 1.0, not 0.5. Results are limited to -1..1, so 2.5 reads 1.0. Space is held in the last row to
// show that "Jump" is no axis name.
const AxisCase kAxisCases[] = {
    {"Nothing", "Horizontal", {}, {}, 0.0f},
    {"D", "Horizontal", {"D"}, {}, 1.0f},
    {"A", "Horizontal", {"A"}, {}, -1.0f},
    {"RightArrow", "Horizontal", {"RightArrow"}, {}, 1.0f},
    {"LeftArrow", "Horizontal", {"LeftArrow"}, {}, -1.0f},
    {"OppositeKeysCancel", "Horizontal", {"A", "RightArrow"}, {}, 0.0f},
    {"W", "Vertical", {"W"}, {}, 1.0f},
    {"S", "Vertical", {"S"}, {}, -1.0f},
    {"UpArrow", "Vertical", {"UpArrow"}, {}, 1.0f},
    {"DownArrow", "Vertical", {"DownArrow"}, {}, -1.0f},
    {"VerticalKeysLeaveHorizontal", "Horizontal", {"W"}, {}, 0.0f},
    {"InjectedAlone", "Horizontal", {}, {{"Horizontal", -0.4f}}, -0.4f},
    {"KeyBeatsSmallerStick", "Horizontal", {"D"}, {{"Horizontal", -0.5f}}, 1.0f},
    {"LargerStickBeatsNoKey", "Vertical", {}, {{"Vertical", 0.75f}}, 0.75f},
    {"LastInjectedValueHolds", "Vertical", {}, {{"Vertical", 0.75f}, {"Vertical", 0.25f}}, 0.25f},
    {"InjectedNameIgnoresCase", "Vertical", {}, {{"vertical", 0.5f}}, 0.5f},
    {"ClampedAbove", "Horizontal", {}, {{"Horizontal", 2.5f}}, 1.0f},
    {"ClampedBelow", "Vertical", {}, {{"Vertical", -3.0f}}, -1.0f},
    {"OtherAxisUntouched", "Vertical", {}, {{"Horizontal", 0.5f}}, 0.0f},
    {"UnknownAxis", "Jump", {"Space"}, {}, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Input, AxisValues, ::testing::ValuesIn(kAxisCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The axis is worked out from the keys held in the current frame, so nothing of D may stay behind
// after its release.
TEST_F(InputTest, ReleasingAKeyDropsItsAxis) {
  input.InjectKeyDown("D");
  world.Step();
  input.InjectKeyUp("D");
  world.Step();
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
}

// Movement counts as looking around only while the pointer is down, and is measured from the
// pointer's last position.
TEST_F(InputTest, MouseAxesFollowDragMovementOfThisFrameOnly) {
  input.InjectPointerMove({100.0f, 100.0f});
  input.InjectPointerMove({400.0f, 300.0f});  // a mouse passing over the window is no look
  world.Step();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  // The press starts the drag at (100, 100). The earlier hover at (400, 300) must not count as its
  // starting point.
  input.InjectPointerDown({100.0f, 100.0f});
  world.Step();
  input.InjectPointerMove({130.0f, 90.0f});
  input.InjectPointerMove({150.0f, 80.0f});  // moves within a frame add up
  world.Step();
  // From (100, 100) to (150, 80) is +50 and -20, the sum of the two moves (30, -10) and (20, -10).
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 50.0f * Input::kMouseSensitivity);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -20.0f * Input::kMouseSensitivity);
  // A plain number instead of the constant pins the sensitivity itself: 50 pixels give 5.0, so 0.1
  // per pixel. It also checks that axis names ignore case.
  EXPECT_FLOAT_EQ(input.GetAxis("mouse x"), 5.0f);
  // The pointer is still down but has not moved, so both axes must fall back to zero instead of
  // keeping the last drag.
  world.Step();  // still
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.GetAxis("Mouse Y"), 0.0f);
}

// A finger lands anywhere without passing over the points between, so the distance to the press
// position must not turn into a jump of the view.
TEST_F(InputTest, ATouchLandingElsewhereIsNotMovementButDraggingIs) {
  input.InjectPointerDown({900.0f, 500.0f});
  world.Step();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  input.InjectPointerMove({920.0f, 500.0f});
  world.Step();
  // 20 pixels at 0.1 per pixel.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);
  // The lift carries a position too: (930, 510) is 10 pixels further on both axes than the last
  // move, hence 1.0 on each below.
  input.InjectPointerUp({930.0f, 510.0f});  // the last bit of drag before lifting counts
  world.Step();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 1.0f);
}

// With the cursor locked the pointer's position means nothing for looking, so the move to (500,
// 500) must add nothing to the axes.
TEST_F(InputTest, LockedCursorReadsRelativeMotionInsteadOfThePointer) {
  input.SetCursorLocked(true);
  input.InjectPointerMove({500.0f, 500.0f});
  input.InjectMouseDelta({-30.0f, 10.0f});
  input.InjectMouseDelta({-10.0f, 0.0f});
  world.Step();
  // The two deltas add up to (-40, 10), which at 0.1 per pixel gives -4 and 1.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), -4.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 1.0f);
  // Relative motion is used up by the frame that reads it.
  world.Step();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);

  input.SetCursorLocked(false);
  // Once unlocked, the source switches back to dragging, and the same delta is ignored.
  input.InjectMouseDelta({-30.0f, 10.0f});
  world.Step();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

// --- pointer and screen ----------------------------------------------------------------------

TEST_F(InputTest, PointerEdgesLastOneFrame) {
  struct Frame {
    const char* inject;  // "down", "up", "downup", ""
    const char* reads;   // like the keys: D, H, U
  };
  // "downup" puts the press and the release before one step, and as with keys the release shows a
  // frame later. The closing "up" comes when nothing is held and must give no edge.
  const Frame frames[] = {{"down", "DH-"},   {"", "-H-"}, {"up", "--U"}, {"", "---"},
                          {"downup", "DH-"}, {"", "--U"}, {"up", "---"}};
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const std::string what = frames[i].inject;
    if (what == "down" || what == "downup") input.InjectPointerDown({40.0f, 30.0f});
    if (what == "up" || what == "downup") input.InjectPointerUp({40.0f, 30.0f});
    world.Step();
    std::string got;
    got += input.GetPointerDown() ? 'D' : '-';
    got += input.GetPointer() ? 'H' : '-';
    got += input.GetPointerUp() ? 'U' : '-';
    EXPECT_EQ(got, frames[i].reads) << "frame " << i + 1;
  }
}

// In play the left mouse button is the key "Fire" of the binding table: it holds the action bound
// to it while the cursor stays locked, but not for the click that locks the cursor, and not
// once the player has moved Fire to another key.
TEST_F(InputTest, TheLeftMouseInPlayHoldsWhatTheBindingTableGivesIt) {
  struct Frame {
    const char* inject;  // "down", "up", "lock", "unlock", "" (before the frame)
    bool fire;           // GetAction("Fire") in that frame
  };
  // Gives "---FF-F---". The press in frame 1 began unlocked, so it stays without effect in frame 2
  // although the cursor is locked by then; it takes a new press in frame 4 to fire. In frame 8
  // unlocking ends the action while the button is still down.
  const Frame frames[] = {
      {"down", false},  // the click that locks the cursor (unlocked before it)
      {"lock", false}, {"up", false},     {"down", true}, {"", true},    {"up", false},
      {"down", true},  {"unlock", false}, {"", false},    {"up", false},
  };
  // What `action` reads in each frame: F held, - not.
  auto run = [&](std::string_view action) {
    // The first frame needs an unlocked cursor. The script ends with the button up and the cursor
    // unlocked, so it can be run again on the same Input.
    input.SetCursorLocked(false);
    std::string got;
    for (const Frame& f : frames) {
      const std::string what = f.inject;
      if (what == "down") input.InjectPointerDown({40.0f, 30.0f});
      if (what == "up") input.InjectPointerUp({40.0f, 30.0f});
      if (what == "lock") input.SetCursorLocked(true);
      if (what == "unlock") input.SetCursorLocked(false);
      world.Step();
      got += input.GetAction(action) ? 'F' : '-';
    }
    return got;
  };
  std::string expected;
  for (const Frame& f : frames) expected += f.fire ? 'F' : '-';
  EXPECT_EQ(run("Fire"), expected) << "the default: Fire on the left mouse";

  // The bindings persist between the runs, so the order of these steps matters. Moving the action
  // Fire to K leaves the left mouse with nothing, and the script reads ten dashes.
  ASSERT_EQ(input.bindings().Rebind("Fire", "K").outcome, RebindResult::Outcome::Bound);
  EXPECT_EQ(run("Fire"), std::string(std::size(frames), '-')) << "Fire moved to K";
  // Here "Fire" is the name of the key, the left mouse, not of the action.
  ASSERT_EQ(input.bindings().Rebind("Aim", "Fire").outcome, RebindResult::Outcome::Bound);
  EXPECT_EQ(run("Aim"), expected) << "the left mouse aims once Aim has it";
}

TEST_F(InputTest, DefaultsAndStateFlags) {
  EXPECT_EQ(input.screenSize(), glm::vec2(1280.0f, 720.0f));
  EXPECT_FALSE(input.cursorLocked());
  EXPECT_TRUE(input.cursorVisible());
  input.SetCursorLocked(true);
  input.SetCursorVisible(false);
  input.SetScreenSize({800.0f, 600.0f});
  // One bad side refuses the whole size: the height of 600 is not taken by itself, and 800 by 600
  // from the line before stays.
  input.SetScreenSize({0.0f, 600.0f});  // refused
  EXPECT_TRUE(input.cursorLocked());
  EXPECT_FALSE(input.cursorVisible());
  EXPECT_EQ(input.screenSize(), glm::vec2(800.0f, 600.0f));
}

// A refused value leaves the last good one in place instead of resetting to zero. That is why good
// values go in and are stepped first.
TEST_F(InputTest, NonFiniteValuesAreRefused) {
  input.InjectAxis("Horizontal", 0.5f);
  input.InjectPointerMove({10.0f, 10.0f});
  world.Step();
  input.InjectAxis("Horizontal", std::numeric_limits<float>::quiet_NaN());
  input.InjectPointerMove({std::numeric_limits<float>::infinity(), 0.0f});
  world.Step();
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(10.0f, 10.0f));
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

// Builds an Input by hand, outside the service lookup, so that it can end before its World does.
TEST(InputLifetime, AnInputGoneTakesItsFrameHookWithIt) {
  World world;
  {
    Input shortLived(world);
    shortLived.InjectKeyDown("J");
  }
  world.Step();  // would call into the freed service
  // Fetched after the short-lived one is gone, to show that the world still delivers frames to an
  // Input that is alive.
  Input& input = world.GetService<Input>();
  input.InjectKeyDown("J");
  world.Step();
  EXPECT_TRUE(input.GetKeyDown("J"));
}

}  // namespace
}  // namespace lw
