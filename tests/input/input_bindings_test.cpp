// The binding table: the content's defaults and their checks, the player's overrides in the
// preference store, rebinding with its conflicts, and the Input service reading actions.

#include "platform/input/input_bindings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

using Json = nlohmann::json;
using Outcome = RebindResult::Outcome;

// The shipped file with one action changed by `edit`.
Json ShippedWith(const std::function<void(Json&)>& edit) {
  // The file is read and parsed anew on each call, so an edit made for one case cannot reach the
  // next.
  std::ifstream in(std::filesystem::path(LW_INPUT_CONTENT_DIR) / InputBindings::kContentPath);
  Json doc = Json::parse(in);
  edit(doc);
  return doc;
}

std::vector<std::string> Keys(const InputBindings& b, std::string_view action) {
  // Find gives null for an unknown action, so these two helpers may only be called with names that
  // exist.
  return b.Find(action)->keys;
}
std::vector<std::string> Buttons(const InputBindings& b, std::string_view action) {
  return b.Find(action)->buttons;
}

TEST(InputBindingsTest, ShippedFileLoadsAndMatchesTheBuiltInControls) {
  InputBindings bindings;
  ASSERT_TRUE(bindings.LoadDefaultsFile(std::filesystem::path(LW_INPUT_CONTENT_DIR) /
                                        InputBindings::kContentPath));
  const auto& builtIn = InputBindings::BuiltIn();
  // Checked first because the loop uses one index for both lists. The order of the actions has to
  // agree as well as their content.
  ASSERT_EQ(bindings.actions().size(), builtIn.size());
  for (std::size_t i = 0; i < builtIn.size(); ++i) {
    SCOPED_TRACE(builtIn[i].name);
    EXPECT_EQ(bindings.actions()[i].name, builtIn[i].name);
    EXPECT_EQ(bindings.actions()[i].keys, builtIn[i].keys);
    EXPECT_EQ(bindings.actions()[i].buttons, builtIn[i].buttons);
  }
}

TEST(InputBindingsTest, BrokenDefaultsNameTheirPlaceAndKeepTheBuiltInControls) {
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    const char* where;
    const char* reason;  // part of it
  };
  // The edits address actions by their position in the shipped file, so reordering that file
  // breaks the cases: index 6, for example, has to be Jump for its removal to be reported under
  // that name.
  const std::vector<Case> cases = {
      {"no list", [](Json& d) { d = Json::object(); }, "actions", "list of actions"},
      {"unknown key", [](Json& d) { d["actions"][1]["keys"][0] = "Bogus"; }, "actions[1].keys[0]",
       "unknown key \"Bogus\""},
      {"key among pad buttons", [](Json& d) { d["actions"][0]["gamepad"][0] = "W"; },
       "actions[0].gamepad[0]", "not a gamepad button"},
      {"pad button among keys", [](Json& d) { d["actions"][2]["keys"][1] = "GamepadA"; },
       "actions[2].keys[1]", "is a gamepad button"},
      {"reserved key", [](Json& d) { d["actions"][3]["keys"][0] = "Escape"; }, "actions[3].keys[0]",
       "kept by the game"},
      {"not a list", [](Json& d) { d["actions"][4]["keys"] = "LeftShift"; }, "actions[4].keys",
       "list of key names"},
      {"twice", [](Json& d) { d["actions"][5]["name"] = "MoveForward"; }, "actions[5].name",
       "listed twice"},
      {"missing action", [](Json& d) { d["actions"].erase(6); }, "actions", "\"Jump\" is missing"},
      {"no name", [](Json& d) { d["actions"][7].erase("name"); }, "actions[7].name",
       "non-empty text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputBindings bindings;
    std::vector<ContentError> errors;
    EXPECT_FALSE(bindings.LoadDefaults(ShippedWith(c.edit), "bindings.json", errors));
    ASSERT_FALSE(errors.empty());
    // One edit can raise more than one error. Renaming entry 5 repeats a name and also leaves an
    // action without its entry, so the expected error is searched for and not assumed to be the
    // first.
    const bool found = std::any_of(errors.begin(), errors.end(), [&](const ContentError& e) {
      return e.where == c.where && e.reason.find(c.reason) != std::string::npos;
    });
    EXPECT_TRUE(found) << errors.front().ToString();
    // A single bad entry rejects the whole document: the built-in controls stay complete, with no
    // mixture of the two.
    EXPECT_EQ(Keys(bindings, "MoveForward"), (std::vector<std::string>{"W", "UpArrow"}));
    EXPECT_EQ(bindings.actions().size(), InputBindings::BuiltIn().size());
  }
}

TEST(InputBindingsTest, UnreadableFileKeepsTheBuiltInControls) {
  test::ScratchDir dir("lw-bindings-test");
  const auto file = dir.path() / "bindings.json";
  // The list is cut off in the middle, so parsing fails. The temporary stream closes at the end of
  // this statement, which puts the text on disk before it is loaded.
  std::ofstream(file) << "{ \"actions\": [ ";
  InputBindings bindings;
  EXPECT_FALSE(bindings.LoadDefaultsFile(file));
  EXPECT_FALSE(bindings.LoadDefaultsFile(dir.path() / "missing.json"));
  EXPECT_EQ(Keys(bindings, "Jump"), std::vector<std::string>{"Space"});
}

