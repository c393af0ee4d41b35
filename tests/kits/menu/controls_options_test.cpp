// The Controls panel: rebinding by pressing a key, cancelling, conflicts, the look settings it
// stores, and the heads-up hints that follow the binding table.

#include "platform/kits/menu/controls_options.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/look_settings.h"
#include "platform/kits/menu/control_hints.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

class ControlsOptionsTest : public ::testing::Test {
 protected:
  // The store is registered before the panel exists, so that the panel works with this in-memory
  // store. The step at the end lets the panel build the rows the tests look up by action name.
  ControlsOptionsTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.scenes().SetBuildList({"Menu"});
    world.scenes().LoadSceneNow("Menu");
    panel = world.CreateObject("Controls")->AddComponent<ControlsOptions>();
    world.Step();
  }
  // The text on an action's binding button.
  std::string BindingText(const std::string& action) {
    Transform* button = panel->transform().Find(action);
    EXPECT_NE(button, nullptr) << action;
    if (!button) return {};
    return button->Find("Label")->gameObject().GetComponent<Text>()->text;
  }
  // Taps a key and runs two steps, so that callers look at the panel after the frame of the press
  // and the one following it.
  void Press(const char* key) {
    input.InjectKeyTap(key);
    world.Step();
    world.Step();
  }
  std::string StoredBindings() { return store->GetString(InputBindings::kPreferenceKey); }

  std::shared_ptr<PreferenceStore> store;
  World world;
  // Refers to a service owned by the world, so it has to stay declared after it: members are
  // initialized in the order of their declaration.
  Input& input = world.GetService<Input>();
  ControlsOptions* panel = nullptr;
};

// Goes through the row's button the first time and through StartRebind the second. The new key
// replaces the whole key side, and the pad side changes only when a pad button is pressed.
TEST_F(ControlsOptionsTest, ClickingARowThenPressingAKeyRebindsAndStoresIt) {
  EXPECT_EQ(BindingText("Jump"), "Space  |  A");
  panel->transform().Find("Jump")->gameObject().GetComponent<Button>()->Click();
  EXPECT_EQ(panel->waitingFor(), "Jump");
  EXPECT_EQ(BindingText("Jump"), "press a key...");
  Press("K");
  EXPECT_EQ(panel->waitingFor(), "");
  EXPECT_EQ(input.bindings().Find("Jump")->keys, std::vector<std::string>{"K"});
  EXPECT_EQ(BindingText("Jump"), "K  |  A");
  // The key name is searched for with its quotes, so that a capital K inside some longer name
  // would not satisfy the check.
  EXPECT_NE(StoredBindings().find("\"K\""), std::string::npos) << StoredBindings();

  panel->StartRebind("Jump");
  Press("GamepadY");  // a pad button rebinds the pad side and leaves the key
  EXPECT_EQ(BindingText("Jump"), "K  |  Y");
}

// A refused key and Escape differ: the first leaves the panel waiting with a message, the second
// ends the wait. Neither changes the binding or writes to the store.
TEST_F(ControlsOptionsTest, EscapeCancelsAndARefusedKeyKeepsWaiting) {
  panel->StartRebind("Reload");
  Press("F11");
  EXPECT_EQ(panel->waitingFor(), "Reload") << "F11 is refused; the panel still waits";
  EXPECT_NE(panel->message().find("cannot be bound"), std::string::npos) << panel->message();
  Press("Escape");
  EXPECT_EQ(panel->waitingFor(), "");
  EXPECT_EQ(panel->message(), "Cancelled");
  EXPECT_EQ(input.bindings().Find("Reload")->keys, std::vector<std::string>{"R"});
  EXPECT_FALSE(store->HasKey(InputBindings::kPreferenceKey)) << "nothing changed, nothing stored";
}

// Forward starts with W and Up, back with S and Down. Giving S to forward hands its old W to back
// in place of S, while back's second key stays, hence "W, Down". No action is left without a key
// by the swap.
TEST_F(ControlsOptionsTest, AConflictSwapsAndSaysSoAndResetPutsEverythingBack) {
  panel->StartRebind("MoveForward");
  Press("S");
  EXPECT_NE(panel->message().find("Move back is now W"), std::string::npos) << panel->message();
  EXPECT_EQ(BindingText("MoveBack"), "W, Down  |  D-pad down");
  store->SetInt(LookSettings::kInvertYKey, 1);
  store->SetFloat(LookSettings::kSensitivityKey, 2.0f);
  panel->ResetToDefaults();
  EXPECT_EQ(BindingText("MoveForward"), "W, Up  |  D-pad up");
  // A reset removes the stored keys instead of writing the defaults into them.
  EXPECT_FALSE(store->HasKey(InputBindings::kPreferenceKey));
  EXPECT_FALSE(store->HasKey(LookSettings::kInvertYKey));
  EXPECT_FALSE(store->HasKey(LookSettings::kSensitivityKey));
}

