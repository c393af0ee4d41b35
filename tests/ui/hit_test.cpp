/*
 * Builds small UI scenes and checks which widget a screen point reaches. Scripted clicks,
 * raycasts, draw order and hover are held to one rule: what is drawn last is hit first, unless
 * something takes it out of reach. The table-driven tests rebuild the same base scene for each
 * case, let a lambda alter it, and clear the world between cases, so no canvas from one case can
 * cover the target of the next.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace lw::test {
namespace {

// The widget pointers are shared by the case lambdas and the test bodies. BuildBase() sets the
// first three and the hover test sets the rest; after Clear() they dangle until they are assigned
// again.
class HitTest : public UiFixture {
 public:
  // Main canvas > Panel (full screen) > Target button at the centre.
  void BuildBase() {
    main = MakeCanvas("Main");
    panel = MakeRect(main, "Panel", FullScreen());
    target = MakeButton(panel, "Target", At({0, 0}, {200, 100}));
  }
  // Has an Image but no Button, so it can take the pointer without anything to handle it, which is
  // what makes it a cover.
  SceneObject* FullImage(SceneObject* parent, const std::string& name) {
    SceneObject* o = MakeRect(parent, name, FullScreen());
    o->AddComponent<Image>();
    return o;
  }
  // Gathers the parentless objects first, so that nothing is destroyed while AllObjects() is being
  // walked, and relies on their children going with them.
  void Clear() {
    std::vector<SceneObject*> roots;
    for (SceneObject* o : world.AllObjects()) {
      if (!o->transform().parent()) roots.push_back(o);
    }
    for (SceneObject* root : roots) world.DestroyImmediate(root);
    world.Step();
  }

  SceneObject* main = nullptr;
  SceneObject* panel = nullptr;
  SceneObject* target = nullptr;
  CanvasGroup* groupAbove = nullptr;
  SceneObject* other = nullptr;
  SceneObject* cover = nullptr;
};

// Each case alters the base scene and returns the widget to click. ClickOn() must succeed exactly
// when whyContains is null, and otherwise give a reason containing that text; then, if the widget
// is Target, an injected tap must have the same outcome.
TEST_F(HitTest, ClickOnAndThePointerAgreeOnWhatIsReachable) {
  struct Case {
    const char* name;
    std::function<SceneObject*(HitTest&)> setup;  // returns the widget to click
    const char* whyContains;                      // null: the click lands
  };
  const Case cases[] = {
      {"a plain button", [](HitTest& t) { return t.target; }, nullptr},
      {"a later sibling is on top",
       [](HitTest& t) {
         // Over spans x 590 to 790 and Target 540 to 740, so they overlap only in part, but
         // Target's centre at 640 lies under Over.
         t.MakeButton(t.panel, "Over", At({50, 0}, {200, 100}));
         return t.target;
       },
       "covered by 'Over'"},
      {"an image without a handler still covers",
       [](HitTest& t) {
         t.FullImage(t.main, "Blocker");
         return t.target;
       },
       "covered by 'Blocker'"},
      {"a cover in a group with blocksRaycasts false lets it through",
       [](HitTest& t) {
         t.FullImage(t.main, "Blocker")->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         return t.target;
       },
       nullptr},
      {"its own group with blocksRaycasts false hides it",
       [](HitTest& t) {
         t.panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         return t.target;
       },
       "the CanvasGroup on 'Panel' has blocksRaycasts false"},
      {"a canvas with a higher sorting order covers, even earlier in the hierarchy",
       [](HitTest& t) {
         SceneObject* top = t.MakeCanvas("Overlay", 5);
         // Hierarchy order alone would now put Overlay beneath Main, so only its sorting order of
         // 5 can make Shade the cover.
         top->transform().SetAsFirstSibling();
         t.FullImage(top, "Shade");
         return t.target;
       },
       "covered by 'Shade'"},
      {"an inactive canvas gets nothing and covers nothing",
       [](HitTest& t) {
         SceneObject* top = t.MakeCanvas("Overlay", 5);
         t.FullImage(top, "Shade");
         top->SetActive(false);
         return t.target;
       },
       nullptr},
      {"a lower canvas later in the hierarchy stays below",
       [](HitTest& t) {
         t.FullImage(t.MakeCanvas("Backdrop", -1), "Back");
         return t.target;
       },
       nullptr},
      {"the same sorting order: the later canvas is on top",
       [](HitTest& t) {
         t.FullImage(t.MakeCanvas("Later", 0), "Front");
         return t.target;
       },
       "covered by 'Front'"},
      {"a text on top is not a raycast target",
       [](HitTest& t) {
         SceneObject* o = t.MakeRect(t.main, "Caption", FullScreen());
         o->AddComponent<Text>()->text = "Paused";
         return t.target;
       },
       nullptr},
      {"a button drawn only by a text cannot be hit",
       [](HitTest& t) {
         // Placed 200 below the centre, clear of Target. Since this widget is returned instead of
         // Target, the tap check further down is skipped for it.
         SceneObject* o = t.MakeRect(t.panel, "TextOnly", At({0, -200}));
         o->AddComponent<Text>()->text = "Quit";
         o->AddComponent<Button>();
         return o;
       },
       "no raycast target"},
      {"a switched off canvas",
       [](HitTest& t) {
         t.main->SetActive(false);
         return t.target;
       },
       "'Target' is inactive"},
      {"a non-interactable button",
       [](HitTest& t) {
         t.target->GetComponent<Button>()->interactable = false;
         return t.target;
       },
       "'Target' is not interactable"},
      {"a group above that is not interactable",
       [](HitTest& t) {
         t.panel->AddComponent<CanvasGroup>()->interactable = false;
         return t.target;
       },
       "the CanvasGroup on 'Panel' has interactable false"},
  };
  for (const Case& c : cases) {
    BuildBase();
    SceneObject* widget = c.setup(*this);
    const glm::vec2 at = Centre(target);
    int clicks = 0;
    auto* button = widget->GetComponent<Button>();
    // Added after setup, and captures a local by reference: Clear() destroys the button before the
    // count goes out of scope.
    button->onClick.AddListener([&] { ++clicks; });

    std::string why;
    const bool ok = ui->ClickOn(*widget, why);
    EXPECT_EQ(ok, c.whyContains == nullptr) << c.name << ": " << why;
    if (c.whyContains) {
      EXPECT_NE(why.find(c.whyContains), std::string::npos) << c.name << ": " << why;
    }
    EXPECT_EQ(clicks, ok ? 1 : 0) << c.name;

    // A real tap at the same place does the same.
    if (widget == target) {
      clicks = 0;
      Tap(at);
      EXPECT_EQ(clicks, ok ? 1 : 0) << c.name << " (tap)";
    }
    Clear();
  }
}

// With the centre of the screen at (640, 360), Back covers x 490 to 790 and Front 690 to 790,
// later in the hierarchy and so on top. Outer has a group but no graphic, so it cannot be hit
// itself.
TEST_F(HitTest, TopmostGraphicWinsAndGroupsMultiplyAlpha) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* outer = MakeRect(canvas, "Outer", FullScreen());
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  SceneObject* back = MakeRect(outer, "Back", At({0, 0}, {300, 300}));
  auto* backImage = back->AddComponent<Image>();
  backImage->color.a = 0.8f;
  back->AddComponent<CanvasGroup>()->alpha = 0.5f;
  SceneObject* front = MakeRect(outer, "Front", At({100, 0}, {100, 100}));
  auto* frontImage = front->AddComponent<Image>();

  // Exactly on Front's left edge, which counts as inside.
  EXPECT_EQ(ui->Raycast({690, 360}), frontImage);
  EXPECT_EQ(ui->Raycast({560, 360}), backImage);
  EXPECT_EQ(ui->Raycast({10, 10}), nullptr);
  // Outer's 0.5 times Back's own group 0.5 times the image's 0.8 gives 0.2. Front has no group of
  // its own, so only Outer's 0.5 applies.
  EXPECT_FLOAT_EQ(backImage->EffectiveAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(frontImage->EffectiveAlpha(), 0.5f);

  front->transform().SetAsFirstSibling();  // now drawn first, so under Back
  EXPECT_EQ(ui->Raycast({690, 360}), backImage);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{frontImage, backImage}));
}

// No world.Step() comes between a change and its checks, so DrawOrder() and Raycast() must notice
// it by themselves. A and B both start over the centre; C begins at x 940 and never reaches it.
TEST_F(HitTest, DrawingAndHitOrderFollowTheHierarchyAndWhatIsSwitchedOn) {
  SceneObject* low = MakeCanvas("Low", 0);
  SceneObject* high = MakeCanvas("High", 1);
  auto image = [&](SceneObject* parent, const std::string& name, glm::vec2 at) {
    return MakeRect(parent, name, At(at, {200, 200}))->AddComponent<Image>();
  };
  Image* a = image(low, "A", {0, 0});
  Image* b = image(low, "B", {0, 0});
  Image* c = image(high, "C", {400, 0});
  const glm::vec2 centre{640, 360};
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{a, b, c}));
  EXPECT_EQ(ui->Raycast(centre), b);

  // Into the canvas drawn on top: A now covers B.
  a->transform().SetParent(&high->transform(), false);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b, c, a}));
  EXPECT_EQ(ui->Raycast(centre), a);

  a->SetEnabled(false);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b, c}));
  EXPECT_EQ(ui->Raycast(centre), b);
  a->SetEnabled(true);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b, c, a}));

  high->SetActive(false);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b}));
  high->SetActive(true);
  // Disabling only the Canvas component drops its graphics just as switching off its object does.
  high->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b}));
  high->GetComponent<Canvas>()->SetEnabled(true);
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{b, c, a}));

  // The order is kept between changes; a canvas's sorting order is one.
  low->GetComponent<Canvas>()->sortingOrder = 2;
  // Low at 2 now outranks High at 1, so B is drawn last although Low comes first in the hierarchy.
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{c, a, b}));
  EXPECT_EQ(ui->Raycast(centre), b);
  low->GetComponent<Canvas>()->sortingOrder = 0;
  EXPECT_EQ(ui->Raycast(centre), a);

  // The kept order must let go of B here, or it would hold a pointer to a destroyed Image.
  world.DestroyImmediate(&b->gameObject());
  EXPECT_EQ(ui->DrawOrder(), (std::vector<Graphic*>{c, a}));
  EXPECT_EQ(ui->Raycast(centre), a);
}

// The pointer stands still over the target while something else changes: the hover follows
// what is under it now, with exit and enter sent as when the pointer moves.
TEST_F(HitTest, HoverFollowsChangesUnderAStillPointer) {
  struct Case {
    const char* name;
    std::function<void(HitTest&)> change;
    const char* hoveredAfter;  // empty: nothing
  };
  const Case cases[] = {
      {"the target moves away",
       [](HitTest& t) {
         t.target->GetComponent<RectTransform>()->anchoredPosition = {400, 0};
       },
       ""},
      {"its parent moves it away",
       [](HitTest& t) {
         t.panel->GetComponent<RectTransform>()->anchoredPosition = {0, 300};
       },
       ""},
      {"its pivot moves it aside",
       [](HitTest& t) {
         // The pivot point stays at x 640, and a pivot of -0.5 puts the left edge 0.5 * 200 to its
         // right: x 740 to 940.
         t.target->GetComponent<RectTransform>()->pivot = {-0.5f, 0.5f};
       },
       ""},
      {"it narrows to a strip beside the pointer",
       [](HitTest& t) {
         auto* rt = t.target->GetComponent<RectTransform>();
         rt->anchorMin = {0, 0};
         rt->anchorMax = {0.25f, 1};
         rt->sizeDelta = {0, 0};
       },
       ""},
      {"its image stops taking the pointer",
       [](HitTest& t) { t.target->GetComponent<Image>()->raycastTarget = false; }, ""},
      {"its object is switched off", [](HitTest& t) { t.target->SetActive(false); }, ""},
      {"its canvas is disabled",
       [](HitTest& t) { t.main->GetComponent<Canvas>()->SetEnabled(false); }, ""},
      {"a canvas group above starts letting the pointer through",
       [](HitTest& t) { t.panel->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, ""},
      {"a group there all along flips", [](HitTest& t) { t.groupAbove->blocksRaycasts = false; },
       ""},
      {"a button moves under the pointer on top of it",
       [](HitTest& t) {
         // Other was made after Target, so once both share the centre it is the one on top.
         t.other->GetComponent<RectTransform>()->anchoredPosition = {0, 0};
       },
       "Other"},
      {"a cover with no handler appears on top", [](HitTest& t) { t.cover->SetActive(true); }, ""},
      {"it is laid out by a new group on its parent",
       [](HitTest& t) {
         auto* row = t.panel->AddComponent<HorizontalLayoutGroup>();
         row->childAlignment = Alignment::LowerLeft;
       },
       ""},
      {"the window shrinks and its corner anchor takes it along",
       [](HitTest& t) {
         auto* rt = t.target->GetComponent<RectTransform>();
         rt->anchorMin = rt->anchorMax = {1, 1};
         rt->anchoredPosition = {-640, -360};  // still at the centre of 1280x720
         // Settles the new anchors while Target is still under the pointer, so the resize alone
         // ends the hover. At 1000x600 the scale is 1000 / 1280 = 0.78125, which puts Target's
         // centre at x 1000 - 640 * 0.78125 = 500 and its right edge near 578, short of 640.
         t.world.Step();
         t.input->SetScreenSize({1000, 600});
       },
       ""},
      {"nothing changes", [](HitTest&) {}, "Target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    BuildBase();
    // Present before the hover starts, so that one case flips a flag on an existing group instead
    // of adding a component.
    groupAbove = main->AddComponent<CanvasGroup>();
    other = MakeButton(panel, "Other", At({400, 200}, {200, 100}));
    cover = FullImage(panel, "Cover");
    cover->SetActive(false);
    const glm::vec2 at = Centre(target);
    input->InjectPointerMove(at);
    world.Step();
    // Without this check, cases that expect no hover could pass although the hover never began.
    ASSERT_EQ(ui->hovered(), target);
    ASSERT_TRUE(target->GetComponent<Button>()->hovered());
    c.change(*this);
    world.Step();  // the pointer has not moved
    const std::string now = ui->hovered() ? ui->hovered()->name() : "";
    EXPECT_EQ(now, c.hoveredAfter);
    // A target that was switched off is not asked for its own hover state; there only the UI's
    // view is checked.
    if (target->activeInHierarchy()) {
      EXPECT_EQ(target->GetComponent<Button>()->hovered(), now == "Target")
          << "the target is told it was left";
    }
    if (now == "Other") {
      EXPECT_TRUE(other->GetComponent<Button>()->hovered());
    }
  }
}

}  // namespace
}  // namespace lw::test
