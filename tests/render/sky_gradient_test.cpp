/*
 * Checks the colour of the sky at a given height, from a two-colour blend or from a texture, and
 * the strip of colours sampled from it. Height runs from -1 straight down to 1 straight up, and
 * alpha tells how much of the sky is left once fog has covered it.
 */
#include "platform/render/sky_gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/texture.h"

namespace lw {
namespace {

void ExpectColour(glm::vec4 got, glm::vec3 want, float alpha) {
  EXPECT_NEAR(got.r, want.r, 1e-4f);
  EXPECT_NEAR(got.g, want.g, 1e-4f);
  EXPECT_NEAR(got.b, want.b, 1e-4f);
  EXPECT_NEAR(got.a, alpha, 1e-4f);
}

float SmoothStep(float a, float b, float x) {
  // The clamp holds the curve flat at 0 below a and at 1 above b.
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

TEST(SkyGradient, BlendsFromTheHorizonUpAndFadesIntoTheFogNearIt) {
  SkyLook look;
  look.zenith = {0.1f, 0.3f, 0.9f};
  look.horizon = {0.9f, 0.9f, 0.9f};
  struct Case {
    float y;
    glm::vec3 want;
  };
  const Case clear[] = {
      {1.0f, look.zenith},
      {0.0f, look.horizon},
      {0.25f, glm::mix(look.horizon, look.zenith, 0.5f)},
      {-0.5f, look.horizon * 0.8f},  // below the horizon, a darker horizon
      {3.0f, look.zenith},           // out of range: clamped
  };
  for (const Case& c : clear) {
    SCOPED_TRACE(c.y);
    ExpectColour(SkyColourAt(look, c.y), c.want, 1.0f);
  }

  look.fog = true;
  look.fogColor = {0.5f, 0.4f, 0.3f};
  for (const float y : {-0.5f, 0.0f, 0.1f, 0.5f}) {
    SCOPED_TRACE(y);
    // The sky's share is 0 at -0.5, about 0.01 at the horizon, 0.32 at 0.1 and 1 at 0.5.
    const float left = SmoothStep(-0.02f, 0.3f, y);
    // The same look without fog gives the colour that the fog is then mixed into.
    const glm::vec3 sky = SkyColourAt(SkyLook{nullptr, look.zenith, look.horizon, {}, false}, y);
    ExpectColour(SkyColourAt(look, y), glm::mix(look.fogColor, sky, left), left);
  }
}

// Rows top first: straight up, the horizon, straight down.
TEST(SkyGradient, ReadsTheTextureByElevation) {
  const auto texture = Texture::FromPixels(1, 3, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
  ASSERT_TRUE(texture);
  SkyLook look;
  look.texture = texture.get();
  // Three rows share 180 degrees, 60 each, so the first runs from 90 down to 30 and has its centre
  // at 60.
  const float sixty = std::sin(std::numbers::pi_v<float> / 3.0f);  // the first row's centre
  ExpectColour(SkyColourAt(look, sixty), {1, 0, 0}, 1.0f);
  ExpectColour(SkyColourAt(look, 0.0f), {0, 1, 0}, 1.0f);
  ExpectColour(SkyColourAt(look, -sixty), {0, 0, 1}, 1.0f);
}

TEST(SkyGradient, SamplesTheCentresOfEqualStepsFromDownToUp) {
  SkyLook look;
  look.zenith = {0, 0, 1};
  look.horizon = {1, 1, 1};
  const std::vector<glm::vec4> strip = SkyGradient(look, 4);
  ASSERT_EQ(strip.size(), 4u);
  // Four steps of 0.5 cover -1..1, and each is sampled half a step in.
  const float centres[] = {-0.75f, -0.25f, 0.25f, 0.75f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const glm::vec4 want = SkyColourAt(look, centres[i]);
    ExpectColour(strip[static_cast<std::size_t>(i)], glm::vec3(want), want.a);
  }
  EXPECT_TRUE(SkyGradient(look, 0).empty());
}

}  // namespace
}  // namespace lw
