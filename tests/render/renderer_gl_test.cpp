// Draws small scenes into a real window (a virtual display under ctest) and checks the pixels.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/media/texture.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_lists.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace lw {
namespace {

struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // bottom row first, as OpenGL reads

  glm::vec3 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
  }
  glm::vec3 Centre() const { return At(width / 2, height / 2); }
  glm::vec3 Average() const {
    glm::dvec3 sum(0.0);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
      sum += glm::dvec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    return glm::vec3(sum / (static_cast<double>(rgba.size() / 4) * 255.0));
  }
};

// A view drawn at full size and one drawn smaller and stretched agree at the centre, the corners
// and an edge, within what the stretch blurs.
void ExpectSameLookAtProbes(const FrameImage& full, const FrameImage& half) {
  for (const glm::ivec2 at :
       {glm::ivec2(640, 360), glm::ivec2(10, 715), glm::ivec2(640, 40), glm::ivec2(1270, 5)}) {
    SCOPED_TRACE(at.x);
    const glm::vec3 a = full.At(at.x, at.y);
    const glm::vec3 b = half.At(at.x, at.y);
    EXPECT_NEAR(a.r, b.r, 0.06f);
    EXPECT_NEAR(a.g, b.g, 0.06f);
    EXPECT_NEAR(a.b, b.b, 0.06f);
  }
}

std::filesystem::path OutputDir() {
  return LW_RENDER_TEST_OUTPUT;
}

class RendererGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    window_ = GameWindow::Open(options, openError_).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display; run under xvfb-run";
    ASSERT_NE(window_, nullptr) << openError_;
    BuildScene();
  }
  void TearDown() override {
    // GL resources go while the context is still there.
    renderer_.reset();
  }

  // A red cube on a grey plane, seen from above and behind, lit from the upper left.
  void BuildScene() {
    SceneObject* cam = world_.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 2.5f, -4.5f});
    cam->transform().LookAt({0, 0.6f, 0});
    camera_ = cam->AddComponent<Camera>();
    camera_->backgroundColor = {0.10f, 0.15f, 0.25f, 1.0f};

    SceneObject* plane = world_.CreateObject("Ground");
    auto* planeRenderer = plane->AddComponent<MeshRenderer>();
    planeRenderer->mesh = PrimitiveMesh::Plane;
    planeRenderer->material.color = {0.5f, 0.5f, 0.5f, 1.0f};

    SceneObject* cubeObject = world_.CreateObject("Crate");
    cubeObject->transform().SetPosition({0, 0.6f, 0});
    cubeObject->transform().SetLocalScale(glm::vec3(1.2f));
    cubeObject->transform().SetEulerAngles({0, 30, 0});
    cube_ = cubeObject->AddComponent<MeshRenderer>();
    cube_->material.color = {0.9f, 0.1f, 0.1f, 1.0f};

    SceneObject* sun = world_.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
    settings_ = world_.CreateObject("Settings")->AddComponent<RenderSettings>();
    settings_->ambientLight = {0.3f, 0.3f, 0.3f, 1.0f};
  }

  // Draws one frame, saves it as `name`.png next to the test and returns its pixels.
  FrameImage DrawFrame(const std::string& name) {
    if (!renderer_) renderer_ = std::make_unique<Renderer>(world_);
    const glm::ivec2 size = window_->drawableSize();
    window_->BeginFrame(glm::vec4(1, 0, 1, 1));  // magenta shows where nothing was drawn
    renderer_->Draw(world_, size);
    FrameImage image;
    image.width = size.x;
    image.height = size.y;
    image.rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    window_->SaveScreenshot(OutputDir() / (name + ".png"));
    window_->EndFrame();
    return image;
  }

  static GameWindow* window_;
  static std::string openError_;
  World world_;
  std::unique_ptr<Renderer> renderer_;
  Camera* camera_ = nullptr;
  MeshRenderer* cube_ = nullptr;
  RenderSettings* settings_ = nullptr;
};

GameWindow* RendererGlTest::window_ = nullptr;
std::string RendererGlTest::openError_;

