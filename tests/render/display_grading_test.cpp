// The display options' brightness and contrast, as a player sees them: the same small scene is
// drawn in a window with the mission's picture effect at a few settings, and the screenshots are
// compared. Neutral settings leave the picture as it is without the effect.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/registration.h"
#include "platform/data/registry.h"
#include "tests/render/png_file.h"

namespace lw {
namespace {

constexpr float kGradingFrameTime = 1.0f / 60.0f;

struct Grading {
  const char* name;
  bool effect;  // whether the camera carries the display effect at all
  float brightness;
  float contrast;
};

// A lit orange cube and a dark floor in front of a mid-grey background, so that both darkening
// and a change of contrast show.
std::filesystem::path WriteScene(const Grading& grading) {
  const auto dir = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "grading" / grading.name;
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["Grading"]})";
  std::string effect;
  if (grading.effect) {
    effect = R"(, { "type": "BrightnessEffect", "fields": { "_Brightness": )" +
             std::to_string(grading.brightness) + R"(, "_Contrast": )" +
             std::to_string(grading.contrast) + " } }";
  }
  std::ofstream(dir / "scenes/Grading.json") << R"({ "objects": [
  { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
  { "name": "Camera", "tag": "MainCamera", "position": [0, 1, -4],
    "components": [ { "type": "Camera", "fields": { "backgroundColor": [0.5, 0.5, 0.5] } })" +
                                                    effect + R"( ] },
  { "name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
    "components": [ { "type": "MeshRenderer", "fields": { "material": { "color": [0.15, 0.15, 0.15] } } } ] },
  { "name": "Cube", "position": [0, 1, 0], "rotation": [0, 30, 0],
    "components": [ { "type": "MeshRenderer", "fields": { "material": { "color": [0.9, 0.5, 0.1] } } } ] }
] })";
  return dir;
}

struct Picture {
  double mean = 0.0;    // of every channel, 0..255
  double spread = 0.0;  // standard deviation of the same
  std::vector<unsigned char> pixels;
};

class DisplayGrading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterAllComponents(ComponentRegistry::Global());
  }
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }

  static Picture Shoot(const Grading& grading) {
    LaunchOptions options;
    options.headless = false;
    options.contentDir = WriteScene(grading);
    options.scene = "Grading";
    options.inMemoryPrefs = true;
    options.frameTime = kGradingFrameTime;
    const auto shot = options.contentDir / "shot.png";
    std::filesystem::remove(shot);
    {
      GameApp game(options, ComponentRegistry::Global());
      EXPECT_TRUE(game.Start());
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(game.Frame(kGradingFrameTime));
      EXPECT_TRUE(game.Frame(kGradingFrameTime, shot));
    }
    Picture picture;
    const auto png = test::ReadPng(shot, 3);
    if (!png) {
      ADD_FAILURE() << "no screenshot for " << grading.name;
      return picture;
    }
    picture.pixels = png->bytes;
    const std::size_t count = picture.pixels.size();
    double sum = 0.0;
    for (unsigned char c : picture.pixels) sum += c;
    picture.mean = sum / static_cast<double>(count);
    double squares = 0.0;
    for (unsigned char c : picture.pixels) squares += (c - picture.mean) * (c - picture.mean);
    picture.spread = std::sqrt(squares / static_cast<double>(count));
    return picture;
  }
};

TEST_F(DisplayGrading, BrightnessAndContrastChangeWhatThePlayerSees) {
  const Picture plain = Shoot({"plain", false, 1.0f, 1.0f});
  const Picture neutral = Shoot({"neutral", true, 1.0f, 1.0f});
  const Picture darker = Shoot({"darker", true, 0.5f, 1.0f});
  const Picture brighter = Shoot({"brighter", true, 1.5f, 1.0f});
  const Picture flatter = Shoot({"flatter", true, 1.0f, 0.5f});
  const Picture sharper = Shoot({"sharper", true, 1.0f, 1.5f});
  ASSERT_FALSE(plain.pixels.empty());
  ASSERT_EQ(plain.pixels.size(), neutral.pixels.size());

  // Neutral settings: the picture the player would have without the effect, to rounding.
  int largest = 0;
  for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
    largest = std::max(largest, std::abs(int(plain.pixels[i]) - int(neutral.pixels[i])));
  }
  EXPECT_LE(largest, 2);

  EXPECT_LT(darker.mean, plain.mean * 0.75) << "brightness 0.5 darkens the picture";
  EXPECT_GT(brighter.mean, plain.mean * 1.15) << "brightness 1.5 brightens it";
  EXPECT_LT(flatter.spread, plain.spread * 0.75) << "contrast 0.5 flattens it";
  EXPECT_GT(sharper.spread, plain.spread * 1.15) << "contrast 1.5 spreads it";
}

}  // namespace
}  // namespace lw
