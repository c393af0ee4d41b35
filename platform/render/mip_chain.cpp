/*
 * Builds the smaller levels of an RGBA image by averaging 2 x 2 blocks, each level made from the
 * one before it.
 */
#include "platform/render/mip_chain.h"

#include <algorithm>
#include <cstddef>

namespace lw {

std::vector<MipLevel> MakeMipChain(int width, int height, std::span<const std::uint8_t> rgba) {
  std::vector<MipLevel> levels;
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return levels;
  }
  int w = width;
  int h = height;
  while (w > 1 || h > 1) {
    // The first level reads the caller's image and later ones the last level pushed, which stays
    // in place until the push_back below.
    const std::span<const std::uint8_t> above =
        levels.empty() ? rgba : std::span<const std::uint8_t>(levels.back().rgba);
    MipLevel level;
    level.width = std::max(1, w / 2);
    level.height = std::max(1, h / 2);
    level.rgba.resize(static_cast<std::size_t>(level.width) * level.height * 4);
    // The clamp repeats the only column or row of a level one pixel wide or high.
    const auto at = [&](int x, int y, int c) -> unsigned {
      return above[(static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4 + c];
    };
    for (int y = 0; y < level.height; ++y) {
      for (int x = 0; x < level.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                               at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c);
          // Adding 2 rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 9 / 4 = 2.
          level.rgba[(static_cast<std::size_t>(y) * level.width + x) * 4 + c] =
              static_cast<std::uint8_t>((sum + 2) / 4);
        }
      }
    }
    w = level.width;
    h = level.height;
    levels.push_back(std::move(level));
  }
  return levels;
}

}  // namespace lw
