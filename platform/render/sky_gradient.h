#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace lw {

class Texture;

// What the sky looks like by the height of the view direction alone (its y, -1 straight down to 1
// straight up): the sky texture's middle column by elevation, or the zenith-to-horizon blend, faded
// into the fog near the horizon. The renderer uploads it as a small strip each time it changes,
// so a sky pixel costs one read instead of an arc sine, the texture and the fog's fade.
struct SkyLook {
  const Texture* texture = nullptr;  // rows top first: straight up, the horizon, straight down
  glm::vec3 zenith{0.0f};
  glm::vec3 horizon{0.0f};
  glm::vec3 fogColor{0.0f};
  bool fog = false;

  bool operator==(const SkyLook&) const = default;
};

// rgb: the sky's colour looking at height `y`; a: the share of it the fog leaves (1 without fog),
// which the sun's glow is scaled by.
glm::vec4 SkyColourAt(const SkyLook& look, float y);

// `size` samples of SkyColourAt at the centres of `size` equal steps from -1 to 1.
std::vector<glm::vec4> SkyGradient(const SkyLook& look, int size);

}  // namespace lw
