/*
 * Checks a component that turns a key into press and release events, as if an on-screen control
 * were touched. The fixture binds F to a shortcut tied to a separate control object and counts the
 * events; the tests then step through holding, hiding the control and switching the shortcut off.
 * The rule behind them is that a press is followed by exactly one release, however the hold ends.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/key_shortcut.h"

namespace lw {
namespace {

class KeyShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scenes().SetBuildList({"Main"});
    ASSERT_TRUE(world.scenes().LoadSceneNow("Main"));
    control = world.CreateObject("Control");
    shortcut = world.CreateObject("Shortcut")->AddComponent<KeyShortcut>();
    shortcut->key = "F";
    // A different object from the one carrying the shortcut, so the control can be hidden while
    // the shortcut keeps running.
    shortcut->whileShown = control;
    shortcut->onPress.AddListener([this] { ++presses; });
    shortcut->onRelease.AddListener([this] { ++releases; });
    // Lets the new component go through a frame before input arrives.
    world.Step();
  }

  World world;
  Input& input = world.GetService<Input>();
  SceneObject* control = nullptr;
  KeyShortcut* shortcut = nullptr;
  int presses = 0;
  int releases = 0;
};

TEST_F(KeyShortcutTest, HoldingTheKeyPressesOnceAndReleasesOnce) {
  input.InjectKeyDown("F");
  // Five frames of holding must still count as one press.
  for (int i = 0; i < 5; ++i) world.Step();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(shortcut->held());
  input.InjectKeyUp("F");
  world.Step();
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(shortcut->held());
}

TEST_F(KeyShortcutTest, IgnoredWhileTheControlIsHiddenButReleaseStillFollowsAPress) {
  control->SetActive(false);
  input.InjectKeyTap("F");
  // A tap needs two frames, one for its down and one for its up, so both are stepped while the
  // control is hidden.
  world.Step();
  world.Step();
  EXPECT_EQ(presses, 0);

  control->SetActive(true);
  input.InjectKeyDown("F");
  world.Step();
  control->SetActive(false);  // the control goes away while the key is held
  input.InjectKeyUp("F");
  world.Step();
  // Totals over the whole test: the hidden tap added neither a press nor a release.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

TEST_F(KeyShortcutTest, SwitchingTheShortcutOffReleasesAHeldKey) {
  input.InjectKeyDown("F");
  world.Step();
  // No step follows, so the release has to come from the switching off itself.
  shortcut->gameObject().SetActive(false);
  EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace lw
