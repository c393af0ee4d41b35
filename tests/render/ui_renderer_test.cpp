/*
 * Checks how the UI is laid out and drawn, in two layers. The first tests call the text layout,
 * the UTF-8 decoder and the fill geometry directly and compare exact numbers, with no window. The
 * rest share one real window: each builds a small canvas in a fresh world, runs a single frame
 * through the UI renderer, reads the back buffer into memory and probes pixels at known places.
 * Positions count from the bottom left with y up, both in the layout and in the pixels read back,
 * so a box's centre can be probed where it was placed.
 */
#include "platform/render/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/input/input.h"
#include "platform/media/video.h"
#include "platform/render/video_image.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/registration.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "tests/media/film_encoder.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

// ---------------------------------------------------------------------------------------------
// Text layout with a fixed-width stand-in font: every character 10 px wide, ascent 16, descent
// -4, 24 px from baseline to baseline.

struct ExpectedLine {
  std::string text;
  // The pen's start: the left edge of the first character, and below it the height of the baseline
  // rather than of the text's top.
  float x;
  float y;
};

struct LayoutCase {
  const char* name;
  std::string text;
  Alignment alignment;
  std::vector<ExpectedLine> lines;
};

TEST(TextLayout, BreaksWrapsAndAligns) {
  const UiRect rect{{100.0f, 200.0f}, {200.0f, 300.0f}};  // 100 x 100
  // With the top edge at 300, the first baseline is 300 - 16 = 284; at the bottom, the last one is
  // 200 + 4 = 204. Two lines are 44 high, so bottom aligned they start at 244, with baselines at
  // 228 and 204. A centred single letter starts half its width left of 150, at 145.
  const LineMetrics metrics{16.0f, -4.0f, 24.0f};
  auto advance = [](char32_t) { return 10.0f; };
  // One line is 20 px high (ascent - descent); each further line adds 24.
  const std::vector<LayoutCase> cases = {
      {"upper left", "AB", Alignment::UpperLeft, {{"AB", 100, 284}}},
      {"upper right", "AB", Alignment::UpperRight, {{"AB", 180, 284}}},
      {"middle centre", "AB", Alignment::MiddleCenter, {{"AB", 140, 244}}},
      {"lower right", "AB", Alignment::LowerRight, {{"AB", 180, 204}}},
      {"lower centre, two lines",
       "A\nBC",
       Alignment::LowerCenter,
       {{"A", 145, 228}, {"BC", 140, 204}}},
      {"middle left, two lines",
       "A\nBC",
       Alignment::MiddleLeft,
       {{"A", 100, 256}, {"BC", 100, 232}}},
      {"empty line kept",
       "A\n\nB",
       Alignment::UpperLeft,
       {{"A", 100, 284}, {"", 100, 260}, {"B", 100, 236}}},
      {"wrap at the last space that fits",
       "AAAA BBBB CCCC",
       Alignment::UpperLeft,
       {{"AAAA BBBB", 100, 284}, {"CCCC", 100, 260}}},
      {"exact fit does not wrap", "AAAAA BBBB", Alignment::UpperLeft, {{"AAAAA BBBB", 100, 284}}},
      {"space at the wrap is dropped before aligning",
       "AAAAA BBBBBB",
       Alignment::UpperRight,
       {{"AAAAA", 150, 284}, {"BBBBBB", 140, 260}}},
      {"word wider than the rect breaks between letters",
       "ABCDEFGHIJKLMN",
       Alignment::UpperLeft,
       {{"ABCDEFGHIJ", 100, 284}, {"KLMN", 100, 260}}},
      {"long word after a short one",
       "AB CDEFGHIJKLMN",
       Alignment::UpperLeft,
       {{"AB", 100, 284}, {"CDEFGHIJKL", 100, 260}, {"MN", 100, 236}}},
      {"break and wrap together",
       "AAAAAAAA BB\nC",
       Alignment::UpperLeft,
       {{"AAAAAAAA", 100, 284}, {"BB", 100, 260}, {"C", 100, 236}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = LayOutText(DecodeUtf8(c.text), rect, c.alignment, metrics, advance);
    // Fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].glyphs, DecodeUtf8(c.lines[i].text)) << "line " << i;
      EXPECT_FLOAT_EQ(lines[i].pen.x, c.lines[i].x) << "line " << i;
      EXPECT_FLOAT_EQ(lines[i].pen.y, c.lines[i].y) << "line " << i;
    }
  }
}

// A width of zero counts as no limit, not as room for nothing: all 13 characters stay on one line,
// 130 px wide.
TEST(TextLayout, ZeroWidthRectDoesNotWrap) {
  const UiRect rect{{0.0f, 0.0f}, {0.0f, 50.0f}};
  const auto lines = LayOutText(U"one two three", rect, Alignment::UpperLeft, {16, -4, 24},
                                [](char32_t) { return 10.0f; });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].width, 130.0f);
}