bool Dominant(const glm::vec3& c, int channel, float margin) {
  for (int i = 0; i < 3; ++i) {
    if (i != channel && c[channel] < c[i] + margin) return false;
  }
  return true;
}

TEST_F(RendererGlTest, DrawsTheLitCubeOnThePlaneUnderTheSky) {
  // A blue ball to the right (+X) of the crate must show right of centre, where the camera
  // maths puts it.
  SceneObject* ball = world_.CreateObject("Ball");
  ball->transform().SetPosition({1.6f, 0.4f, 0});
  ball->transform().SetLocalScale(glm::vec3(0.8f));
  auto* ballRenderer = ball->AddComponent<MeshRenderer>();
  ballRenderer->mesh = PrimitiveMesh::Sphere;
  ballRenderer->material.color = {0.1f, 0.2f, 1.0f, 1.0f};

  const FrameImage img = DrawFrame("scene_with_ball");
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  EXPECT_EQ(renderer_->lastFrame().drawn, 3);

  const glm::vec4 clip = camera_->projectionMatrix(1280.0f / 720.0f) * camera_->viewMatrix() *
                         glm::vec4(ball->transform().position(), 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const int bx = static_cast<int>((ndc.x * 0.5f + 0.5f) * 1280.0f);
  const int by = static_cast<int>((ndc.y * 0.5f + 0.5f) * 720.0f);
  EXPECT_GT(bx, 640 + 100);
  EXPECT_TRUE(Dominant(img.At(bx, by), 2, 0.2f)) << bx << ", " << by;
  EXPECT_FALSE(renderer_->lastFrame().postProcessed);

  EXPECT_TRUE(Dominant(img.Centre(), 0, 0.3f)) << img.Centre().r << " " << img.Centre().g;
  // The top row is sky: the camera's background colour, not the window's clear colour.
  const glm::vec3 sky = img.At(10, img.height - 5);
  EXPECT_NEAR(sky.r, 0.10f, 0.01f);
  EXPECT_NEAR(sky.b, 0.25f, 0.01f);
  // Below the cube is the grey ground, evenly lit across the colour channels.
  const glm::vec3 ground = img.At(img.width / 2, 40);
  EXPECT_GT(ground.r, 0.2f);
  EXPECT_NEAR(ground.r, ground.g, 0.02f);
  EXPECT_NEAR(ground.g, ground.b, 0.02f);
  // The lit faces of the cube differ from each other: the light is per pixel, not flat.
  float lo = 1.0f, hi = 0.0f;
  for (int dx = -120; dx <= 120; dx += 20) {
    const glm::vec3 c = img.At(img.width / 2 + dx, img.height / 2);
    if (!Dominant(c, 0, 0.2f)) continue;
    lo = std::min(lo, c.r);
    hi = std::max(hi, c.r);
  }
  EXPECT_GT(hi - lo, 0.05f);
}

// A lower graphics quality draws the 3D view at a share of the window's pixels and stretches it
// over the whole window: the same picture, only coarser.
TEST_F(RendererGlTest, ASmallerRenderScaleStillFillsTheWindowWithTheSameView) {
  const FrameImage full = DrawFrame("scale_full");
  EXPECT_EQ(renderer_->lastFrame().sceneSize, glm::ivec2(1280, 720));
  renderer_->SetRenderScale(0.5f);
  const FrameImage half = DrawFrame("scale_half");
  EXPECT_EQ(renderer_->lastFrame().sceneSize, glm::ivec2(640, 360));
  EXPECT_TRUE(renderer_->lastFrame().postProcessed);
  // Only stretched: without an effect the full-size effects pass would cost more than it saves.
  EXPECT_FALSE(renderer_->lastFrame().effects);
  ExpectSameLookAtProbes(full, half);
  renderer_->SetRenderScale(7.0f);  // kept in range
  EXPECT_FLOAT_EQ(renderer_->renderScale(), 1.0f);
}

// With the view drawn smaller, the effects shade only its pixels and the result is stretched:
// the same picture as at full size, for a quarter of the work at half scale.
TEST_F(RendererGlTest, EffectsOnASmallerViewAreShadedAtItsSizeWithTheSameLook) {
  auto* grade = camera_->gameObject().AddComponent<BrightnessContrast>();
  grade->brightness = 0.6f;
  auto* thermal = camera_->gameObject().AddComponent<ThermalVisionEffect>();
  const std::pair<const char*, Component*> cases[] = {{"grade", grade}, {"thermal", thermal}};
  renderer_ = std::make_unique<Renderer>(world_);
  for (const auto& [name, effect] : cases) {
    SCOPED_TRACE(name);
    grade->SetEnabled(effect == grade);
    thermal->SetEnabled(effect == thermal);
    renderer_->SetRenderScale(1.0f);
    const FrameImage full = DrawFrame(std::string("effects_full_") + name);
    EXPECT_TRUE(renderer_->lastFrame().effects);
    EXPECT_EQ(renderer_->lastFrame().effectsSize, glm::ivec2(1280, 720));
    renderer_->SetRenderScale(0.5f);
    const FrameImage half = DrawFrame(std::string("effects_half_") + name);
    EXPECT_TRUE(renderer_->lastFrame().effects);
    EXPECT_EQ(renderer_->lastFrame().effectsSize, glm::ivec2(640, 360));
    ExpectSameLookAtProbes(full, half);
  }
}

// The sun throws the crate's shadow on the ground: a point there is darker than open ground,
// unless the quality turns shadows off or the crate casts none.
TEST_F(RendererGlTest, TheCrateShadowsTheGroundAwayFromTheSun) {
  // Low from the right, so the shadow falls to the right of the crate in full view.
  Light* sun = world_.FindService<RenderLists>()->lights.items().front();
  sun->transform().SetEulerAngles({40, 90, 0});
  const glm::vec3 toGround = glm::normalize(sun->transform().forward());
  ASSERT_LT(toGround.y, -0.1f);
  ASSERT_GT(toGround.x, 0.5f);
  // Where the ray past the crate's top centre meets the ground, and open ground nearer the camera.
  const glm::vec3 top = cube_->transform().position() + glm::vec3(0.0f, 0.6f, 0.0f);
  const glm::vec3 shadowed = top + toGround * (-top.y / toGround.y);
  const glm::vec3 open = shadowed + glm::vec3(0.0f, 0.0f, -2.0f);
  auto pixel = [&](const FrameImage& img, glm::vec3 world) {
    const glm::vec4 clip = camera_->projectionMatrix(1280.0f / 720.0f) * camera_->viewMatrix() *
                           glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    EXPECT_LT(glm::length(glm::max(glm::abs(ndc) - 0.95f, 0.0f)), 1e-6f) << "on screen";
    return img.At(static_cast<int>((ndc.x * 0.5f + 0.5f) * 1280.0f),
                  static_cast<int>((ndc.y * 0.5f + 0.5f) * 720.0f));
  };
  const FrameImage lit = DrawFrame("shadow_high");
  EXPECT_EQ(renderer_->lastFrame().shadowMapSize, 2048);
  EXPECT_GE(renderer_->lastFrame().shadowCasters, 1);
  const float inShadow = pixel(lit, shadowed).g;
  const float inSun = pixel(lit, open).g;
  EXPECT_LT(inShadow, inSun - 0.15f) << inShadow << " vs " << inSun;

  struct Case {
    const char* name;
    ShadowQuality quality;
    bool casts;
  };
  for (const Case c : {Case{"low quality", ShadowQuality::Low, true},
                       Case{"shadows off", ShadowQuality::Off, true},
                       Case{"crate casts none", ShadowQuality::High, false}}) {
    SCOPED_TRACE(c.name);
    renderer_->SetShadowQuality(c.quality);
    cube_->castShadows = c.casts;
    const FrameImage img = DrawFrame("shadow_case");
    const float ground = pixel(img, shadowed).g;
    if (c.quality != ShadowQuality::Off && c.casts) {
      EXPECT_LT(ground, inSun - 0.15f);
    } else {
      EXPECT_NEAR(ground, inSun, 0.03f);
    }
  }
}

// The sky replaces the background colour where nothing is drawn: blue overhead, and fading into
// the fog towards the horizon.
TEST_F(RendererGlTest, TheSkyShowsWhereNothingIsDrawn) {
  settings_->sky = true;
  settings_->skyZenithColor = {0.1f, 0.3f, 0.9f, 1.0f};
  settings_->skyHorizonColor = {0.9f, 0.9f, 0.9f, 1.0f};
  camera_->transform().LookAt({0, 3.5f, 8.0f});  // the horizon across the middle of the view
  const FrameImage img = DrawFrame("sky");
  const glm::vec3 top = img.At(20, img.height - 3);
  EXPECT_TRUE(Dominant(top, 2, 0.2f)) << top.r << " " << top.g << " " << top.b;
  EXPECT_GT(glm::distance(top, glm::vec3(0.10f, 0.15f, 0.25f)), 0.2f) << "not the background";
  settings_->fog = true;
  settings_->fogColor = {0.8f, 0.2f, 0.2f, 1.0f};
  settings_->fogDensity = 0.02f;
  const FrameImage fogged = DrawFrame("sky_fog");
  const glm::vec3 top2 = fogged.At(20, fogged.height - 3);
  EXPECT_NEAR(top2.b, top.b, 0.05f) << "high up the sky is clear";
  // Just above the ground's far edge the sky is the fog's colour.
  int y = fogged.height - 1;
  while (y > 0 && glm::distance(fogged.At(20, y - 1), glm::vec3(0.8f, 0.2f, 0.2f)) > 0.1f) --y;
  EXPECT_GT(y, 1) << "no fog-coloured band at the horizon";
}

TEST_F(RendererGlTest, SurfaceIsTextureTimesColourPlusEmissionThroughFog) {
  const TexturePtr blue = Texture::FromPixels(
      2, 2,
      std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
  struct Case {
    const char* name;
    Material material;
    bool fog;
    int dominant;  // channel, or -1 for dark
  };
  const std::vector<Case> cases = {
      {"colour", {nullptr, {1, 0, 0, 1}, Color::Black(), false, nullptr, 0.0f}, false, 0},
      {"texture", {blue, Color::White(), Color::Black(), false, nullptr, 0.0f}, false, 2},
      {"texture tinted away",
       {blue, {1, 1, 0, 1}, Color::Black(), false, nullptr, 0.0f},
       false,
       -1},
      {"emission", {nullptr, Color::Black(), {0, 1, 0, 1}, true, nullptr, 0.0f}, false, 1},
      {"emission off", {nullptr, Color::Black(), {0, 1, 0, 1}, false, nullptr, 0.0f}, false, -1},
      {"dense green fog", {nullptr, {1, 0, 0, 1}, Color::Black(), false, nullptr, 0.0f}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cube_->material = c.material;
    settings_->fog = c.fog;
    settings_->fogColor = {0, 0.8f, 0, 1};
    settings_->fogDensity = 0.8f;
    const glm::vec3 centre = DrawFrame("surface").Centre();
    if (c.dominant < 0) {
      EXPECT_LT(centre.r + centre.g + centre.b, 0.1f)
          << centre.r << " " << centre.g << " " << centre.b;
    } else {
      EXPECT_TRUE(Dominant(centre, c.dominant, 0.3f))
          << centre.r << " " << centre.g << " " << centre.b;
    }
  }
}

// Night vision amplifies what little light there is: a dark scene comes out bright and green,
// grainy, and darker towards the edge of the tube.
TEST_F(RendererGlTest, NightVisionAmplifiesADarkSceneIntoGrainyGreen) {
  settings_->ambientLight = {0.02f, 0.02f, 0.03f, 1.0f};
  camera_->backgroundColor = {0.01f, 0.01f, 0.02f, 1.0f};
  for (Light* light : world_.FindService<RenderLists>()->lights.items()) light->intensity = 0.12f;
  const FrameImage dark = DrawFrame("night_scene");
  const glm::vec3 plain = dark.Average();
  ASSERT_LT(plain.r + plain.g + plain.b, 0.3f);
  auto* night = camera_->gameObject().AddComponent<NightVisionEffect>();
  const FrameImage img = DrawFrame("night_vision");
  EXPECT_TRUE(renderer_->lastFrame().effects);
  const glm::vec3 avg = img.Average();
  EXPECT_GT(avg.g, 2.0f * avg.r);
  EXPECT_GT(avg.g, 2.0f * avg.b);
  EXPECT_GT(avg.g, plain.g * 2.5f);
  // Grain: neighbouring pixels on the evenly lit ground differ.
  float change = 0.0f;
  for (int x = 600; x < 680; ++x) change += std::abs(img.At(x, 60).g - img.At(x + 1, 60).g);
  EXPECT_GT(change / 80.0f, 0.01f);
  // The tube: the corners are darker than the middle of the picture.
  EXPECT_LT(img.At(4, 4).g, 0.5f * img.At(640, 60).g);

  // Switched off by its enabled flag, the picture is back to normal.
  night->SetEnabled(false);
  const glm::vec3 off = DrawFrame("night_vision_off").Average();
  EXPECT_FALSE(renderer_->lastFrame().postProcessed);
  EXPECT_NEAR(off.g, plain.g, 1.0f / 255.0f);
}

TEST_F(RendererGlTest, NeutralBrightnessContrastLeavesPixelsAloneOthersChangeThem) {
  const FrameImage plain = DrawFrame("scene");
  auto* grade = camera_->gameObject().AddComponent<BrightnessContrast>();
  const FrameImage neutral = DrawFrame("brightness_contrast_neutral");
  // The display options keep the grade on at 1 and 1: that costs no full-screen pass.
  EXPECT_FALSE(renderer_->lastFrame().effects);
  EXPECT_FALSE(renderer_->lastFrame().postProcessed);
  ASSERT_EQ(neutral.rgba.size(), plain.rgba.size());
  int worst = 0;
  for (std::size_t i = 0; i < plain.rgba.size(); ++i) {
    worst = std::max(worst, std::abs(int(plain.rgba[i]) - int(neutral.rgba[i])));
  }
  EXPECT_LE(worst, 2);

  grade->brightness = 0.5f;
  const glm::vec3 darker = DrawFrame("brightness_half").Average();
  EXPECT_TRUE(renderer_->lastFrame().effects);
  EXPECT_LT(darker.r + darker.g + darker.b,
            0.7f * (plain.Average().r + plain.Average().g + plain.Average().b));
  grade->brightness = 1.0f;
  grade->contrast = 2.0f;
  const FrameImage contrasty = DrawFrame("contrast_double");
  const glm::vec3 sky = contrasty.At(10, contrasty.height - 5);
  EXPECT_LT(sky.r, 0.01f);  // (0.1 - 0.5) * 2 + 0.5 clamps to 0
}

TEST_F(RendererGlTest, ThermalShowsWarmAndTaggedObjectsHot) {
  camera_->gameObject().AddComponent<ThermalVisionEffect>();
  struct Case {
    const char* name;
    const char* tag;
    bool warm;
    bool hot;
  };
  const std::vector<Case> cases = {
      {"plain crate", "Untagged", false, false},
      {"warm flag", "Untagged", true, true},
      {"enemy", "Enemy", false, true},
      {"player", "Player", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cube_->gameObject().SetTag(c.tag);
    cube_->warm = c.warm;
    const FrameImage img = DrawFrame(std::string("thermal_") + (c.hot ? "hot" : "cold"));
    const glm::vec3 centre = img.Centre();
    const glm::vec3 ground = img.At(img.width / 2, 40);
    // Cold things are purple-blue; hot ones yellow-white.
    EXPECT_GT(ground.b, ground.g);
    if (c.hot) {
      EXPECT_GT(centre.r, 0.9f);
      EXPECT_GT(centre.g, 0.6f);
    } else {
      EXPECT_LT(centre.g, 0.3f);
    }
  }
}

// The Low quality's shader: without normal maps and shadows it draws what the full shader draws
// (projected texture, colour, sun, point light, fog, heat), and it draws no shadow map whatever
// the shadow quality says.
TEST_F(RendererGlTest, TheSimpleShaderDrawsTheFullOnesPictureWithoutShadows) {
  // A 2 x 2 checker, projected at 2 texels a metre, so a wrong projection shows as wrong colours.
  cube_->material.mainTexture =
      Texture::FromPixels(2, 2,
                          std::vector<std::uint8_t>{255, 255, 255, 255, 40, 40, 40, 255, 40, 40, 40,
                                                    255, 255, 255, 255, 255});
  cube_->material.textureScale = 2.0f;
  cube_->material.color = {1.0f, 0.6f, 0.6f, 1.0f};
  SceneObject* lamp = world_.CreateObject("Lamp");
  lamp->transform().SetPosition({1.5f, 0.8f, -1.5f});
  auto* point = lamp->AddComponent<Light>();
  point->type = LightType::Point;
  point->range = 4.0f;
  point->color = {0.2f, 0.6f, 1.0f, 1.0f};
  settings_->fog = true;
  settings_->fogColor = {0.7f, 0.7f, 0.6f, 1.0f};
  settings_->fogDensity = 0.12f;

  struct Case {
    const char* name;
    bool thermal;
  };
  for (const Case c : {Case{"lit", false}, Case{"thermal", true}}) {
    SCOPED_TRACE(c.name);
    if (c.thermal) camera_->gameObject().AddComponent<ThermalVisionEffect>();
    renderer_.reset();
    const FrameImage full = [&] {
      renderer_ = std::make_unique<Renderer>(world_);
      renderer_->SetShadowQuality(ShadowQuality::Off);
      return DrawFrame("simple_full");
    }();
    renderer_->SetSimpleShading(true);
    renderer_->SetShadowQuality(ShadowQuality::High);
    const FrameImage simple = DrawFrame("simple");
    EXPECT_TRUE(renderer_->lastFrame().simpleShading);
    EXPECT_EQ(renderer_->lastFrame().shadowMapSize, 0);
    EXPECT_EQ(renderer_->lastFrame().shadowCasters, 0);
    int differing = 0;
    for (int y = 20; y < 720; y += 40) {
      for (int x = 20; x < 1280; x += 40) {
        if (glm::distance(full.At(x, y), simple.At(x, y)) > 0.04f) ++differing;
      }
    }
    // A few texel edges may land a pixel apart; whole faces or wrong lighting would not.
    EXPECT_LE(differing, 8) << "of 576 points";
  }
}

TEST_F(RendererGlTest, ObjectsOutOfViewAreCulledAndSwitchedOffOnesSkipped) {
  SceneObject* behind = world_.CreateObject("Behind");
  behind->transform().SetPosition({0, 2.5f, -20});
  behind->AddComponent<MeshRenderer>();
  SceneObject* hidden = world_.CreateObject("Hidden");
  hidden->transform().SetPosition({0, 0.6f, 0});
  hidden->AddComponent<MeshRenderer>()->material.color = {0, 0, 1, 1};
  hidden->SetActive(false);
  cube_->SetEnabled(false);

  const FrameImage img = DrawFrame("culled");
  EXPECT_EQ(renderer_->lastFrame().drawn, 1);  // the plane
  EXPECT_EQ(renderer_->lastFrame().culled, 1);
  EXPECT_FALSE(Dominant(img.Centre(), 0, 0.1f));
  EXPECT_FALSE(Dominant(img.Centre(), 2, 0.1f));
}

TEST_F(RendererGlTest, ReleasedResourcesAreMadeAgainByTheNextDraw) {
  const glm::vec3 before = DrawFrame("scene").Centre();
  renderer_->ReleaseGl();
  EXPECT_EQ(DrawFrame("scene").Centre(), before);
}

TEST_F(RendererGlTest, WithoutACameraNothingIsDrawn) {
  camera_->SetEnabled(false);
  const FrameImage img = DrawFrame("no_camera");
  EXPECT_EQ(renderer_->lastFrame().drawn, 0);
  EXPECT_EQ(img.Centre(), glm::vec3(1, 0, 1));
}

}  // namespace
}  // namespace lw
