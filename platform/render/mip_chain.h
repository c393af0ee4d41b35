#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lw {

// One smaller copy of an RGBA image, 8 bits a channel.
struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The levels below a `width` x `height` RGBA image, each half the one above (rounded down, at
// least 1) down to 1 x 1; empty for a 1 x 1 image or a size that does not match `rgba`. Each
// pixel is the rounded mean of the 2 x 2 block above it, as drivers make them: an odd-sized
// level's last row or column is left out, and a level one pixel wide (or high) reads that
// column (or row) twice.
//
// Made on the processor instead of by glGenerateMipmap: a software driver draws each level with
// a blit shader it first has to compile, which made the first texture of a mission cost about
// 100 ms and each further one 3 ms; this costs a fraction of a millisecond for the textures we
// ship, on any driver.
std::vector<MipLevel> MakeMipChain(int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace lw
