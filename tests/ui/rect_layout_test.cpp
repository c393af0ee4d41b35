/*
 * Checks the pixel rectangles that UI elements end up with, from anchors, pivots and parents
 * through the canvas scale to the layout groups. Tests often change the screen size, the player's
 * scale or a group and read ScreenRect() with no world step between, so the result must be up to
 * date when read. Coordinates start at the bottom left with y pointing up, and a 1280x720 screen
 * has scale 1.
 */
#include <cmath>
#include <optional>

#include "tests/ui/ui_fixture.h"

namespace lw::test {
namespace {

using RectTest = UiFixture;

// Allows a thousandth of a pixel on each edge, since scaling leaves rounding errors.
void ExpectRect(const UiRect& got, const UiRect& want, const char* what) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f) << what;
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3f) << what;
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3f) << what;
}

TEST_F(RectTest, ScreenRectFollowsAnchorsPivotParentsAndCanvasScale) {
  struct Case {
    const char* name;
    glm::vec2 screen;
    std::optional<RectSpec> parent;
    // The values run: lower anchor, upper anchor, pivot, offset from the anchors, size. Size is
    // added to the span between the anchors, so a stretched child with -20 is 1280 - 20 = 1260
    // wide, x 10 to 1270.
    RectSpec child;
    UiRect want;
  };
  const Case cases[] = {
      {"point anchors at the centre", {1280, 720}, std::nullopt, {}, {{590, 310}, {690, 410}}},
      {"stretched with a margin",
       {1280, 720},
       std::nullopt,
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}},
       {{10, 10}, {1270, 710}}},
      {"bottom-left corner, pivot at its corner",
       {1280, 720},
       std::nullopt,
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}},
       {{10, 20}, {110, 70}}},
      {"top-right corner, inset",
       {1280, 720},
       std::nullopt,
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}},
       {{1070, 610}, {1270, 710}}},
      {"pivot at the top left hangs right and down",
       {1280, 720},
       std::nullopt,
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 100}},
       {{640, 260}, {740, 360}}},
      {"stretched across a nested parent",
       {1280, 720},
       RectSpec{{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}},
       {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, 50}},
       {{120, 175}, {480, 225}}},
      {"1920x1080 scales offsets and sizes by 1.5",
       {1920, 1080},
       std::nullopt,
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}},
       {{15, 30}, {165, 105}}},
      {"1920x1080 nested: parent and child both scale",
       {1920, 1080},
       RectSpec{{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}},
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}},
       {{660, 360}, {735, 435}}},
      {"a wide screen scales by the smaller ratio",
       {2560, 720},
       std::nullopt,
       {},
       {{1230, 310}, {1330, 410}}},
  };
  // In the nested 1920x1080 case the parent becomes (150, 150) to (750, 450); the child's corner
  // sits 10 * 1.5 inside that, at (735, 435), and its size is 50 * 1.5 = 75.
  for (const Case& c : cases) {
    input->SetScreenSize(c.screen);
    SceneObject* canvas = MakeCanvas("Canvas");
    SceneObject* parent = c.parent ? MakeRect(canvas, "Parent", *c.parent) : canvas;
    SceneObject* child = MakeRect(parent, "Child", c.child);
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), c.want, c.name);
    world.DestroyImmediate(canvas);
  }
}

TEST_F(RectTest, CanvasCoversTheScreenAndFollowsTheWindow) {
  SceneObject* canvas = MakeCanvas("Canvas");
  auto* rt = canvas->AddComponent<RectTransform>();
  rt->sizeDelta = {10, 10};  // ignored: a canvas is the screen
  SceneObject* child = MakeRect(canvas, "Child", FullScreen());
  ExpectRect(rt->ScreenRect(), {{0, 0}, {1280, 720}}, "canvas");
  input->SetScreenSize({640, 360});
  EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 0.5f);
  ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {{0, 0}, {640, 360}}, "child");
}

