#include "mission_ui/panel_keys.h"

#include <gtest/gtest.h>

#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// A player with a pistol in hand and a full-screen panel with a CLOSE button in the middle of
// the screen, watched by the panel keys.
class PanelKeysTest : public test::FpsScene {
 protected:
  PanelKeysTest() : input(world.GetService<Input>()) {
    player = AddPlayer({0, 0, 0});
    panel = world.CreateObject("Panel");
    panel->AddComponent<Canvas>();
    panel->AddComponent<RectTransform>();
    SceneObject* close = world.CreateObject("Close", &panel->transform());
    auto* rect = close->AddComponent<RectTransform>();
    rect->sizeDelta = {200, 60};
    close->AddComponent<Image>();
    closeButton = close->AddComponent<Button>();
    closeButton->onClick.AddListener([this] { panel->SetActive(false); });
    panel->SetActive(false);

    keys = world.CreateObject("Screens")->AddComponent<PanelKeys>();
    keys->panels = {Ref<SceneObject>(panel)};
    keys->closeButtons = {Ref<Button>(closeButton)};
    Draw(player, 1);
  }

  void Capture() {
    input.SetCursorLocked(true);
    input.SetCursorVisible(false);
    world.Step();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }

  Input& input;
  test::Player player;
  SceneObject* panel = nullptr;
  Button* closeButton = nullptr;
  PanelKeys* keys = nullptr;
};

TEST_F(PanelKeysTest, APanelShutsTheGameKeysAndFreesTheCursor) {
  Capture();
  const int grenades = player.weapons->grenades;
  panel->SetActive(true);
  world.Step();
  EXPECT_TRUE(keys->anyOpen);
  EXPECT_FALSE(input.cursorLocked()) << "the panel's buttons need the pointer";
  input.InjectKeyTap("G");
  input.InjectKeyDown("Fire");
  Frames(3);
  input.InjectKeyUp("Fire");
  Frames(2);
  EXPECT_EQ(player.weapons->grenades, grenades);
  EXPECT_EQ(player.weapons->shotsFired(), 0);

  keys->CloseTopPanel();
  Frames(2);
  input.InjectKeyTap("G");
  Frames(2);
  EXPECT_EQ(player.weapons->grenades, grenades - 1) << "the keys come back with the panel gone";
}

TEST_F(PanelKeysTest, TheClickThatClosesAPanelIsNoShot) {
  // The panel comes up while the mouse is captured for looking; the click on CLOSE must reach
  // the button (the cursor is freed for it) and not the gun, in that frame or the next ones.
  Capture();
  panel->SetActive(true);
  world.Step();
  input.InjectPointerDown({640, 360});
  world.Step();
  input.InjectPointerUp({640, 360});
  Frames(3);
  EXPECT_FALSE(panel->activeSelf()) << "the click reached the CLOSE button";
  EXPECT_EQ(player.weapons->shotsFired(), 0);

  // Captured again, a press is a shot again.
  Capture();
  input.InjectPointerDown({640, 360});
  Frames(2);
  input.InjectPointerUp({640, 360});
  world.Step();
  EXPECT_EQ(player.weapons->shotsFired(), 1);
}

TEST(GameplayGateTest, OpensOnlyWhenEveryReasonLetGoAndThePointerIsUp) {
  World world;
  Input& input = world.GetService<Input>();
  GameplayGate& gate = world.GetService<GameplayGate>();
  EXPECT_TRUE(GameplayAllowed(world));
  gate.Hold("pause", true);
  gate.Hold("pause", true);
  gate.Hold("dialog", true);
  gate.Hold("pause", false);
  EXPECT_TRUE(gate.shut()) << "the dialog still holds it";
  input.InjectPointerDown({10, 10});
  world.Step();
  gate.Hold("dialog", false);
  EXPECT_TRUE(gate.shut()) << "the pointer is still held";
  input.InjectPointerUp({10, 10});
  world.Step();
  EXPECT_TRUE(gate.shut()) << "the frame the pointer goes up";
  world.Step();
  EXPECT_FALSE(gate.shut());
  EXPECT_TRUE(GameplayAllowed(world));
}

}  // namespace
}  // namespace lw