// A broken sequence becomes one replacement character and decoding resumes at the next byte that
// can start a character, so the y after a lone lead byte survives.
TEST(TextLayout, DecodesUtf8AndReplacesBrokenBytes) {
  EXPECT_EQ(DecodeUtf8("A\xC3\xA9"), U"A\u00E9");
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC!"), U"\u20AC!");
  EXPECT_EQ(DecodeUtf8("x\xC3"), U"x\uFFFD");  // cut short at the end
  EXPECT_EQ(DecodeUtf8("\xC3y"), U"\uFFFDy");  // continuation missing
  // The literal is split in two because the letter a is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "a"),
            U"\uFFFDa");  // no lead byte
}

// ---------------------------------------------------------------------------------------------
// Fill geometry

// Signed area of a polygon: negative when it runs clockwise (y up).
float SignedArea(const std::vector<glm::vec2>& p) {
  float a = 0.0f;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const glm::vec2 u = p[i];
    // The modulo joins the last point back to the first, which closes the polygon.
    const glm::vec2 v = p[(i + 1) % p.size()];
    // The shoelace sum. For the triangle (50, 50), (50, 100), (100, 100) the terms are 2500, -5000
    // and 0; half their sum is -1250, negative because the points run clockwise.
    a += u.x * v.y - v.x * u.y;
  }
  return a * 0.5f;
}