TEST_F(RectTest, PlayersUiScaleGrowsFixedBoxesNotTheCanvas) {
  SceneObject* canvas = MakeCanvas("Canvas");
  SceneObject* box = MakeRect(canvas, "Box", At({0, 0}, {100, 50}));
  SceneObject* full = MakeRect(canvas, "Full", FullScreen());
  UiScale& scale = world.GetService<UiScale>();
  struct Case {
    float set;
    float want;
  };
  // Kept within 0.75..1.5; no number falls back to 1.
  const Case cases[] = {{1.5f, 1.5f},  {0.75f, 0.75f},        {3.0f, 1.5f},
                        {0.1f, 0.75f}, {std::nanf(""), 1.0f}, {1.25f, 1.25f}};
  // NaN comes right after a case that ended at 0.75, so the expected 1 shows a fallback and not a
  // kept value. At 1.5 the box spans 640 - 75 to 640 + 75, while the stretched one stays at the
  // screen's size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    scale.Set(c.set);
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), c.want);
    ExpectRect(box->GetComponent<RectTransform>()->ScreenRect(),
               {{640 - 50 * c.want, 360 - 25 * c.want}, {640 + 50 * c.want, 360 + 25 * c.want}},
               "fixed box about the centre");
    ExpectRect(full->GetComponent<RectTransform>()->ScreenRect(), {{0, 0}, {1280, 720}},
               "stretched to the screen");
  }
  input->SetScreenSize({640, 360});
  // The last case left the player's scale at 1.25. The product, 0.625, is under 0.75: the limits
  // hold for the player's factor, not for the total.
  EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 0.5f * 1.25f);
}

using LayoutTest = UiFixture;

TEST_F(LayoutTest, VerticalGroupStacksRowsAddedAtRunTime) {
  SceneObject* canvas = MakeCanvas("Canvas");
  // Panel: (490, 160) to (790, 560).
  SceneObject* panel = MakeRect(canvas, "Panel", At({0, 0}, {300, 400}));
  auto* group = panel->AddComponent<VerticalLayoutGroup>();
  group->spacing = 5;
  // Insets of 10 at the left and right leave 300 - 20 = 280 for a row; 20 comes off the top.
  group->padding = {10, 10, 20, 0};
  group->childForceExpandWidth = true;
  world.Step();

  std::vector<SceneObject*> rows;
  auto addRow = [&](const std::string& name) {
    rows.push_back(MakeRect(panel, name, At({123, -45}, {50, 40})));  // position is ignored
  };
  addRow("Row0");
  addRow("Row1");
  SceneObject* hidden = MakeRect(panel, "Hidden", At({0, 0}, {50, 40}));
  hidden->SetActive(false);  // inactive rows take no room
  world.Step();
  // Added after a step and with none before the check, so the group must take it in when the
  // rectangles are read.
  addRow("Row2");

  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row is 40 high plus 5 spacing, hence the 45: Row0 has its top at 540, Row1 at 495, Row2 at
    // 450.
    const float top = 560.0f - 20.0f - 45.0f * static_cast<float>(i);
    ExpectRect(rows[i]->GetComponent<RectTransform>()->ScreenRect(), {{500, top - 40}, {780, top}},
               rows[i]->name().c_str());
  }
  // Hidden was added before Row2, so it takes the third place and pushes Row2 down by 45, from a
  // top of 450 to 405.
  hidden->SetActive(true);
  ExpectRect(rows[2]->GetComponent<RectTransform>()->ScreenRect(), {{500, 365}, {780, 405}},
             "Row2 after the hidden row came back");
}

TEST_F(LayoutTest, HorizontalGroupAlignsTheRowAndScalesWithTheCanvas) {
  input->SetScreenSize({1920, 1080});  // scale 1.5
  SceneObject* canvas = MakeCanvas("Canvas");
  // Panel: centre (960, 540), 450 x 150 pixels.
  SceneObject* panel = MakeRect(canvas, "Panel", At({0, 0}, {300, 100}));
  auto* group = panel->AddComponent<HorizontalLayoutGroup>();
  group->spacing = 10;
  group->childAlignment = Alignment::MiddleCenter;
  std::vector<SceneObject*> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(MakeRect(panel, "Cell", At({0, 0}, {50, 20})));
  // Row: 3 * 75 + 2 * 15 = 255 pixels wide, centred: starts at 960 - 127.5.
  for (int i = 0; i < 3; ++i) {
    const float left = 832.5f + 90.0f * static_cast<float>(i);
    ExpectRect(cells[i]->GetComponent<RectTransform>()->ScreenRect(),
               {{left, 525}, {left + 75, 555}}, "cell");
  }
  // The panel's right edge is 960 + 225 = 1185, so the last 75 pixel cell starts at 1110; full
  // height runs from 540 - 75 to 540 + 75.
  group->childAlignment = Alignment::LowerRight;
  group->childForceExpandHeight = true;
  ExpectRect(cells[2]->GetComponent<RectTransform>()->ScreenRect(), {{1110, 465}, {1185, 615}},
             "last cell, right aligned, full height");
}

}  // namespace
}  // namespace lw::test