TEST(InputBindingsTest, OverridesSurviveARestartThroughTheStore) {
  test::ScratchDir dir("lw-bindings-test");
  {
    auto store = PreferenceStore::Open(dir.path());
    InputBindings bindings;
    // Given in lower case on purpose: the name is brought to its table spelling and comes back as
    // "I" after the restart.
    bindings.Rebind("MoveForward", "i");
    bindings.Rebind("Crouch", "GamepadY");
    bindings.SaveOverrides(*store);
    // Has to follow SaveOverrides, which puts the record into the store; saving first would write
    // the store without it.
    store->Save();
  }
  auto store = PreferenceStore::Open(dir.path());
  InputBindings restarted;
  restarted.LoadOverrides(*store);
  // Rebinding replaces the main key only: W became I, and the second key UpArrow is kept.
  EXPECT_EQ(Keys(restarted, "MoveForward"), (std::vector<std::string>{"I", "UpArrow"}));
  EXPECT_EQ(Buttons(restarted, "Crouch"), std::vector<std::string>{"GamepadY"});
  // Only what differs is stored: the rest follows a newer default file.
  const Json stored = Json::parse(store->GetString(InputBindings::kPreferenceKey));
  EXPECT_TRUE(stored.contains("MoveForward"));
  EXPECT_TRUE(stored.contains("Crouch"));
  EXPECT_FALSE(stored.contains("Jump"));

  restarted.ResetToDefaults();
  // Saving without any difference removes the record left by the earlier save, so later changes to
  // the defaults are not held back by it.
  restarted.SaveOverrides(*store);
  EXPECT_FALSE(store->HasKey(InputBindings::kPreferenceKey)) << "defaults need no record";
}

TEST(InputBindingsTest, ABadStoredEntryIsSkippedAndTheRestApplied) {
  auto store = PreferenceStore::OpenInMemory();
  // One good entry among three bad ones: Reload names an unknown key, Dance is no action, and Fire
  // is a number where an object is needed. Each is judged by itself, so Jump still gets K.
  store->SetString(InputBindings::kPreferenceKey,
                   R"({"Jump": {"keys": ["K"]}, "Reload": {"keys": ["Nope"]},
                       "Dance": {"keys": ["L"]}, "Fire": 3})");
  InputBindings bindings;
  bindings.LoadOverrides(*store);
  EXPECT_EQ(Keys(bindings, "Jump"), std::vector<std::string>{"K"});
  EXPECT_EQ(Keys(bindings, "Reload"), std::vector<std::string>{"R"});
  EXPECT_EQ(Keys(bindings, "Fire"), std::vector<std::string>{"Fire"});

  // The second text is 5000 nested lists that are never closed, so the loader has to cope with
  // great depth as well as with plain bad syntax.
  for (const std::string& broken : {std::string("{not json"), std::string(5000, '[')}) {
    store->SetString(InputBindings::kPreferenceKey, broken);
    InputBindings untouched;
    untouched.LoadOverrides(*store);
    EXPECT_EQ(Keys(untouched, "Jump"), std::vector<std::string>{"Space"});
  }
}

