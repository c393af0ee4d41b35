/*
 * Exercises slider values, button clicks, pointer event order, cursor locking and lifecycle events
 * against a world that is built fresh for each test. Some tests set up objects directly in code,
 * while the menu test writes a scene to a temporary directory and loads it through the registry.
 * Pointer input is injected and followed by world.Step() before its effect is checked, whereas the
 * scripted calls on the UI system are checked straight after they return. Listeners append to
 * local vectors or counters, so the expectations cover the order and number of events as well as
 * the final state.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/data/scene_loader.h"
#include "platform/input/cursor_lock.h"
#include "tests/ui/ui_fixture.h"

namespace lw::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Slider

using SliderTest = UiFixture;

// Each case sets the range and rounding first and the tested value last, so the final SetValue is
// judged under the complete configuration. For example, 3.6 in a whole-number slider from 0 to 10
// becomes 4.
TEST_F(SliderTest, ValueStaysInRangeAndWholeWhenAsked) {
  struct Case {
    const char* name;
    float min, max;
    bool whole;
    float set;
    float want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"above the range", 0, 1, false, 5, 1},
      {"below the range", 0, 1, false, -2, 0},
      {"inside", -10, 10, false, 2.5f, 2.5f},
      {"rounded to whole", 0, 10, true, 3.6f, 4},
      {"rounded then clamped", 0, 10, true, 10.4f, 10},
      {"not a number keeps the old value", 0, 1, false, nan, 0.5f},
  };
  for (const Case& c : cases) {
    auto* s = MakeRect(MakeCanvas("Canvas"), "Slider")->AddComponent<Slider>();
    // Gives the slider a known old value. The not-a-number case expects this 0.5 to survive both
    // the range setters and the rejected SetValue.
    s->SetValue(0.5f);
    s->SetMinValue(c.min);
    s->SetMaxValue(c.max);
    s->SetWholeNumbers(c.whole);
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->value(), c.want) << c.name;
  }
}

// The event follows changes in the stored value, not calls to setters. A range change that forces
// the value to move therefore notifies, while a set that clamps back to the current value doesn't.
TEST_F(SliderTest, ChangedEventFiresOnlyWhenTheValueMoves) {
  auto* s = MakeRect(MakeCanvas("Canvas"), "Slider")->AddComponent<Slider>();
  s->SetMaxValue(10);
  s->SetValue(8);
  std::vector<float> seen;
  // Added after the setup calls, so the move to 8 isn't recorded and the list starts with the
  // first change under test.
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  s->SetValue(8);     // same
  s->SetMaxValue(5);  // pulls it down to 5
  s->SetMinValue(2);  // 5 is still fine
  s->SetValue(20);    // clamps to 5 again: no change
  s->SetValue(3);     // moves
  // Changes 3 to 4 silently: the value check below sees 4, but the recorded list still ends at 3.
  s->SetValueWithoutNotify(4);
  EXPECT_EQ(seen, (std::vector<float>{5, 3}));
  EXPECT_FLOAT_EQ(s->value(), 4);
}

// Fields written through the registry while the object is inactive can hold values that break the
// range. Waking the slider brings them in line, so 7.5 with a maximum of 3 reads as 3 both from
// value() and from the registry field.
TEST_F(SliderTest, SceneValueOutOfRangeIsClampedWhenItWakes) {
  SceneObject* o = MakeRect(MakeCanvas("Canvas"), "Slider");
  // Must come before the component is added, so that the slider doesn't wake until all three
  // fields have been written.
  o->SetActive(false);
  auto* s = static_cast<Slider*>(registry.AddComponent(*o, "Slider"));
  std::vector<std::string> errors;
  registry.SetField(*s, "maxValue", 3, {}, errors);
  registry.SetField(*s, "value", 7.5, {}, errors);
  registry.SetField(*s, "wholeNumbers", true, {}, errors);
  ASSERT_TRUE(errors.empty());
  o->SetActive(true);
  EXPECT_FLOAT_EQ(s->value(), 3);
  EXPECT_EQ(*registry.GetField(*s, "value"), 3.0);
}

// The horizontal position within the rect maps to the range, then is rounded. A drag continues
// outside the rect for as long as the pointer is held, and the value stops at the end of the
// range.
TEST_F(SliderTest, DraggingThePointerAcrossItsRectSetsTheValue) {
  SceneObject* canvas = MakeCanvas("Canvas");
  // 400 pixels wide from x = 100.
  RectSpec spec{{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 40}};
  SceneObject* o = MakeRect(canvas, "Volume", spec);
  o->AddComponent<Image>();
  auto* s = o->AddComponent<Slider>();
  s->SetMaxValue(4);
  s->SetWholeNumbers(true);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  // The rect spans x from 100 to 500, so x = 340 is 0.6 of the way along; 0.6 of the maximum 4 is
  // 2.4, which rounds to 2.
  input->InjectPointerDown({100 + 400 * 0.6f, 120});  // 2.4 -> 2
  world.Step();
  EXPECT_FLOAT_EQ(s->value(), 2);
  input->InjectPointerMove({900, 500});  // beyond the right end, still held
  world.Step();
  EXPECT_FLOAT_EQ(s->value(), 4);
  input->InjectPointerUp({900, 500});
  world.Step();
  // Near the left end, where a drag still in progress would pull the value down to 0; staying at 4
  // shows that the release ended it.
  input->InjectPointerMove({110, 120});  // released: moving does nothing
  world.Step();
  EXPECT_FLOAT_EQ(s->value(), 4);
  EXPECT_EQ(seen, (std::vector<float>{2, 4}));

  s->interactable = false;
  input->InjectPointerDown({110, 120});
  world.Step();
  EXPECT_FLOAT_EQ(s->value(), 4) << "not interactable";
}

// ---------------------------------------------------------------------------------------------
// Button and the other widgets, from scene data

class Counter : public Component {
 public:
  // Running sum of the arguments passed to Add. The scene binding passes 2, so the total divided
  // by 2 is the number of times it fired.
  int total = 0;
  // Registered as an operation under this name, which is how the onClick entry in the scene
  // reaches it with its "arg" value.
  void Add(int n) { total += n; }
};

// Writes a one-scene content directory, registers the extra component type that the scene uses,
// and points the world's scene list at it. Loading is left to the test body.
class MenuSceneTest : public UiFixture {
 protected:
  // The process id and test name in the path keep test processes running at the same time from
  // overwriting each other's scene files.
  MenuSceneTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_ui_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // The scene refers to this type, its field and its operation by these strings, so the
    // registration has to be in place before the scene is loaded.
    registry.Register<Counter>("Counter")
        .ReadOnly("total", &Counter::total)
        .Op("Add", &Counter::Add);
    std::filesystem::create_directories(root / "scenes");
    // The stream is a temporary destroyed at the end of this statement, so the file is flushed and
    // closed before the loader is created. The fillAmount of 3 is out of range, and the test
    // expects it to read back as 1.
    std::ofstream(root / "scenes/Menu.json") << R"({ "objects": [
      { "id": "counter", "name": "Counter", "components": [ { "type": "Counter" } ] },
      { "id": "canvas", "name": "Canvas", "components": [
          { "type": "Canvas", "fields": { "sortingOrder": 2, "referenceResolution": [1280, 720] } } ],
        "children": [
          { "id": "play", "name": "Play", "components": [
              { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [0, 0],
                  "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 60] } },
              { "type": "Image", "fields": { "color": "#336699", "fillAmount": 3,
                  "fillMethod": "Radial360", "raycastTarget": true } },
              { "type": "Button", "fields": { "targetGraphic": { "ref": "play" },
                  "highlightScale": 1.25, "interactable": true,
                  "onClick": [ { "target": "counter", "component": "Counter", "method": "Add",
                                 "arg": 2 } ] } } ],
            "children": [
              { "name": "Label", "components": [
                  { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1],
                      "sizeDelta": [0, 0] } },
                  { "type": "Text", "fields": { "text": "Play\nnow", "fontSize": 20,
                      "alignment": "MiddleCenter" } } ] } ] } ] },
      { "name": "EventSystem", "components": [
          { "type": "EventSystem", "fields": { "firstSelected": { "ref": "play" } } } ] }
    ] })";
    loader = ContentLoader::Create(root, registry);
    world.scenes().SetSource(loader);
    world.scenes().SetBuildList({"Menu"});
  }
  // Runs before the loader member and the base fixture's world are destroyed, so the directory
  // disappears while both still exist.
  ~MenuSceneTest() override { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  std::shared_ptr<ContentLoader> loader;
};

// Follows one button through a scripted click, a pointer click and being disabled. The counter
// tracks the binding from the scene and codeClicks tracks the listener added here, so the two
// kinds can be told apart.
TEST_F(MenuSceneTest, SceneFieldsReadAndTheBindingFiresWithCodeListeners) {
  ASSERT_TRUE(world.scenes().LoadSceneNow("Menu"));
  SceneObject* play = world.FindByName("Canvas/Play");
  SceneObject* label = world.FindByName("Canvas/Play/Label");
  auto* counter = world.FindByName("Counter")->GetComponent<Counter>();
  ASSERT_TRUE(play && label && counter);
  auto* button = play->GetComponent<Button>();
  EXPECT_FLOAT_EQ(play->GetComponent<Image>()->fillAmount(), 1.0f);
  EXPECT_EQ(label->GetComponent<Text>()->text, "Play\nnow");
  EXPECT_FALSE(label->GetComponent<Text>()->raycastTarget);

  // Selected first, so highlighted and grown.
  EXPECT_EQ(*registry.GetField(*world.FindFirst<EventSystem>(), "currentSelected"), "Play");
  EXPECT_EQ(*registry.GetField(*button, "state"), "Highlighted");
  EXPECT_FLOAT_EQ(play->transform().localScale().x, 1.25f);

  int codeClicks = 0;
  button->onClick.AddListener([&] { ++codeClicks; });
  std::string why;
  // The label covers the button, but a Text lets the pointer through.
  ASSERT_TRUE(ui->ClickOn(*label, why)) << why;
  // One click ran both: the scene binding added 2 and the code listener added 1.
  EXPECT_EQ(counter->total, 2);
  EXPECT_EQ(codeClicks, 1);

  // Drops the listeners added from code but leaves the binding loaded from the scene, so the next
  // tap takes the counter from 2 to 4 while codeClicks stays at 1.
  button->onClick.RemoveAllListeners();
  Tap(Centre(play));  // a real pointer, through Input
  EXPECT_EQ(counter->total, 4) << "the scene binding stays";
  EXPECT_EQ(codeClicks, 1);

  // Blocks both routes: the tap leaves the counter at 4, and the scripted click returns false with
  // the reason in why.
  button->interactable = false;
  Tap(Centre(play));
  EXPECT_FALSE(ui->ClickOn(*play, why));
  EXPECT_NE(why.find("not interactable"), std::string::npos) << why;
  EXPECT_EQ(counter->total, 4);
  world.Step();
  EXPECT_EQ(*registry.GetField(*button, "state"), "Disabled");
  EXPECT_FLOAT_EQ(play->transform().localScale().x, 1.0f) << "a disabled button is not grown";
}

// ---------------------------------------------------------------------------------------------
// Pointer event order

using PointerEventTest = UiFixture;

// The 200 by 200 button is centred on (640, 360) with a 50 by 50 icon on top. Both the press and
// the release at (650, 350) land on the icon, yet the events arrive at the button's object, with
// up before click.
TEST_F(PointerEventTest, EnterDownUpClickExitInOrderOnTheNearestHandler) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* o = MakeButton(canvas, "Fire", At({0, 0}, {200, 200}));
  auto* trigger = o->AddComponent<EventTrigger>();
  SceneObject* icon = MakeRect(o, "Icon", At({0, 0}, {50, 50}));
  icon->AddComponent<Image>();  // a child image hits for its parent's handlers
  std::vector<std::string> seen;
  trigger->onPointerEnter.AddListener([&] { seen.push_back("enter"); });
  trigger->onPointerDown.AddListener([&] { seen.push_back("down"); });
  trigger->onPointerUp.AddListener([&] { seen.push_back("up"); });
  trigger->onPointerExit.AddListener([&] { seen.push_back("exit"); });
  o->GetComponent<Button>()->onClick.AddListener([&] { seen.push_back("click"); });

  input->InjectPointerMove({640, 360});
  world.Step();
  input->InjectPointerDown({640, 360});
  world.Step();
  EXPECT_EQ(o->GetComponent<Button>()->stateName(), "Pressed");
  input->InjectPointerUp({650, 350});
  world.Step();
  input->InjectPointerMove({10, 10});
  world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));

  // Pressed here, released elsewhere: no click.
  seen.clear();
  // The pointer was left at (10, 10), so this press also brings it back over the button, and enter
  // is reported before down.
  input->InjectPointerDown({640, 360});
  world.Step();
  // Leaving and releasing happen in the same frame. Exit comes first, and up still goes to the
  // object that was pressed even though the pointer is no longer over it.
  input->InjectPointerUp({10, 10});
  world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "exit", "up"}));
}

// A click on a button must not also lock the mouse for looking around: the lock would swallow
// the release and the button would never be clicked.
TEST_F(PointerEventTest, APressOnAWidgetIsClaimedSoTheCursorStaysFree) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* o = MakeButton(canvas, "GotIt", At({0, 0}, {200, 80}));
  // Without a CursorLock in the world the first half would prove nothing; the press at (20, 20)
  // below, which misses the button, shows that this one does lock.
  world.CreateObject("Player")->AddComponent<CursorLock>();
  int clicks = 0;
  o->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });

  input->InjectPointerDown({640, 360});
  world.Step();
  EXPECT_TRUE(input->pointerPressClaimed());
  EXPECT_FALSE(input->cursorLocked());
  input->InjectPointerUp({640, 360});
  world.Step();
  EXPECT_EQ(clicks, 1);

  input->InjectPointerDown({20, 20});  // on the world: the mouse is taken for looking
  world.Step();
  EXPECT_FALSE(input->pointerPressClaimed());
  EXPECT_TRUE(input->cursorLocked());
}

// Start is reported once, after the first enable, while enable is reported again when the object
// is hidden and shown a second time.
TEST_F(PointerEventTest, LifecycleEventsFireOnTheFirstFrameAndOnEachShowing) {
  SceneObject* menu = world.CreateObject("Menu");
  // Hidden before the component and its listeners are added, so the first enable can't happen
  // before anything is listening.
  menu->SetActive(false);
  auto* events = menu->AddComponent<LifecycleEvents>();
  std::vector<std::string> seen;
  events->onStart.AddListener([&] { seen.push_back("start"); });
  events->onEnable.AddListener([&] { seen.push_back("enable"); });
  menu->SetActive(true);
  world.Step();
  menu->SetActive(false);
  menu->SetActive(true);
  world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"enable", "start", "enable"}));
}

// PressOn and ReleaseOn deliver down and up without the real pointer. The hold must outlast
// several frames in which that pointer is somewhere else and doesn't move.
TEST_F(PointerEventTest, ScriptedHoldStaysUntilReleasedAcrossFrames) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* o = MakeRect(canvas, "Crouch", At({300, 0}));
  o->AddComponent<Image>();
  auto* trigger = o->AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  trigger->onPointerDown.AddListener([&] { seen.push_back("down"); });
  trigger->onPointerUp.AddListener([&] { seen.push_back("up"); });
  trigger->onPointerExit.AddListener([&] { seen.push_back("exit"); });

  std::string why;
  // Releasing something that isn't held is refused with a reason, and adds no up event to the list
  // checked later.
  EXPECT_FALSE(ui->ReleaseOn(*o, why));
  EXPECT_NE(why.find("not pressed"), std::string::npos) << why;
  ASSERT_TRUE(ui->PressOn(*o, why)) << why;
  for (int i = 0; i < 5; ++i) world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"down"}))
      << "held: no exit while the real pointer rests";
  ASSERT_TRUE(ui->ReleaseOn(*o, why)) << why;
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
  input->InjectPointerMove({5, 5});  // the real pointer takes over again
  world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "exit"}));
}

}  // namespace
}  // namespace lw::test
