// The phones' drawing path: the same small scene drawn through desktop OpenGL 3.3 core and
// through OpenGL ES 3.0 (Mesa makes both here), read back and compared pixel by pixel.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/media/texture.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/gl_util.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

constexpr glm::ivec2 kSize{320, 180};
constexpr int kTile = 16;

// The shaders as each kind of context is given them: one body, two preludes.
TEST(ShaderPrelude, DesktopGetsCoreAndEsGetsPrecisionsForEveryTypeTheShadersUse) {
  using gl::ShaderStage;
  EXPECT_EQ(gl::ShaderText(ShaderStage::Vertex, false, "void main() {}\n"),
            "#version 330 core\nvoid main() {}\n");
  EXPECT_EQ(gl::ShaderText(ShaderStage::Fragment, false, "void main() {}\n"),
            "#version 330 core\nvoid main() {}\n");
  for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
    const std::string es(gl::ShaderPrelude(stage, true));
    EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u) << es;  // the version line comes first
    EXPECT_NE(es.find("precision highp float;"), std::string::npos) << es;
  }
  // Fragment shaders have no default for these in ES, and the scene shader samples a shadow map.
  const std::string fragment(gl::ShaderPrelude(ShaderStage::Fragment, true));
  for (const char* type : {"int", "sampler2D", "sampler2DShadow"}) {
    EXPECT_NE(fragment.find(std::string("precision highp ") + type + ";"), std::string::npos)
        << type;
  }
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // bottom row first, as OpenGL reads
};

struct Difference {
  std::array<double, 3> meanPerChannel{};  // mean absolute difference, 0..255
  double worstTile = 0.0;                  // the largest mean over one tile and its channels
  glm::ivec2 worstTileAt{0};               // that tile's bottom-left pixel
};

Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  const int tilesX = (a.width + kTile - 1) / kTile;
  const int tilesY = (a.height + kTile - 1) / kTile;
  std::vector<double> tileSum(static_cast<std::size_t>(tilesX * tilesY), 0.0);
  std::vector<int> tileCount(tileSum.size(), 0);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                             static_cast<std::size_t>(x)) *
                            4;
      const std::size_t t = static_cast<std::size_t>((y / kTile) * tilesX + x / kTile);
      for (std::size_t c = 0; c < 3; ++c) {
        const double diff = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
        d.meanPerChannel[c] += diff;
        tileSum[t] += diff;
      }
      tileCount[t] += 3;
    }
  }
  for (double& m : d.meanPerChannel) m /= static_cast<double>(a.width) * a.height;
  for (std::size_t t = 0; t < tileSum.size(); ++t) {
    const double mean = tileSum[t] / tileCount[t];
    if (mean <= d.worstTile) continue;
    d.worstTile = mean;
    d.worstTileAt = {static_cast<int>(t) % tilesX * kTile, static_cast<int>(t) / tilesX * kTile};
  }
  return d;
}

// How far the picture is from one flat colour: a blank or failed draw comes out near 0.
double Spread(const Picture& p) {
  glm::dvec3 sum(0.0);
  glm::dvec3 sum2(0.0);
  const double n = static_cast<double>(p.rgba.size() / 4);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    const glm::dvec3 c(p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]);
    sum += c;
    sum2 += c * c;
  }
  const glm::dvec3 mean = sum / n;
  const glm::dvec3 variance = sum2 / n - mean * mean;
  return std::sqrt(variance.x + variance.y + variance.z);
}

// Sets LONGWATCH_GLES for the life of the object and puts back what was there, so the desktop
// picture is drawn on the desktop even when the whole run asks for ES.
class GlesVariable {
 public:
  explicit GlesVariable(const char* value) {
    if (const char* old = std::getenv(kGlesVariable)) old_ = old;
    if (value) {
      setenv(kGlesVariable, value, 1);
    } else {
      unsetenv(kGlesVariable);
    }
  }
  ~GlesVariable() {
    if (old_) {
      setenv(kGlesVariable, old_->c_str(), 1);
    } else {
      unsetenv(kGlesVariable);
    }
  }
  GlesVariable(const GlesVariable&) = delete;
  GlesVariable& operator=(const GlesVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

struct SceneCase {
  const char* name;
  bool sky;             // sky and fog behind the boxes
  bool effect;          // through the effects pass (a brightness and contrast grade)
  float renderScale;    // below 1: drawn smaller and stretched by a blit
  bool simple = false;  // the Low quality's scene shader
};

std::shared_ptr<const Texture> Checker() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool light = ((x / 2) + (y / 2)) % 2 == 0;
      for (std::uint8_t v : {light ? std::uint8_t{230} : std::uint8_t{60},
                             light ? std::uint8_t{200} : std::uint8_t{90},
                             light ? std::uint8_t{120} : std::uint8_t{40}, std::uint8_t{255}})
        rgba.push_back(v);
    }
  }
  return Texture::FromPixels(8, 8, std::move(rgba), "checker");
}

