/*
 * Loads an image file into a PngPixels through stb_image, whose implementation is compiled here as
 * static functions, private to this source file.
 */
#include "tests/render/png_file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace lw::test {

std::optional<PngPixels> ReadPng(const std::filesystem::path& file, int channels) {
  PngPixels png;
  int stored = 0;
  // The decoder converts to the requested channel count and reports the file's own in `stored`, so
  // the buffer size below is computed from `channels`.
  unsigned char* data =
      stbi_load(file.string().c_str(), &png.width, &png.height, &stored, channels);
  if (!data) return std::nullopt;
  png.channels = channels;
  png.bytes.assign(data, data + static_cast<std::size_t>(png.width) *
                                    static_cast<std::size_t>(png.height) *
                                    static_cast<std::size_t>(channels));
  // The buffer belongs to the decoder, so it is freed once the bytes are copied.
  stbi_image_free(data);
  return png;
}

}  // namespace lw::test