TEST(FillGeometry, RadialFillSweepsClockwiseFromTheTop) {
  struct Case {
    const char* name;
    UiRect rect;
    float amount;
    // The positive area covered; the fan's signed area is compared with its negative, which checks
    // the size and the direction of the sweep together.
    float area;
    UiRect bounds;  // every fan point lies in here
  };
  const UiRect square{{0, 0}, {100, 100}};
  const UiRect wide{{10, 20}, {210, 120}};
  const std::vector<Case> cases = {
      {"an eighth is the triangle to the top-right corner",
       square,
       0.125f,
       1250.0f,
       {{50, 50}, {100, 100}}},
      {"a quarter is the top-right quadrant", square, 0.25f, 2500.0f, {{50, 50}, {100, 100}}},
      {"a quarter of a wide rect is its top-right quadrant",
       wide,
       0.25f,
       5000.0f,
       {{110, 70}, {210, 120}}},
      {"a half is the right half", square, 0.5f, 5000.0f, {{50, 0}, {100, 100}}},
      {"three quarters leave out the top-left", square, 0.75f, 7500.0f, {{0, 0}, {100, 100}}},
      {"full is the whole rect", wide, 1.0f, 20000.0f, wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fan = RadialFillFan(c.rect, c.amount);
    // Fatal, since the next checks read the first two points.
    ASSERT_GE(fan.size(), 3u);
    EXPECT_EQ(fan[0], c.rect.center());
    EXPECT_EQ(fan[1], glm::vec2(c.rect.center().x, c.rect.max.y));  // starts at the top
    EXPECT_NEAR(SignedArea(fan), -c.area, 0.5f);                    // clockwise
    // Area alone would also accept a quarter in another corner; the bounds pin down which part of
    // the rect is covered.
    for (glm::vec2 p : fan) {
      EXPECT_TRUE(c.bounds.Contains(p)) << p.x << ", " << p.y;
    }
  }
  // Nothing to fill gives no points at all, whether the amount is zero or the rect has no width.
  EXPECT_TRUE(RadialFillFan(square, 0.0f).empty());
  EXPECT_TRUE(RadialFillFan(UiRect{{5, 5}, {5, 50}}, 1.0f).empty());
}

TEST(FillGeometry, LinearFillsGrowFromLeftAndBottom) {
  const UiRect r{{10, 20}, {110, 220}};
  // A quarter of the 100 px width ends at 10 + 25 = 35; a quarter of the 200 px height below ends
  // at 20 + 50 = 70.
  EXPECT_EQ(LinearFillRect(r, FillMethod::Horizontal, 0.25f), (UiRect{{10, 20}, {35, 220}}));
  EXPECT_EQ(LinearFillRect(r, FillMethod::Vertical, 0.25f), (UiRect{{10, 20}, {110, 70}}));
  // An amount above 1 is held at the full rect.
  EXPECT_EQ(LinearFillRect(r, FillMethod::Horizontal, 3.0f), r);
}

// ---------------------------------------------------------------------------------------------
// Real drawing, under a (virtual) display.

struct Rgba {
  int r, g, b, a;
};

// Opens one window for the whole suite and gives each test its own world, registry and canvas. A
// test adds its elements under the canvas, calls Frame, then reads the result with At. Without a
// display the tests are skipped, but a display on which no window opens is a failure.
class UiDrawing : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    std::string error;
    WindowOptions options;
    options.vsync = false;
    // The suite owns the window through a raw pointer from here on, and TearDownTestSuite deletes
    // it.
    window_ = GameWindow::Open(options, error).release();
    if (!window_) std::fprintf(stderr, "no window: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    ASSERT_TRUE(window_) << "a display is set but no GL 3.3 window opens";
    RegisterUi(registry);
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    input = &world.GetService<Input>();
    window_->PumpEvents(input);
    size = window_->drawableSize();
    // The tests probe fixed pixel positions, which hold only at this size.
    ASSERT_EQ(size, glm::ivec2(1280, 720));
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }

  Image* MakeImage(const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                   glm::vec2 pivot, glm::vec2 position, glm::vec2 sizeDelta, Color color) {
    SceneObject* o = world.CreateObject(name, &canvas->transform());
    // Parented to the canvas; the order in which siblings are made is also the order in which they
    // are drawn.
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = sizeDelta;
    auto* image = o->AddComponent<Image>();
    image->color = color;
    return image;
  }
  Image* MakeBox(const std::string& name, glm::vec2 centre, glm::vec2 boxSize, Color color) {
    // Both anchors sit on the canvas's bottom left corner and the pivot is the middle, so the
    // position is the box's centre in pixels and sizeDelta is its full size.
    return MakeImage(name, glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.5f), centre, boxSize,
                     color);
  }

  // One frame: step, clear to black, draw the UI, keep the pixels (bottom row first).
  void Frame(const std::string& png) {
    world.Step();
    window_->BeginFrame(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    world.GetService<UiRenderer>().Draw(world, size);
    // A fatal failure here leaves only this helper, so callers wrap Frame in
    // ASSERT_NO_FATAL_FAILURE to avoid probing pixels that were not read.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pixels.assign(static_cast<std::size_t>(size.x * size.y * 4), 0);
    // Rows are read without padding, as the index arithmetic in At expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read comes before EndFrame because a buffer swap leaves the contents of the back buffer
    // undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const auto file = std::filesystem::path(LW_TEST_OUTPUT_DIR) / png;
    EXPECT_TRUE(window_->SaveScreenshot(file));
    window_->EndFrame();
  }
  Rgba At(int x, int y) const {
    // Four bytes a pixel, row by row from the bottom: (2, 1) starts at byte (1 * 1280 + 2) * 4 =
    // 5128. There is no bounds check, so x and y must lie inside the window and Frame must have
    // run.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  static void ExpectColour(Rgba got, Rgba want, int tolerance, const std::string& where) {
    // Only red, green and blue are compared; the alpha in the expected colour plays no part.
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
  }

  static GameWindow* window_;
  // Declared before the world and so destroyed after it, which keeps the registry alive as long as
  // the world that its dispatcher was installed in.
  ComponentRegistry registry;
  World world;
  Input* input = nullptr;
  SceneObject* canvas = nullptr;
  glm::ivec2 size{0};
  std::vector<unsigned char> pixels;
};

GameWindow* UiDrawing::window_ = nullptr;

