#pragma once

// Screenshots read back for pixel checks.

#include <filesystem>
#include <optional>
#include <vector>

namespace lw::test {

struct PngPixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> bytes;  // top row first, `channels` bytes a pixel
};

// The file's pixels as `channels` (3 or 4) bytes each; nothing when it cannot be read.
std::optional<PngPixels> ReadPng(const std::filesystem::path& file, int channels);

}  // namespace lw::test
