/*
 * Drives a 3 x 3 menu of buttons by keys and a gamepad axis, and checks where the selection goes
 * and which buttons are clicked. The EventSystem holds the selection that the tests read back by
 * name, and the buttons' handlers write their names to one shared list in the order they were
 * clicked.
 */
#include <set>

#include "tests/ui/ui_fixture.h"

namespace lw::test {
namespace {

// A 3 x 3 panel of buttons named B<row><column>, row 0 at the top, made row by row.
class NavigationTest : public UiFixture {
 public:
  NavigationTest() {
    SceneObject* canvas = MakeCanvas("Menu");
    SceneObject* panel = MakeRect(canvas, "Panel", FullScreen());
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        const std::string name = "B" + std::to_string(row) + std::to_string(col);
        // Columns are 150 apart and rows 100, so 100 x 50 buttons leave gaps of 50 both ways. Y
        // points up, which puts row 0 at +100.
        SceneObject* b = MakeButton(
            panel, name, At({col * 150.0f - 150.0f, 100.0f - row * 100.0f}, {100.0f, 50.0f}));
        // Captures name by value, since the loop variable is gone before a click comes.
        b->GetComponent<Button>()->onClick.AddListener([this, name] { clicked.push_back(name); });
      }
    }
    es = world.CreateObject("EventSystem")->AddComponent<EventSystem>();
    es->firstSelected = world.FindByName("Menu/Panel/B00");
    world.Step();
  }
  std::string Selected() const { return es->currentSelectedName(); }

  EventSystem* es = nullptr;
  std::vector<std::string> clicked;
};

TEST_F(NavigationTest, ArrowsReachEveryButtonByGeometry) {
  // Enabled after firstSelected was set: selection starts on the first key.
  EXPECT_EQ(Selected(), "");
  // The first key only selects firstSelected; it does not move on to B01 as well.
  Key("RightArrow");
  ASSERT_EQ(Selected(), "B00");
  std::set<std::string> visited{Selected()};
  const struct {
    const char* key;
    const char* want;
  } path[] = {
      {"RightArrow", "B01"}, {"RightArrow", "B02"}, {"RightArrow", "B02"},  // the edge holds
      {"DownArrow", "B12"},  {"LeftArrow", "B11"},  {"LeftArrow", "B10"},  {"DownArrow", "B20"},
      {"RightArrow", "B21"}, {"RightArrow", "B22"}, {"UpArrow", "B12"},    {"UpArrow", "B02"},
  };
  for (const auto& step : path) {
    Key(step.key);
    EXPECT_EQ(Selected(), step.want) << step.key;
    visited.insert(Selected());
  }
  // The start and eleven steps make twelve entries; B02 comes three times and B12 twice, which
  // leaves nine.
  EXPECT_EQ(visited.size(), 9u);

  // A button that cannot be used is stepped over.
  world.FindByName("Menu/Panel/B01")->GetComponent<Button>()->interactable = false;
  Key("LeftArrow");
  EXPECT_EQ(Selected(), "B00");
}

TEST_F(NavigationTest, GamepadAxisMovesOncePerPush) {
  es->SetSelected(world.FindByName("Menu/Panel/B00"));
  input->InjectAxis("Vertical", -1.0f);
  // The axis has to return to 0 before another push counts, so four frames of holding give one
  // row, not four.
  for (int i = 0; i < 4; ++i) world.Step();
  EXPECT_EQ(Selected(), "B10") << "held: one move";
  input->InjectAxis("Vertical", 0.0f);
  world.Step();
  input->InjectAxis("Vertical", -1.0f);
  world.Step();
  EXPECT_EQ(Selected(), "B20");
}

TEST_F(NavigationTest, TabCyclesInHierarchyOrderAndShiftTabGoesBack) {
  es->SetSelected(world.FindByName("Menu/Panel/B21"));
  Key("Tab");
  EXPECT_EQ(Selected(), "B22");
  Key("Tab");
  EXPECT_EQ(Selected(), "B00") << "wraps round";
  input->InjectKeyDown("LeftShift");
  Key("Tab");
  EXPECT_EQ(Selected(), "B22");
  input->InjectKeyUp("LeftShift");
  std::set<std::string> seen;
  // Nine Tabs are one full round: nine different buttons, ending where it began.
  for (int i = 0; i < 9; ++i) {
    Key("Tab");
    seen.insert(Selected());
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(Selected(), "B22");
}

TEST_F(NavigationTest, ReturnClicksTheSelectedButtonWhichShowsHighlighted) {
  SceneObject* b11 = world.FindByName("Menu/Panel/B11");
  SceneObject* b12 = world.FindByName("Menu/Panel/B12");
  es->SetSelected(b11);
  EXPECT_EQ(b11->GetComponent<Button>()->stateName(), "Highlighted");
  EXPECT_FLOAT_EQ(b11->transform().localScale().x, 1.1f);
  EXPECT_EQ(b12->GetComponent<Button>()->stateName(), "Normal");

  Key("Return");
  Key("RightArrow");
  Key("Space");
  EXPECT_EQ(clicked, (std::vector<std::string>{"B11", "B12"}));
  EXPECT_FLOAT_EQ(b11->transform().localScale().x, 1.0f) << "restored when deselected";
  EXPECT_FLOAT_EQ(b12->transform().localScale().x, 1.1f);

  // Submitting a button whose menu was closed does nothing.
  world.FindByName("Menu")->SetActive(false);
  // B12 was the selection when its menu closed. The click count stays at 2 and its highlight scale
  // goes back to 1.
  Key("Return");
  EXPECT_EQ(clicked.size(), 2u);
  EXPECT_FLOAT_EQ(b12->transform().localScale().x, 1.0f);
}

}  // namespace
}  // namespace lw::test