TEST_F(UiDrawing, BarsFillAndTitle) {
  // A red bar across the top, 60 px high.
  MakeImage("TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {1, 0, 0, 1});
  // A green bar 400 x 40 centred at (640, 460), half filled from the left.
  Image* bar = MakeBox("Health", {640, 460}, {400, 40}, {0, 1, 0, 1});
  // The bar spans x 440 to 840, so half of it ends at 640; the probes at 638 and 642 straddle that
  // edge.
  bar->SetFillAmount(0.5f);
  // White title in a 600 x 100 box centred at (640, 260).
  SceneObject* title = world.CreateObject("Title", &canvas->transform());
  auto* rt = title->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
  rt->anchoredPosition = {640, 260};
  rt->sizeDelta = {600, 100};
  auto* text = title->AddComponent<Text>();
  text->text = "LONGWATCH";
  text->fontSize = 48;
  text->alignment = Alignment::MiddleCenter;

  // The bar at the top covers rows 660 to 719, hence the probes just inside at 661 and just
  // outside at 658.
  ASSERT_NO_FATAL_FAILURE(Frame("ui_bars_and_title.png"));

  const Rgba red{255, 0, 0, 255};
  const Rgba green{0, 255, 0, 255};
  const Rgba black{0, 0, 0, 255};
  ExpectColour(At(640, 700), red, 1, "top bar centre");
  ExpectColour(At(2, 661), red, 1, "top bar left end, bottom edge");
  ExpectColour(At(1277, 718), red, 1, "top bar right end");
  ExpectColour(At(640, 658), black, 1, "below the top bar");
  ExpectColour(At(445, 460), green, 1, "start of the fill");
  ExpectColour(At(638, 460), green, 1, "just before half way");
  ExpectColour(At(642, 460), black, 1, "just after half way");
  ExpectColour(At(835, 460), black, 1, "empty end of the bar");

  // Text ink: inside the title's box, centred in it, and nowhere else.
  const UiRect box{{340, 210}, {940, 310}};
  // The extremes start the wrong way round, so the first inked pixel sets both of them.
  glm::ivec2 inkMin(size);
  glm::ivec2 inkMax(-1);
  int inside = 0;
  int outside = 0;
  // The scan stops at row 400, below the green bar, which begins at 440, so only the title can
  // leave ink here.
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const Rgba p = At(x, y);
      if (p.r < 128) continue;
      EXPECT_EQ(p.r, p.g);  // white text stays grey where it is partly covered
      if (box.Contains({x, y})) {
        ++inside;
        inkMin = glm::min(inkMin, glm::ivec2(x, y));
        inkMax = glm::max(inkMax, glm::ivec2(x, y));
      } else {
        ++outside;
      }
    }
  }
  EXPECT_GT(inside, 1500);
  EXPECT_EQ(outside, 0);
  const glm::vec2 inkCentre = glm::vec2(inkMin + inkMax) * 0.5f;
  EXPECT_NEAR(inkCentre.x, 640.0f, 6.0f);
  EXPECT_NEAR(inkCentre.y, 260.0f, 8.0f);
  EXPECT_GT(inkMax.x - inkMin.x, 250);            // nine capitals at 48 px
  EXPECT_NEAR(inkMax.y - inkMin.y, 30.0f, 4.0f);  // DejaVu's capitals at 48 px
}