MeshRenderer* AddMesh(World& world, const char* name, PrimitiveMesh mesh, glm::vec3 at,
                      glm::vec3 scale, Color colour) {
  SceneObject* o = world.CreateObject(name);
  o->transform().SetPosition(at);
  o->transform().SetLocalScale(scale);
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material.color = colour;
  return r;
}

// Three textured boxes and a ball on a ground under the sun, which shadows the ground; a panel
// with a line of text over them.
void BuildScene(World& world, const SceneCase& c) {
  SceneObject* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0.4f, 2.4f, -3.6f});
  cam->transform().LookAt({0, 0.3f, 0.4f});
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = {0.10f, 0.15f, 0.25f, 1.0f};
  if (c.effect) {
    auto* grade = cam->AddComponent<BrightnessContrast>();
    grade->brightness = 1.2f;
    grade->contrast = 1.3f;
  }

  const auto checker = Checker();
  AddMesh(world, "Ground", PrimitiveMesh::Plane, {0, 0, 0}, glm::vec3(1.0f), {0.6f, 0.6f, 0.6f, 1});
  MeshRenderer* crate = AddMesh(world, "Crate", PrimitiveMesh::Cube, {-1.2f, 0.6f, 0},
                                glm::vec3(1.2f), Color::White());
  crate->material.mainTexture = checker;
  crate->transform().SetEulerAngles({0, 30, 0});
  MeshRenderer* wall = AddMesh(world, "Wall", PrimitiveMesh::Cube, {1.3f, 0.75f, 0.8f},
                               {2.0f, 1.5f, 0.4f}, {0.9f, 0.5f, 0.4f, 1});
  wall->material.mainTexture = checker;
  wall->material.textureScale = 2.0f;  // projected in metres
  AddMesh(world, "Box", PrimitiveMesh::Cube, {0.3f, 0.3f, -1.5f}, glm::vec3(0.6f),
          {0.2f, 0.4f, 0.9f, 1});
  AddMesh(world, "Ball", PrimitiveMesh::Sphere, {-0.2f, 0.4f, 1.6f}, glm::vec3(0.8f),
          {0.9f, 0.9f, 0.2f, 1});

  SceneObject* sun = world.CreateObject("Sun");
  sun->transform().SetEulerAngles({45, 40, 0});
  sun->AddComponent<Light>()->intensity = 1.1f;
  auto* settings = world.CreateObject("Settings")->AddComponent<RenderSettings>();
  settings->ambientLight = {0.25f, 0.25f, 0.3f, 1.0f};
  settings->sky = c.sky;
  settings->fog = c.sky;
  settings->fogDensity = 0.02f;

  SceneObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<Canvas>()->referenceResolution = glm::vec2(kSize);
  SceneObject* panel = world.CreateObject("Panel", &canvas->transform());
  auto* panelRect = panel->AddComponent<RectTransform>();
  panelRect->anchorMin = panelRect->anchorMax = glm::vec2(0.0f);
  panelRect->pivot = glm::vec2(0.0f);
  panelRect->anchoredPosition = {8, 128};
  panelRect->sizeDelta = {170, 44};
  panel->AddComponent<Image>()->color = {0.05f, 0.05f, 0.1f, 0.75f};
  SceneObject* label = world.CreateObject("Label", &panel->transform());
  auto* labelRect = label->AddComponent<RectTransform>();
  labelRect->anchorMin = glm::vec2(0.0f);
  labelRect->anchorMax = glm::vec2(1.0f);
  labelRect->sizeDelta = glm::vec2(0.0f);
  auto* text = label->AddComponent<Text>();
  text->text = "Range 412 m";
  text->fontSize = 22;
  text->alignment = Alignment::MiddleCenter;
}

struct Drawn {
  Picture picture;
  Renderer::FrameStats stats;
  bool es = false;
  bool glClean = true;
};