TEST(InputBindingsTest, RebindSwapsConflictsAndRefusesWhatCannotBeBound) {
  struct Case {
    const char* what;
    const char* action;
    const char* key;
    Outcome outcome;
    const char* other;  // the action that had the key, "" for none
    std::vector<std::string> actionKeys;
    std::vector<std::string> otherKeys;
  };
  // In a swap the other action receives the key that was given up: MoveForward takes S from
  // MoveBack and hands over W, while both keep their second keys. PickUp has no pad button to
  // offer for GamepadStart, and Pause would be left with none, so that rebind is refused and still
  // names Pause as the other action.
  const std::vector<Case> cases = {
      {"free key", "MoveForward", "I", Outcome::Bound, "", {"I", "UpArrow"}, {}},
      {"another action's key swaps",
       "MoveForward",
       "S",
       Outcome::Swapped,
       "MoveBack",
       {"S", "UpArrow"},
       {"W", "DownArrow"}},
      {"its own second key moves first",
       "MoveForward",
       "UpArrow",
       Outcome::Bound,
       "",
       {"UpArrow"},
       {}},
      {"its own main key", "Jump", "space", Outcome::Unchanged, "", {"Space"}, {}},
      {"escape is kept", "Jump", "Escape", Outcome::Refused, "", {"Space"}, {}},
      {"unknown key", "Jump", "Bogus", Outcome::Refused, "", {"Space"}, {}},
      {"pad button swaps among buttons",
       "Reload",
       "GamepadB",
       Outcome::Swapped,
       "Crouch",
       {"GamepadB"},
       {"GamepadX"}},
      {"taking an only button with none to give",
       "PickUp",
       "GamepadStart",
       Outcome::Refused,
       "Pause",
       {},
       {"GamepadStart"}},
      {"unknown action", "Dance", "K", Outcome::Refused, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so a swap in one row does not change the starting keys of the
    // next.
    InputBindings bindings;
    const std::uint64_t before = bindings.revision();
    const RebindResult r = bindings.Rebind(c.action, c.key);
    EXPECT_EQ(r.outcome, c.outcome) << r.messageKey;
    EXPECT_EQ(r.otherAction, c.other);
    const bool changed = c.outcome == Outcome::Bound || c.outcome == Outcome::Swapped;
    // The revision tells whether the table changed, so a refused or unchanged rebind must leave it
    // as it was.
    EXPECT_EQ(bindings.revision() != before, changed);
    if (c.outcome != Outcome::Unchanged) {
      EXPECT_FALSE(r.messageKey.empty());
    }
    const InputAction* a = bindings.Find(c.action);
    // Only the unknown action ends here; its outcome was checked above and it has no keys to
    // compare.
    if (!a) continue;
    // An action keeps its keys and its pad buttons in separate lists, and the kind of key being
    // bound decides which of them the rebind may touch.
    const bool pad = Input::IsGamepadButton(c.key);
    EXPECT_EQ(pad ? a->buttons : a->keys, c.actionKeys);
    if (*c.other) {
      const InputAction* o = bindings.Find(c.other);
      EXPECT_EQ(pad ? o->buttons : o->keys, c.otherKeys);
    }
  }
}

// The service: actions follow their bindings at once, and the old key API is unchanged.
class ActionInputTest : public ::testing::Test {
 protected:
  World world;
  Input& input = world.GetService<Input>();
};

TEST_F(ActionInputTest, AReboundKeyDrivesTheActionAndTheAxisAndTheOldOneDoesNot) {
  // Takes effect on the live service without a reload; the next step already reads the new table.
  input.bindings().Rebind("MoveForward", "I");
  input.InjectKeyDown("W");
  world.Step();
  EXPECT_FALSE(input.GetAction("MoveForward"));
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
  EXPECT_TRUE(input.GetKey("W")) << "the key itself still reads as held";
  input.InjectKeyUp("W");
  // Pressed as "i" here and released as "I" below: key names match whatever their case, and so do
  // action names, as "moveforward" shows.
  input.InjectKeyDown("i");
  world.Step();
  EXPECT_TRUE(input.GetActionDown("moveforward"));
  EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);
  world.Step();
  EXPECT_TRUE(input.GetAction("MoveForward"));
  EXPECT_FALSE(input.GetActionDown("MoveForward"));
  input.InjectKeyUp("I");
  world.Step();
  EXPECT_TRUE(input.GetActionUp("MoveForward"));
  EXPECT_FALSE(input.GetAction("MoveForward"));
}

TEST_F(ActionInputTest, APadButtonCountsThroughItsOwnBindingNotTheKeyItPresses) {
  input.InjectKeyDown("GamepadB");
  world.Step();
  EXPECT_TRUE(input.GetAction("Crouch"));
  EXPECT_TRUE(input.lastInputFromGamepad());
  input.InjectKeyUp("GamepadB");
  world.Step();
  input.bindings().Rebind("Crouch", "GamepadY");
  // GamepadB still presses C through the pad's fixed key table, but Crouch looks at the pad button
  // itself, which is now GamepadY. Rebinding an action leaves that key table alone.
  input.InjectKeyDown("GamepadB");
  world.Step();
  EXPECT_FALSE(input.GetAction("Crouch")) << "B is no longer crouch";
  EXPECT_TRUE(input.GetKey("C")) << "the pad's key table still presses C";
  // A tap is a press and a release in one go, and the press still has to be visible for the frame
  // that follows.
  input.InjectKeyTap("GamepadY");
  world.Step();
  EXPECT_TRUE(input.GetActionDown("Crouch"));
  EXPECT_TRUE(input.GetAction("NextWeapon")) << "Y is still next weapon too";
}

TEST_F(ActionInputTest, PressesOfTheFrameAreListedByTheirNamesAndTheLastDeviceFollows) {
  input.InjectKeyDown("space");
  input.InjectKeyTap("mouse1");
  world.Step();
  // The names come back in their table spelling, "space" as "Space", and in the order in which
  // they were pressed.
  EXPECT_EQ(input.pressedThisFrame(), (std::vector<std::string>{"Space", "Mouse1"}));
  EXPECT_FALSE(input.lastInputFromGamepad());
  // A stick presses nothing, so the list is empty after the step, yet its movement alone makes the
  // pad the last device used. Mouse movement below turns that back in the same way.
  input.InjectGamepadAxis(GamepadAxis::RightX, 0.9f);
  world.Step();
  EXPECT_TRUE(input.pressedThisFrame().empty());
  EXPECT_TRUE(input.lastInputFromGamepad());
  input.InjectMouseDelta({3.0f, 0.0f});
  world.Step();
  EXPECT_FALSE(input.lastInputFromGamepad());
}

}  // namespace
}  // namespace lw
