/*
 * Works out, on the CPU, the sky's colour for a given height of the view direction. SkyGradient
 * steps through the heights from below to above and calls SkyColourAt for each, which takes a
 * texel blend through Sample and Texel, or mixes the two plain colours, and then fades that into
 * the fog. Nothing is kept between calls.
 */
#include "platform/render/sky_gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/media/texture.h"

namespace lw {
namespace {

glm::vec4 Texel(const Texture& t, int x, int y) {
  // Repeating, as the sky texture is uploaded.
  const int w = t.width();
  const int h = t.height();
  // The remainder of a negative number is negative in C++, so w is added before the second
  // remainder: with w = 4, -1 becomes 3.
  x = ((x % w) + w) % w;
  y = ((y % h) + h) % h;
  const auto p = t.pixels().subspan((static_cast<std::size_t>(y) * w + x) * 4, 4);
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Bilinear, as the driver filters the largest mip level.
glm::vec3 Sample(const Texture& t, float u, float v) {
  // Texel centres lie at half steps: on a texture 4 wide, u = 0.5 gives 1.5, an equal blend of
  // columns 1 and 2.
  const float x = u * static_cast<float>(t.width()) - 0.5f;
  const float y = v * static_cast<float>(t.height()) - 0.5f;
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float fx = x - x0;
  const float fy = y - y0;
  const int ix = static_cast<int>(x0);
  const int iy = static_cast<int>(y0);
  const glm::vec4 top = glm::mix(Texel(t, ix, iy), Texel(t, ix + 1, iy), fx);
  const glm::vec4 bottom = glm::mix(Texel(t, ix, iy + 1), Texel(t, ix + 1, iy + 1), fx);
  return glm::vec3(glm::mix(top, bottom, fy));
}

float SmoothStep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

glm::vec4 SkyColourAt(const SkyLook& look, float y) {
  y = std::clamp(y, -1.0f, 1.0f);
  glm::vec3 c;
  if (look.texture && look.texture->width() > 0 && look.texture->height() > 0) {
    // Straight up (y = 1) gives v = 0, the horizon 0.5 and straight down 1.
    c = Sample(*look.texture, 0.5f, 0.5f - std::asin(y) / std::numbers::pi_v<float>);
  } else {
    c = y >= 0.0f ? glm::mix(look.horizon, look.zenith, std::sqrt(y)) : look.horizon * 0.8f;
  }
  // The far ground and the horizon meet in the fog over the lowest 17 degrees.
  const float clear = look.fog ? SmoothStep(-0.02f, 0.3f, y) : 1.0f;
  return {glm::mix(look.fogColor, c, clear), clear};
}

std::vector<glm::vec4> SkyGradient(const SkyLook& look, int size) {
  std::vector<glm::vec4> out;
  out.reserve(static_cast<std::size_t>(std::max(size, 0)));
  for (int i = 0; i < size; ++i) {
    out.push_back(SkyColourAt(
        look, -1.0f + 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(size)));
  }
  return out;
}

}  // namespace lw