// One frame of the scene in a fresh window of the kind asked for; nothing, with the reason,
// when no such window opens.
std::optional<Drawn> DrawScene(const SceneCase& c, bool es, std::string& why) {
  GlesVariable variable(es ? "1" : nullptr);
  WindowOptions options;
  options.title = std::string("Longwatch ") + (es ? "ES" : "desktop");
  options.width = kSize.x;
  options.height = kSize.y;
  options.vsync = false;
  options.gles = es;
  auto window = GameWindow::Open(options, why);
  if (!window) return std::nullopt;
  if (window->drawableSize() != kSize) {
    why = "the window is not " + std::to_string(kSize.x) + " x " + std::to_string(kSize.y);
    return std::nullopt;
  }
  Drawn out;
  out.es = window->gles();
  {
    ComponentRegistry registry;
    RegisterUi(registry);
    World world;
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    Input& input = world.GetService<Input>();
    window->PumpEvents(&input);
    BuildScene(world, c);
    Renderer renderer(world);
    renderer.SetRenderScale(c.renderScale);
    renderer.SetSimpleShading(c.simple);
    world.Step();
    window->BeginFrame(glm::vec4(1, 0, 1, 1));  // magenta shows where nothing was drawn
    renderer.Draw(world, kSize);
    world.GetService<UiRenderer>().Draw(world, kSize);
    out.stats = renderer.lastFrame();
    Picture& p = out.picture;
    p.width = kSize.x;
    p.height = kSize.y;
    p.rgba.assign(static_cast<std::size_t>(kSize.x * kSize.y * 4), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kSize.x, kSize.y, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    out.glClean = gl::CheckErrors(std::string("the ") + (es ? "ES" : "desktop") + " picture");
    window->SaveScreenshot(std::filesystem::path(LW_RENDER_TEST_OUTPUT) /
                           (std::string("gles_") + c.name + (es ? "_es" : "_desktop") + ".png"));
    window->EndFrame();
    renderer.ReleaseGl();
  }
  return out;
}

class GlesPath : public ::testing::TestWithParam<SceneCase> {};

TEST_P(GlesPath, DrawsWhatTheDesktopPathDraws) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display; run under xvfb-run";
  const SceneCase& c = GetParam();
  std::string why;
  const auto desktop = DrawScene(c, false, why);
  ASSERT_TRUE(desktop) << why;
  ASSERT_FALSE(desktop->es);
  const auto es = DrawScene(c, true, why);
  ASSERT_TRUE(es) << why;
  if (!es->es) GTEST_SKIP() << "the driver makes no OpenGL ES 3.0 context here";

  // Both drew the whole scene, its shadow (none with the simple shader) and the UI, without an
  // OpenGL error.
  EXPECT_TRUE(desktop->glClean);
  EXPECT_TRUE(es->glClean);
  EXPECT_EQ(desktop->stats.drawn, 5);
  EXPECT_EQ(es->stats.drawn, desktop->stats.drawn);
  EXPECT_EQ(es->stats.shadowMapSize > 0, !c.simple);
  EXPECT_EQ(es->stats.simpleShading, c.simple);
  EXPECT_EQ(es->stats.shadowCasters, desktop->stats.shadowCasters);
  EXPECT_EQ(es->stats.effects, c.effect);
  EXPECT_EQ(es->stats.sceneSize, desktop->stats.sceneSize);
  EXPECT_GT(Spread(desktop->picture), 20.0) << "the desktop picture is nearly flat";

  const Difference d = Compare(desktop->picture, es->picture);
  for (std::size_t ch = 0; ch < 3; ++ch) {
    EXPECT_LT(d.meanPerChannel[ch], 1.0) << "channel " << ch;
  }
  // No part of the picture may differ much, however small: a missing shadow or a line of text.
  EXPECT_LT(d.worstTile, 6.0) << "the 16 x 16 tile at " << d.worstTileAt.x << ", "
                              << d.worstTileAt.y << " (from the bottom left)";
}

// ctest runs this alone with Mesa told to offer nothing newer than ES 2.0
// (MESA_GLES_VERSION_OVERRIDE), the way a driver without ES 3.0 behaves.
TEST(GlesFallback, AWindowThatGetsNoEs3ContextDrawsThroughTheDesktopOne) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display; run under xvfb-run";
  const char* limit = std::getenv("MESA_GLES_VERSION_OVERRIDE");
  if (!limit || std::string(limit) >= "3")
    GTEST_SKIP() << "needs a driver without ES 3.0: run with MESA_GLES_VERSION_OVERRIDE=2.0";
  LogCapture log;
  WindowOptions options;
  options.width = kSize.x;
  options.height = kSize.y;
  options.vsync = false;
  options.gles = true;
  std::string error;
  auto window = GameWindow::Open(options, error);
  ASSERT_TRUE(window) << error;
  EXPECT_FALSE(window->gles());
  EXPECT_FALSE(gl::IsEs());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "No OpenGL ES context"));
  // The desktop shaders build and draw: the fallback is a working window, not a blank one.
  World world;
  BuildScene(world, SceneCase{"fallback", false, false, 1.0f});
  Renderer renderer(world);
  window->BeginFrame(glm::vec4(1, 0, 1, 1));
  renderer.Draw(world, kSize);
  EXPECT_EQ(renderer.lastFrame().drawn, 5);
  EXPECT_TRUE(gl::CheckErrors("the fallback window's frame"));
  renderer.ReleaseGl();
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlesPath,
                         ::testing::Values(SceneCase{"lit", false, false, 1.0f},
                                           SceneCase{"sky_fog_graded", true, true, 1.0f},
                                           SceneCase{"half_scale", true, false, 0.5f},
                                           SceneCase{"low_quality", true, false, 0.5f, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lw