TEST_F(UiDrawing, SpritesRadialFillAlphaAndOrder) {
  // A 4 x 2 picture: red on the left half, blue on the right; the sidecar picks the right half.
  const auto dir = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "ui_sprites";
  std::filesystem::create_directories(dir);
  std::vector<unsigned char> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      rgba.insert(rgba.end(), {static_cast<unsigned char>(left ? 255 : 0), 0,
                               static_cast<unsigned char>(left ? 0 : 255), 255});
    }
  }
  // The last argument is the length of a row in bytes: 4 pixels of 4 bytes.
  ASSERT_TRUE(stbi_write_png((dir / "half.png").string().c_str(), 4, 2, 4, rgba.data(), 16));
  std::ofstream(dir / "half.png.json") << R"({"rect": [2, 0, 2, 2]})";
  // The copy gets no sidecar, so it is drawn whole. Overwriting is allowed because the folder may
  // still hold the files of an earlier run.
  std::filesystem::copy_file(dir / "half.png", dir / "whole.png",
                             std::filesystem::copy_options::overwrite_existing);
  auto pictureRef = [&](const std::string& name) {
    auto asset = std::make_shared<ContentAsset>(ContentAsset{"picture", name, dir / name});
    return PictureRef{asset, name};
  };

  MakeBox("RightHalf", {200, 500}, {100, 100}, Color::White())->sprite = pictureRef("half.png");
  MakeBox("Whole", {400, 500}, {200, 100}, Color::White())->sprite = pictureRef("whole.png");
  Image* radial = MakeBox("Radial", {700, 500}, {200, 200}, Color::White());
  radial->fillMethod = FillMethod::Radial360;
  radial->SetFillAmount(0.25f);
  Image* vertical = MakeBox("Vertical", {1000, 500}, {100, 200}, {1, 1, 0, 1});
  vertical->fillMethod = FillMethod::Vertical;
  // The box covers rows 400 to 600, so a quarter ends at 450, between the probes at 420 and 460.
  vertical->SetFillAmount(0.25f);
  // Half-transparent white through a half-alpha group: a quarter of white over black.
  Image* faded = MakeBox("Faded", {200, 200}, {100, 100}, {1, 1, 1, 0.5f});
  // The two alphas multiply: 0.5 * 0.5 * 255 is 63.75, the grey 64 expected below.
  faded->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  // Later siblings cover earlier ones; a canvas with a higher order covers both.
  MakeBox("Under", {500, 200}, {100, 100}, {1, 0, 0, 1});
  // This box starts at x 470 and the red one at 450, so red shows alone at 455 and blue wins at
  // 520.
  MakeBox("Over", {520, 200}, {100, 100}, {0, 0, 1, 1});
  // A picture whose right half is see-through, on top of the red box: red shows through it.
  std::vector<unsigned char> holed;
  for (int x = 0; x < 4; ++x) {
    holed.insert(holed.end(), {0, 255, 0, static_cast<unsigned char>(x < 2 ? 255 : 0)});
  }
  ASSERT_TRUE(stbi_write_png((dir / "holed.png").string().c_str(), 4, 1, 4, holed.data(), 16));
  // Spans x 440 to 480 with its clear half from 460. The probe at 468 falls in that half and still
  // left of the blue box, so the red beneath must show.
  MakeBox("Holed", {460, 230}, {40, 20}, Color::White())->sprite = pictureRef("holed.png");
  SceneObject* top = world.CreateObject("TopCanvas");
  top->AddComponent<Canvas>()->sortingOrder = 5;
  SceneObject* before = world.CreateObject("Canvas0");  // later in the hierarchy, lower order
  before->AddComponent<Canvas>();
  // Both boxes lie at the same spot. By order of creation the magenta one would win, so green
  // there proves that the sorting order decides.
  for (auto [parent, colour] : {std::pair{top, Color{0, 1, 0, 1}}, {before, Color{1, 0, 1, 1}}}) {
    SceneObject* o = world.CreateObject("Box", &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->anchoredPosition = {900, 200};
    o->AddComponent<Image>()->color = colour;
  }

  ASSERT_NO_FATAL_FAILURE(Frame("ui_sprites_and_fills.png"));

  struct Probe {
    const char* what;
    int x, y;
    Rgba colour;
  };
  const std::vector<Probe> probes = {
      {"sprite rect: left of the box shows the picture's right half", 160, 500, {0, 0, 255, 255}},
      {"sprite rect: right of the box too", 240, 500, {0, 0, 255, 255}},
      {"whole picture: left half red", 330, 500, {255, 0, 0, 255}},
      {"whole picture: right half blue", 470, 500, {0, 0, 255, 255}},
      {"radial quarter: top right lit", 750, 550, {255, 255, 255, 255}},
      {"radial quarter: top left dark", 650, 550, {0, 0, 0, 255}},
      {"radial quarter: bottom right dark", 750, 450, {0, 0, 0, 255}},
      {"radial quarter: bottom left dark", 650, 450, {0, 0, 0, 255}},
      {"vertical quarter: bottom lit", 1000, 420, {255, 255, 0, 255}},
      {"vertical quarter: above it dark", 1000, 460, {0, 0, 0, 255}},
      {"alpha times the group's alpha", 200, 200, {64, 64, 64, 255}},
      {"earlier sibling where uncovered", 455, 200, {255, 0, 0, 255}},
      {"later sibling on top", 520, 200, {0, 0, 255, 255}},
      {"a picture's opaque half covers", 446, 230, {0, 255, 0, 255}},
      {"its see-through half shows what is under it", 468, 230, {255, 0, 0, 255}},
      {"higher sorting order on top", 900, 200, {0, 255, 0, 255}},
  };
  // A difference of 2 allows for rounding when colours are blended and stored as bytes.
  for (const Probe& p : probes) ExpectColour(At(p.x, p.y), p.colour, 2, p.what);
}