// The left mouse button is the pointer: while the panel waits, a click that no control of the
// panel takes is the answer, so Fire can go back to the left mouse without a reset.
TEST_F(ControlsOptionsTest, AClickOnNoControlWhileWaitingBindsTheLeftMouse) {
  panel->StartRebind("Fire");
  // Moves Fire off the left mouse first; otherwise the click below would bind what was already
  // bound and prove nothing.
  Press("K");
  ASSERT_EQ(BindingText("Fire"), "K  |  RT");
  panel->StartRebind("Fire");
  // Lets the frame in which the wait began go by, so that the click arrives in a later one.
  world.Step();
  input.InjectPointerDown({30.0f, 30.0f});
  input.InjectPointerUp({30.0f, 30.0f});
  world.Step();
  EXPECT_EQ(panel->waitingFor(), "");
  EXPECT_EQ(BindingText("Fire"), "Left mouse  |  RT");
  EXPECT_EQ(panel->message(), "Fire: Left mouse.");
}

// With the keyboard: Return on a selected row starts the wait in the frame Return went down, and
// Space on that same row is then the answer, not a new start.
TEST_F(ControlsOptionsTest, TheKeyThatSubmitsTheRowIsNeitherTheAnswerNorARestart) {
  // Return reaches a row only through an event system with that row selected, so this test adds
  // one, and a canvas on the panel.
  world.CreateObject("EventSystem")->AddComponent<EventSystem>();
  panel->gameObject().AddComponent<Canvas>();
  world.Step();
  SceneObject* jump = &panel->transform().Find("Jump")->gameObject();
  world.GetService<UiSystem>().eventSystem()->SetSelected(jump);
  input.InjectKeyTap("Return");
  world.Step();
  EXPECT_EQ(panel->waitingFor(), "Jump");
  // One more step without input, in case the Return that began the wait were picked up a frame
  // late.
  world.Step();
  EXPECT_EQ(panel->waitingFor(), "Jump") << "Return was not taken as the answer";
  EXPECT_EQ(input.bindings().Find("Jump")->keys, std::vector<std::string>{"Space"});
  // Changes the binding behind the panel's back while it waits. Jump is on Space by default, so
  // without this the answer Space would leave the same keys whether it was taken or not.
  input.bindings().Rebind("Jump", "K");
  input.InjectKeyTap("Space");
  world.Step();
  EXPECT_EQ(panel->waitingFor(), "") << "Space answered";
  EXPECT_EQ(input.bindings().Find("Jump")->keys, std::vector<std::string>{"Space"});
}

// Values are brought into range before they are stored: a scoped sensitivity of 40 is cut to the
// maximum, and a field of view of 75.4 is kept as the whole number 75. The labels and the slider
// show the stored values.
TEST_F(ControlsOptionsTest, LookSettingsAreStoredInRangeAndShown) {
  panel->SetSensitivity(2.5f);
  panel->SetScopedSensitivity(40.0f);
  panel->SetFieldOfView(75.4f);
  panel->ToggleInvertY();
  EXPECT_FLOAT_EQ(store->GetFloat(LookSettings::kSensitivityKey), 2.5f);
  EXPECT_FLOAT_EQ(store->GetFloat(LookSettings::kScopedSensitivityKey),
                  LookSettings::kMaxSensitivity);
  EXPECT_EQ(store->GetInt(LookSettings::kFieldOfViewKey), 75);
  EXPECT_EQ(store->GetInt(LookSettings::kInvertYKey), 1);
  auto text = [this](const char* name) {
    return panel->transform().Find(name)->gameObject().GetComponent<Text>()->text;
  };
  EXPECT_EQ(text("SensitivityValue"), "2.50");
  EXPECT_EQ(text("FieldOfViewValue"), "75");
  Slider* fov = panel->transform().Find("FieldOfView")->gameObject().GetComponent<Slider>();
  EXPECT_EQ(fov->value(), 75.0f);
  // Works in the other direction: a change made on the slider reaches the store without a call to
  // the panel.
  fov->SetValue(52.0f);  // dragging the slider stores it
  EXPECT_EQ(store->GetInt(LookSettings::kFieldOfViewKey), 52);
}

TEST_F(ControlsOptionsTest, HintsFollowARebindAndTheLastDeviceAtOnce) {
  SceneObject* hud = world.CreateObject("Hints");
  auto* text = hud->AddComponent<Text>();
  auto* hints = hud->AddComponent<ControlHints>();
  // The hints appear in this order. An action the binding table does not know adds no text and no
  // gap.
  hints->actions = {"Jump", "Reload", "PickUp", "NoSuchAction"};
  world.Step();
  EXPECT_EQ(text->text, "Space Jump   R Reload   E Pick up");
  input.bindings().Rebind("Reload", "K");
  world.Step();
  EXPECT_EQ(text->text, "Space Jump   K Reload   E Pick up");
  // This button belongs to none of the hints shown; using the pad at all is what changes them.
  // Actions without a pad button drop out, and after a touch the text is empty.
  input.InjectKeyTap("GamepadB");
  world.Step();
  EXPECT_EQ(text->text, "A Jump   X Reload") << "pick-up has no pad button";
  input.InjectTouchDown(1, {100, 100});
  world.Step();
  EXPECT_EQ(text->text, "");
}

}  // namespace
}  // namespace lw
