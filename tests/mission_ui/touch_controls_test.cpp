#include "mission_ui/touch_controls.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw::test {
namespace {

// A group of touch buttons on the heads-up display, one of which is switched on its own (the
// fire button goes with automatic fire).
class TouchControlsTest : public MissionUiScene {
 protected:
  TouchControlsTest() {
    group = world.CreateObject("TouchControls");
    fire = world.CreateObject("FireButton", &group->transform());
    controls = world.CreateObject("HUD")->AddComponent<TouchControls>();
    controls->group = group;
  }
  SceneObject* group = nullptr;
  SceneObject* fire = nullptr;
  TouchControls* controls = nullptr;
};

TEST_F(TouchControlsTest, HiddenForMouseAndKeysShownFromTheFirstTouch) {
  Input& input = world.GetService<Input>();
  world.Step();
  EXPECT_FALSE(group->activeSelf()) << "the scene had it on; a desktop player does not see it";
  input.InjectPointerDown({100, 100});
  input.InjectKeyTap("W");
  world.Step();
  input.InjectPointerUp({100, 100});
  world.Step();
  EXPECT_FALSE(group->activeSelf()) << "mouse and keys";

  input.InjectTouchDown(7, {1200, 200});
  world.Step();
  input.InjectTouchUp(7, {1200, 200});
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_TRUE(group->activeSelf()) << "stays once a touch was seen";
  EXPECT_TRUE(controls->touchSeen);

  fire->SetActive(false);  // automatic fire on: the status bar hides the fire button alone
  world.Step();
  EXPECT_TRUE(group->activeSelf());
  EXPECT_FALSE(fire->activeSelf());
}

TEST_F(TouchControlsTest, ThePreferenceShowsThemWithoutATouch) {
  struct Case {
    int value;  // -1: not stored
    bool shown;
  };
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.value);
    store->DeleteKey(TouchControls::kAlwaysShowKey);
    if (c.value >= 0) store->SetInt(TouchControls::kAlwaysShowKey, c.value);
    world.Step();
    EXPECT_EQ(group->activeSelf(), c.shown);
  }
}

}  // namespace
}  // namespace lw::test