TEST_F(UiDrawing, FilmsShowThePictureTheirPlayerIsAt) {
  // Ten frames at 10 a second: the top half in the frame's colour, the bottom half light grey,
  // so the picture has to come out the right way up.
  test::FilmSpec spec;
  spec.colour = [](int frame, int, int y) {
    // Here y counts from the top of the picture, whereas the pixels read back count from the
    // bottom; the coloured half is therefore probed at 460 and the grey one at 260.
    return y < 16 ? test::kFrameColours[static_cast<std::size_t>(frame)] : test::Rgb{240, 240, 240};
  };
  test::TempDir dir;
  const auto file = dir.Write("films/test.ogv", test::EncodeFilm(spec).bytes);
  auto player = [&](const std::string& name, bool on) {
    SceneObject* o = world.CreateObject(name);
    // The clip is set while the object is off, so the player never goes live without one; the last
    // of the three players simply stays off.
    o->SetActive(false);
    auto* p = o->AddComponent<VideoPlayer>();
    p->clip = VideoClip::Load(file, "films/test.ogv");
    o->SetActive(on);
    return p;
  };
  auto screen = [&](const std::string& name, glm::vec2 centre, VideoPlayer* p, Color color) {
    SceneObject* o = world.CreateObject(name, &canvas->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->anchoredPosition = centre;
    rt->sizeDelta = {300, 300};
    auto* image = o->AddComponent<VideoImage>();
    image->videoPlayer = p;
    image->color = color;
    return image;
  };
  VideoPlayer* film = player("Film", true);
  VideoPlayer* unseen = player("Unseen", true);
  VideoPlayer* off = player("Off", false);
  screen("Screen", {200, 360}, film, Color::White());
  screen("Tinted", {550, 360}, film, {1, 0, 0, 1});  // a second screen of the same film
  screen("Faded", {900, 360}, unseen, Color::White())
      ->gameObject()
      .AddComponent<CanvasGroup>()
      ->alpha = 0.0f;
  screen("OffScreen", {1200, 560}, off, Color::White());
  // Starts before the screen without a player is made, so that its warning is caught.
  LogCapture log;
  screen("Unwired", {1200, 160}, nullptr, Color::White());
  auto& renderer = world.GetService<UiRenderer>();

  struct Probe {
    const char* what;
    int x, y;
    test::Rgb colour;
  };
  auto check = [&](int frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Checked first because the next line follows the pointer. Being fatal, it leaves only the
    // lambda, not the test.
    ASSERT_TRUE(renderer.filmSource(*film));
    EXPECT_EQ(renderer.filmSource(*film)->decoder()->frameIndex(), frame);
    const test::Rgb top = test::kFrameColours[static_cast<std::size_t>(frame)];
    const std::vector<Probe> probes = {
        {"top half", 200, 460, top},
        {"bottom half", 200, 260, {240, 240, 240}},
        {"tinted top half", 550, 460, {top.r, 0, 0}},
        {"tinted bottom half", 550, 260, {240, 0, 0}},
        {"a screen faded out", 900, 360, {0, 0, 0}},
        {"the player is off", 1200, 560, {0, 0, 0}},
        {"no player", 1200, 160, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
      // The tolerance is wide because the film has been through lossy video compression.
      ExpectColour(At(p.x, p.y), {p.colour.r, p.colour.g, p.colour.b, 255}, 24, p.what);
    }
  };
  ASSERT_NO_FATAL_FAILURE(Frame("ui_film_start.png"));
  check(0);
  // Frame adds a step of its own, which makes 27 after the first picture; 0.45 s at ten frames a
  // second is 4.5, so frame 4 is still showing.
  for (int i = 0; i < 26; ++i) world.Step();  // 27 frames of 1/60 s: 0.45 s in, frame 4
  ASSERT_NO_FATAL_FAILURE(Frame("ui_film_frame4.png"));
  check(4);
  EXPECT_EQ(renderer.filmSource(*unseen), nullptr) << "a film nobody sees is not decoded";
  EXPECT_EQ(renderer.filmSource(*off), nullptr);
  // Exactly one warning after many steps and two drawn frames: it is given once, not on every
  // frame.
  EXPECT_EQ(log.CountContaining("VideoImage.videoPlayer is not set"), 1u);

  // Switched off, the film leaves its screens blank; switched on again it starts over.
  film->SetEnabled(false);
  ASSERT_NO_FATAL_FAILURE(Frame("ui_film_off.png"));
  ExpectColour(At(200, 460), {0, 0, 0, 255}, 2, "the player is switched off");
  film->SetEnabled(true);
  ASSERT_NO_FATAL_FAILURE(Frame("ui_film_again.png"));
  // Frame 0 again, not 4: switching the player on restarts the film instead of resuming it.
  check(0);
}

// Each grey is the image's own 127.5 changed by the button's state, over black: 128 when
// untouched, 102 for pressed, which is 0.8 of it, and 50 for disabled, where half alpha lets the
// black through.
TEST_F(UiDrawing, ButtonTintsAndSlider) {
  struct Case {
    const char* name;
    float x;
    int expected;  // grey level over black
  };
  // Mid-grey images so brightening shows; disabled is grey at half alpha.
  const std::vector<Case> cases = {{"Normal", 150, 128},
                                   {"Highlighted", 350, 140},
                                   {"Pressed", 550, 102},
                                   {"Disabled", 750, 50},
                                   {"SwitchedOff", 950, 50}};
  std::vector<SceneObject*> buttons;
  for (const Case& c : cases) {
    Image* image = MakeBox(c.name, {c.x, 500}, {100, 60}, {0.5f, 0.5f, 0.5f, 1});
    image->gameObject().AddComponent<Button>()->targetGraphic = image;
    // Kept in the order of the cases, so one index serves both lists.
    buttons.push_back(&image->gameObject());
  }
  buttons[3]->GetComponent<Button>()->interactable = false;
  buttons[4]->GetComponent<Button>()->SetEnabled(false);  // out of the UI's lists, still dimmed
  // Highlighted by the keyboard selection, pressed by the pointer.
  world.CreateObject("EventSystem")->AddComponent<EventSystem>()->SetSelected(buttons[1]);
  std::string why;
  // The press has to be in place before the frame is drawn; if it is refused, the reason is
  // printed.
  ASSERT_TRUE(world.GetService<UiSystem>().PressOn(*buttons[2], why)) << why;

  SceneObject* slider = world.CreateObject("Volume", &canvas->transform());
  auto* rt = slider->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
  rt->anchoredPosition = {640, 200};
  rt->sizeDelta = {400, 40};
  slider->AddComponent<Slider>()->SetValue(0.25f);

  ASSERT_NO_FATAL_FAILURE(Frame("ui_buttons_and_slider.png"));
  // The states are checked before the colours, so a failure tells a wrong state apart from a wrong
  // tint.
  ASSERT_EQ(buttons[1]->GetComponent<Button>()->state(), Button::State::Highlighted);
  ASSERT_EQ(buttons[2]->GetComponent<Button>()->state(), Button::State::Pressed);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int grey = cases[i].expected;
    ExpectColour(At(static_cast<int>(cases[i].x), 500), {grey, grey, grey, 255}, 2, cases[i].name);
  }

  // Track from x 460 to 820 (the handle, 40 wide, stays inside); value 0.25 puts it at 550.
  const Rgba handle = At(550, 200);
  // The handle covers 530 to 570, so 500 lies in the filled part of the track and 700 in the empty
  // part.
  const Rgba fill = At(500, 200);
  const Rgba track = At(700, 200);
  EXPECT_EQ(handle.r, 255);
  EXPECT_GT(fill.r, track.r + 60);
  EXPECT_GT(track.r, 20);
  // Fourteen pixels above the middle is still within the slider's 40 px height, so black here
  // shows that the track is thinner than the slider.
  ExpectColour(At(700, 214), {0, 0, 0, 255}, 1, "above the track, beside the handle");
  ExpectColour(At(550, 216), {255, 255, 255, 255}, 1, "the handle is as high as the slider");
}

TEST_F(UiDrawing, NonLatinTextDrawsItsOwnLettersNotMissingGlyphBoxes) {
  // The same number of letters, once Cyrillic and Greek, once ideographs DejaVu does not have.
  const std::string real = "Привет, Ελληνικά";
  const std::string boxes = "一二三四五六七八九十百千万亿兆京";
  // Letters are counted after decoding, because the two strings use different numbers of bytes for
  // each letter.
  ASSERT_EQ(DecodeUtf8(real).size(), DecodeUtf8(boxes).size());
  SceneObject* o = world.CreateObject("Greeting", &canvas->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
  rt->anchoredPosition = {640, 360};
  rt->sizeDelta = {1000, 200};
  auto* text = o->AddComponent<Text>();
  text->fontSize = 64;
  text->alignment = Alignment::MiddleCenter;

  auto ink = [&](const std::string& shown, const std::string& png) {
    text->text = shown;
    Frame(png);
    // One flag for each pixel, so two pictures can be compared by index after the pixels of the
    // first have been overwritten.
    std::vector<bool> lit(pixels.size() / 4);
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x)
        lit[static_cast<std::size_t>(y * size.x + x)] = At(x, y).r > 128;
    return lit;
  };
  const std::vector<bool> drawn = ink(real, "ui_non_latin.png");
  const std::vector<bool> notdef = ink(boxes, "ui_notdef.png");
  int inked = 0;
  int differing = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    inked += drawn[i];
    differing += drawn[i] != notdef[i];
  }
  EXPECT_GT(inked, 3000);
  // If both strings came out as the same missing-glyph boxes, the pictures would match and the
  // difference would be 0. More than half the inked pixels must differ.
  EXPECT_GT(differing, inked / 2);
}

