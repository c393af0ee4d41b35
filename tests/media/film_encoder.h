#pragma once

// Films made by the real encoders (libtheora, libvorbis) for tests, so decoders meet what a
// designer's ffmpeg would give them, and every test knows which picture and sound to expect.

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include <theora/codec.h>

#include "tests/media/media_fixtures.h"

namespace lw::test {

struct Rgb {
  int r, g, b;
};

// One colour per frame, far enough apart that lossy coding cannot turn one into another.
inline constexpr std::array<Rgb, 10> kFrameColours{{{200, 30, 30},
                                                    {30, 200, 30},
                                                    {30, 30, 200},
                                                    {200, 200, 30},
                                                    {30, 200, 200},
                                                    {200, 30, 200},
                                                    {240, 240, 240},
                                                    {20, 20, 20},
                                                    {120, 60, 0},
                                                    {0, 100, 160}}};

struct FilmSpec {
  int frameWidth = 32;
  int frameHeight = 32;
  int picX = 0;
  int picY = 0;
  int picWidth = 32;
  int picHeight = 32;
  th_pixel_fmt format = TH_PF_420;
  int frames = 10;
  int fps = 10;
  // The colour at (x, y) of the full frame, top row first.
  std::function<Rgb(int frame, int x, int y)> colour = [](int frame, int, int) {
    return kFrameColours[static_cast<std::size_t>(frame) % kFrameColours.size()];
  };
  // A placeholder stream (a sound's first page and one data page) starts before the picture.
  bool otherStream = false;
  // The packet of this frame is swapped for one a decoder refuses.
  int brokenFrame = -1;

  // A real Vorbis sound track of this many seconds, interleaved with the pictures by time;
  // 0 for a silent film. It may run longer or shorter than the pictures.
  double soundSeconds = 0.0;
  int soundRate = 44100;
  int soundChannels = 2;
  // The sample of `channel` at `seconds`, -1..1: by default a 440 Hz tone at half scale.
  std::function<float(int channel, double seconds)> sound;
};

struct Film {
  Bytes bytes;
  std::size_t headerEnd = 0;                // just after the last header page
  std::vector<std::size_t> framePageStart;  // one page per frame
  std::vector<std::size_t> soundPageStart;  // the sound track's data pages
};

// Empty bytes when an encoder refuses the spec.
Film EncodeFilm(const FilmSpec& spec);

}  // namespace lw::test
