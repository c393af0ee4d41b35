/*
 * Tests MakeMipChain, which takes a size and RGBA bytes and returns the successively halved
 * levels, without the input image itself. The cases cover the size of each level, the rounding of
 * averages in colour and alpha, and the empty result for a size that does not fit the pixels.
 */
#include "platform/render/mip_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lw {
namespace {

// Each value becomes one opaque pixel with equal red, green and blue, so the lists in the tests
// read as pixels, row by row.
std::vector<std::uint8_t> Grey(std::initializer_list<std::uint8_t> values) {
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t v : values) rgba.insert(rgba.end(), {v, v, v, 255});
  return rgba;
}

TEST(MipChain, EachLevelHalvesDownToOnePixel) {
  struct Case {
    int width, height;
    std::vector<std::pair<int, int>> sizes;
  };
  // Each side halves rounding down but stops at 1, so 5 x 3 gives 2 x 1 and then 1 x 1. A 1 x 1
  // image has nothing left to halve and yields no levels.
  const Case cases[] = {
      {256, 256, {{128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
      {4, 256, {{2, 128}, {1, 64}, {1, 32}, {1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height * 4, 7);
    const auto levels = MakeMipChain(c.width, c.height, pixels);
    // Must stop the test on a mismatch, since the loop below indexes the expected sizes by level.
    ASSERT_EQ(levels.size(), c.sizes.size()) << c.width << " x " << c.height;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width, c.sizes[i].first) << c.width << " x " << c.height << " " << i;
      EXPECT_EQ(levels[i].height, c.sizes[i].second) << c.width << " x " << c.height << " " << i;
      EXPECT_EQ(levels[i].rgba.size(),
                static_cast<std::size_t>(levels[i].width) * levels[i].height * 4);
      // A flat image stays flat at every level.
      EXPECT_EQ(levels[i].rgba.front(), 7);
      EXPECT_EQ(levels[i].rgba.back(), 7);
    }
  }
}

TEST(MipChain, AveragesEachBlockRounded) {
  // 4 x 2: two blocks, (0 10 / 20 31) and (255 255 / 0 0); then one pixel of their means.
  const auto levels = MakeMipChain(4, 2, Grey({0, 10, 255, 255, 20, 31, 0, 0}));
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].rgba, Grey({15, 128}));  // 61 / 4 = 15.25; 510 / 4 = 127.5 rounds up
  // (15 + 128 + 15 + 128) / 4 = 71.5, which rounds up to 72.
  EXPECT_EQ(levels[1].rgba, Grey({72}));       // a 1-pixel-high level reads its row twice
  // Alpha is averaged as the colours are.
  std::vector<std::uint8_t> halfSeen = {9, 9, 9, 0, 9, 9, 9, 255};
  const auto alpha = MakeMipChain(2, 1, halfSeen);
  ASSERT_EQ(alpha.size(), 1u);
  EXPECT_EQ(alpha[0].rgba, (std::vector<std::uint8_t>{9, 9, 9, 128}));
}

TEST(MipChain, RefusesPixelsThatDoNotMatchTheSize) {
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
  EXPECT_TRUE(MakeMipChain(4, 5, pixels).empty());
  EXPECT_TRUE(MakeMipChain(0, 4, pixels).empty());
  // The product of -4 and -4 is 16, which matches the byte count, so only a check of the sign can
  // refuse this one.
  EXPECT_TRUE(MakeMipChain(-4, -4, pixels).empty());
}

}  // namespace
}  // namespace lw