TEST_F(UiDrawing, MissingFontSkipsTextWithoutCrashing) {
  UiRenderer& renderer = world.GetService<UiRenderer>();
  // The failed load leaves the renderer without a usable font for the frame below.
  EXPECT_FALSE(renderer.LoadFont("/nonexistent/font.ttf"));
  SceneObject* o = world.CreateObject("Label", &canvas->transform());
  o->AddComponent<RectTransform>();
  o->AddComponent<Text>()->text = "nothing shows";
  MakeBox("Box", {100, 100}, {50, 50}, Color::White());
  ASSERT_NO_FATAL_FAILURE(Frame("ui_no_font.png"));
  ExpectColour(At(100, 100), {255, 255, 255, 255}, 1, "images still draw");
  int lit = 0;
  // The label keeps its default place in the middle of the canvas, so this row crosses the spot
  // where its text would be.
  for (int x = 590; x < 690; ++x) lit += At(x, 360).r > 0;
  EXPECT_EQ(lit, 0);
}

// The rifle scope's lens picture as the missions show it: a round, anti-aliased edge at one
// radius all the way round (no stair steps from stacked bars), black outside it.
TEST_F(UiDrawing, TheScopeLensEdgeIsSmoothAndRound) {
  const std::filesystem::path file =
      std::filesystem::path(LW_CONTENT_DIR) / "textures/ui/scope.png";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  // A white ground fills the window, so black around the lens can only come from the lens picture
  // itself.
  MakeBox("Backdrop", {640, 360}, {1280, 720}, Color::White());
  constexpr float kSide = 602.0f;  // as in the mission scenes
  MakeBox("Lens", {640, 360}, {kSide, kSide}, Color::White())->sprite = PictureRef{
      std::make_shared<ContentAsset>(ContentAsset{"picture", "textures/ui/scope.png", file}),
      "textures/ui/scope.png"};
  Frame("scope_lens.png");
  auto grey = [&](float x, float y) {
    // Bilinear between the four pixels, so the edge can be found to a fraction of a pixel.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    // The green channel stands for brightness, scaled to 0..1.
    auto g = [&](int px, int py) { return static_cast<float>(At(px, py).g) / 255.0f; };
    return (g(x0, y0) * (1 - fx) + g(x0 + 1, y0) * fx) * (1 - fy) +
           (g(x0, y0 + 1) * (1 - fx) + g(x0 + 1, y0 + 1) * fx) * fy;
  };
  // Where the view turns to black going outwards, every degree round except near the reticle's
  // posts on the axes.
  float lo = 1e9f;
  float hi = 0.0f;
  for (int degree = 0; degree < 360; ++degree) {
    // Skips five to six degrees on either side of each axis, where a post could be taken for the
    // edge.
    if (degree % 90 < 6 || degree % 90 > 84) continue;
    const float a = static_cast<float>(degree) * 3.14159265f / 180.0f;
    const glm::vec2 dir(std::cos(a), std::sin(a));
    float edge = 0.0f;
    // Walks outwards in quarter pixels. The edge is expected near 299.8, well within the range of
    // 250 to 310.
    for (float r = 250.0f; r < 310.0f; r += 0.25f) {
      // Pixel x covers x..x + 1, so the lens centre (640, 360) lies between pixel indices.
      const glm::vec2 p = glm::vec2(639.5f, 359.5f) + dir * r;
      // The glass darkens towards the tube (to about 0.45); black is past the edge.
      if (grey(p.x, p.y) < 0.2f) {
        edge = r;
        break;
      }
    }
    // Zero means that no dark pixel was met, which would otherwise spoil the smallest radius.
    ASSERT_GT(edge, 0.0f) << "no edge at " << degree << " degrees";
    lo = std::min(lo, edge);
    hi = std::max(hi, edge);
  }
  EXPECT_LT(hi - lo, 1.0f) << "the edge wanders between " << lo << " and " << hi << " px";
  // Half of 602 is 301, and 510/512 of that is about 299.8; the mean of the extremes must come
  // within 2 px.
  EXPECT_NEAR((lo + hi) * 0.5f, kSide * 0.5f * 510.0f / 512.0f, 2.0f);
  // Anti-aliased: pixels part way between the darkened glass (about 115) and black straddle the
  // edge, on a row where a stair step would jump straight from one to the other.
  int between = 0;
  // On a row 150 px above the centre the circle is crossed about 260 px to the right, near x 900,
  // inside the scanned 870 to 940.
  for (int x = 640 + 230; x < 640 + 301; ++x) {
    const int g = At(x, 360 + 150).g;
    if (g > 8 && g < 95) ++between;
  }
  EXPECT_GE(between, 1);
  // Outside the circle there is only black: the picture's corners.
  for (const glm::ivec2 corner :
       {glm::ivec2(640 - 298, 360 - 298), glm::ivec2(640 + 298, 360 + 298)}) {
    // The corners are about 421 px from the centre, beyond the circle, but still inside the
    // picture's half side of 301.
    ExpectColour(At(corner.x, corner.y), {0, 0, 0, 255}, 2, "corner");
  }
}

}  // namespace
}  // namespace lw
