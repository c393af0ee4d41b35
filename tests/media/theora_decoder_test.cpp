#include "platform/media/theora_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;

struct Rgb {
  int r, g, b;
};

// One colour per frame, far enough apart that lossy coding cannot turn one into another.
constexpr std::array<Rgb, 10> kFrameColours{{{200, 30, 30},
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
  // Another stream (the film's sound) starts first and has a page among the film's.
  bool otherStream = false;
  // The packet of this frame is swapped for one a decoder refuses.
  int brokenFrame = -1;
};

struct Film {
  Bytes bytes;
  std::size_t headerEnd = 0;                // just after the last header page
  std::vector<std::size_t> framePageStart;  // one page per frame
};

void AppendPages(ogg_stream_state& stream, Bytes& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }
}

std::uint8_t Studio(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Encodes with libtheora, one Ogg page per frame.
Film Encode(const FilmSpec& spec) {
  th_info info;
  th_info_init(&info);
  info.frame_width = static_cast<ogg_uint32_t>(spec.frameWidth);
  info.frame_height = static_cast<ogg_uint32_t>(spec.frameHeight);
  info.pic_x = static_cast<ogg_uint32_t>(spec.picX);
  info.pic_y = static_cast<ogg_uint32_t>(spec.picY);
  info.pic_width = static_cast<ogg_uint32_t>(spec.picWidth);
  info.pic_height = static_cast<ogg_uint32_t>(spec.picHeight);
  info.fps_numerator = static_cast<ogg_uint32_t>(spec.fps);
  info.fps_denominator = 1;
  info.aspect_numerator = 1;
  info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = spec.format;
  info.quality = 63;
  info.keyframe_granule_shift = 6;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  EXPECT_NE(encoder, nullptr);
  Film film;
  if (!encoder) {
    th_info_clear(&info);
    return film;
  }

  const std::uint32_t otherSerial = 0x50;
  if (spec.otherStream) {
    film.bytes =
        test::OggPage(otherSerial, 0, 0, test::kFirstPage, {test::VorbisIdHeader(44100, 2)});
  }
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x7EE);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  for (int n = 0; th_encode_flushheader(encoder, &comment, &packet) > 0; ++n) {
    ogg_stream_packetin(&stream, &packet);
    // The identification header goes alone on the stream's first page.
    if (n == 0) AppendPages(stream, film.bytes, true);
  }
  AppendPages(stream, film.bytes, true);
  film.headerEnd = film.bytes.size();

  const int xShift = (spec.format & 1) ? 0 : 1;
  const int yShift = (spec.format & 2) ? 0 : 1;
  std::array<std::vector<unsigned char>, 3> planes;
  th_ycbcr_buffer buffer;
  for (int p = 0; p < 3; ++p) {
    buffer[p].width = p == 0 ? spec.frameWidth : spec.frameWidth >> xShift;
    buffer[p].height = p == 0 ? spec.frameHeight : spec.frameHeight >> yShift;
    buffer[p].stride = buffer[p].width;
    planes[static_cast<std::size_t>(p)].resize(
        static_cast<std::size_t>(buffer[p].width * buffer[p].height));
    buffer[p].data = planes[static_cast<std::size_t>(p)].data();
  }
  for (int frame = 0; frame < spec.frames; ++frame) {
    for (int p = 0; p < 3; ++p) {
      const int xs = p == 0 ? 0 : xShift;
      const int ys = p == 0 ? 0 : yShift;
      for (int y = 0; y < buffer[p].height; ++y) {
        for (int x = 0; x < buffer[p].width; ++x) {
          const Rgb c = spec.colour(frame, x << xs, y << ys);
          // BT.601, studio range.
          const double value = p == 0 ? 16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0
                               : p == 1
                                   ? 128.0 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0
                                   : 128.0 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0;
          buffer[p].data[y * buffer[p].stride + x] = Studio(value);
        }
      }
    }
    EXPECT_EQ(th_encode_ycbcr_in(encoder, buffer), 0);
    const bool last = frame == spec.frames - 1;
    while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) {
      // A set top bit marks a header, which has no place among the frames.
      std::array<unsigned char, 4> notVideo{0x80, 0, 0, 0};
      if (frame == spec.brokenFrame) {
        packet.packet = notVideo.data();
        packet.bytes = static_cast<long>(notVideo.size());
      }
      film.framePageStart.push_back(film.bytes.size());
      ogg_stream_packetin(&stream, &packet);
      AppendPages(stream, film.bytes, true);
    }
    if (spec.otherStream && frame == 3) {
      const Bytes sound = test::OggPage(otherSerial, 1, 0, 0, {Bytes(100, 0x42)});
      film.bytes.insert(film.bytes.end(), sound.begin(), sound.end());
    }
  }
  ogg_stream_clear(&stream);
  th_comment_clear(&comment);
  th_encode_free(encoder);
  th_info_clear(&info);
  return film;
}

::testing::AssertionResult PixelNear(std::span<const std::uint8_t> rgba, int width, int x, int y,
                                     Rgb want, int tolerance = 20) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  if (at + 4 > rgba.size()) return ::testing::AssertionFailure() << "pixel outside the frame";
  const Rgb got{rgba[at], rgba[at + 1], rgba[at + 2]};
  if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
      std::abs(got.b - want.b) > tolerance || rgba[at + 3] != 255) {
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << ","
           << int{rgba[at + 3]} << "; want " << want.r << "," << want.g << "," << want.b;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsFrame(const TheoraDecoder& decoder, int frame) {
  if (decoder.frameIndex() != frame) {
    return ::testing::AssertionFailure() << "shows frame " << decoder.frameIndex();
  }
  return PixelNear(decoder.rgba(), decoder.width(), decoder.width() / 2, decoder.height() / 2,
                   kFrameColours[static_cast<std::size_t>(frame)]);
}

class TheoraDecoderTest : public ::testing::Test {
 protected:
  std::filesystem::path WriteFilm(const Bytes& bytes, const std::string& name = "film.ogv") {
    return dir.Write(name, bytes);
  }
  test::TempDir dir;
};

TEST_F(TheoraDecoderTest, DecodesTheFrameAtEachTimeForwardsBackwardsAndAfterRewind) {
  for (bool otherStream : {false, true}) {
    SCOPED_TRACE(otherStream ? "with a sound stream" : "film alone");
    FilmSpec spec;
    spec.otherStream = otherStream;
    TheoraDecoder decoder;
    LogCapture log;
    ASSERT_TRUE(decoder.Open(WriteFilm(Encode(spec).bytes)));
    EXPECT_EQ(decoder.width(), 32);
    EXPECT_EQ(decoder.height(), 32);
    EXPECT_DOUBLE_EQ(decoder.frameRate(), 10.0);
    EXPECT_NEAR(decoder.length(), 1.0, 1e-9);
    EXPECT_FALSE(decoder.hasFrame());
    EXPECT_EQ(decoder.rgba().size(), 32u * 32u * 4u);

    ASSERT_TRUE(decoder.DecodeUntil(0.45));
    EXPECT_TRUE(ShowsFrame(decoder, 4));
    const std::uint64_t version = decoder.version();
    EXPECT_TRUE(decoder.DecodeUntil(0.49));  // still frame 4: nothing new to show
    EXPECT_EQ(decoder.version(), version);
    EXPECT_TRUE(decoder.DecodeUntil(0.5));  // exactly on a frame's start
    EXPECT_TRUE(ShowsFrame(decoder, 5));
    EXPECT_TRUE(decoder.DecodeUntil(0.15));  // backwards
    EXPECT_TRUE(ShowsFrame(decoder, 1));
    EXPECT_TRUE(decoder.DecodeUntil(7.0));  // past the end: the last frame stays
    EXPECT_TRUE(ShowsFrame(decoder, 9));
    EXPECT_TRUE(decoder.ended());

    decoder.Rewind();
    EXPECT_FALSE(decoder.ended());
    EXPECT_TRUE(ShowsFrame(decoder, 9));  // until something new is decoded
    EXPECT_TRUE(decoder.DecodeUntil(0.0));
    EXPECT_TRUE(ShowsFrame(decoder, 0));
    EXPECT_TRUE(decoder.DecodeUntil(0.95));
    EXPECT_TRUE(ShowsFrame(decoder, 9));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
  }
}

TEST_F(TheoraDecoderTest, ConvertsEveryPixelFormatInsideThePictureRegion) {
  // The picture in four quadrants, split at (16, 12) of the picture; the padding around it gets
  // a fifth colour (the encoder replaces it with copies of the edge). The points lie 3 pixels
  // from the split, so a reader that misses the offsets, flips rows or subsamples the chroma
  // wrongly lands in another quadrant.
  constexpr Rgb kPadding{0, 255, 0};
  constexpr std::array<Rgb, 4> kQuadrants{
      {{220, 40, 40}, {40, 40, 220}, {230, 230, 40}, {240, 240, 240}}};
  struct Point {
    int x, y, quadrant;
  };
  constexpr std::array<Point, 8> kPoints{{{8, 6, 0},
                                          {13, 9, 0},
                                          {19, 9, 1},
                                          {24, 6, 1},
                                          {13, 15, 2},
                                          {8, 18, 2},
                                          {19, 15, 3},
                                          {24, 18, 3}}};
  FilmSpec spec;
  spec.frameWidth = 48;
  spec.frameHeight = 32;
  spec.picX = 8;
  spec.picY = 4;
  spec.picWidth = 32;
  spec.picHeight = 24;
  spec.frames = 2;
  spec.colour = [&](int, int x, int y) {
    const int px = x - spec.picX;
    const int py = y - spec.picY;
    if (px < 0 || py < 0 || px >= spec.picWidth || py >= spec.picHeight) return kPadding;
    return kQuadrants[static_cast<std::size_t>((py >= 12 ? 2 : 0) + (px >= 16 ? 1 : 0))];
  };
  for (th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
    SCOPED_TRACE("pixel format " + std::to_string(format));
    spec.format = format;
    TheoraDecoder decoder;
    ASSERT_TRUE(decoder.Open(WriteFilm(Encode(spec).bytes)));
    ASSERT_EQ(decoder.width(), 32);
    ASSERT_EQ(decoder.height(), 24);
    ASSERT_TRUE(decoder.DecodeUntil(0.0));
    for (const Point& p : kPoints) {
      EXPECT_TRUE(PixelNear(decoder.rgba(), 32, p.x, p.y,
                            kQuadrants[static_cast<std::size_t>(p.quadrant)], 32));
    }
  }
}

TEST_F(TheoraDecoderTest, BrokenFilesFailOnceAndKeepTheLastGoodFrame) {
  FilmSpec brokenPacket;
  brokenPacket.brokenFrame = 3;
  const Film good = Encode(FilmSpec{});
  const Film broken = Encode(brokenPacket);
  ASSERT_EQ(good.framePageStart.size(), 10u);

  Bytes damaged = good.bytes;  // frame 5's page fails its CRC
  damaged[good.framePageStart[5] + 40] ^= 0xFF;
  Bytes garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) {
    garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }

  struct Case {
    const char* name;
    Bytes bytes;
    bool opens;
    const char* error;
    int lastFrame;  // -1: never a picture
  };
  const std::vector<Case> cases = {
      {"zero bytes", {}, false, "empty", -1},
      {"garbage", garbage, false, "not an Ogg file", -1},
      {"only a sound stream", test::MakeVorbis(44100, 44100), false, "no Theora stream", -1},
      {"cut inside the headers", Bytes(good.bytes.begin(), good.bytes.begin() + 100), false,
       "ends inside the Theora headers", -1},
      {"cut after the headers",
       Bytes(good.bytes.begin(), good.bytes.begin() + static_cast<long>(good.headerEnd)), true,
       "ends before the first frame", -1},
      {"cut inside frame 6",
       Bytes(good.bytes.begin(),
             good.bytes.begin() + static_cast<long>(good.framePageStart[6]) + 30),
       true, "ends after frame 5", 5},
      {"damaged page", damaged, true, "missing after frame 4", 4},
      {"broken packet", broken.bytes, true, "broken video packet for frame 3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    TheoraDecoder decoder;
    EXPECT_EQ(decoder.Open(WriteFilm(c.bytes, "broken.ogv")), c.opens);
    EXPECT_FALSE(decoder.DecodeUntil(0.95));
    EXPECT_FALSE(decoder.DecodeUntil(0.1));
    decoder.Rewind();
    EXPECT_FALSE(decoder.DecodeUntil(0.5));
    EXPECT_EQ(decoder.isOpen(), c.opens);
    EXPECT_TRUE(decoder.failed());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << log.Records().front().message;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken.ogv"));
    if (c.lastFrame < 0) {
      EXPECT_FALSE(decoder.hasFrame());
    } else {
      EXPECT_TRUE(ShowsFrame(decoder, c.lastFrame));
    }
  }
}

TEST_F(TheoraDecoderTest, MissingFileFailsOnce) {
  LogCapture log;
  TheoraDecoder decoder;
  EXPECT_FALSE(decoder.Open(dir.root() / "nope.ogv"));
  EXPECT_FALSE(decoder.DecodeUntil(0.0));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot open"));
}

class VideoFrameSourceTest : public TheoraDecoderTest {
 protected:
  VideoPlayer* MakePlayer(bool looping) {
    SceneObject* host = world.CreateObject("Screen");
    host->SetActive(false);
    auto* player = host->AddComponent<VideoPlayer>();
    player->clip = VideoClip::Load(WriteFilm(Encode(FilmSpec{}).bytes), "films/test.ogv");
    player->isLooping = looping;
    host->SetActive(true);
    return player;
  }
  // Steps the world, checking after each frame that the picture is the film's frame at the
  // player's time, and that the texture is made again only for a new picture.
  void FollowFor(VideoPlayer& player, VideoFrameSource& source, int frames) {
    TexturePtr last;
    std::uint64_t lastVersion = 0;
    for (int i = 0; i < frames; ++i) {
      world.Step();
      source.Update();
      const auto want = std::min<std::int64_t>(
          9, static_cast<std::int64_t>(std::floor(player.timeSeconds() * 10.0 + 1e-6)));
      ASSERT_TRUE(source.hasFrame()) << "step " << i;
      ASSERT_EQ(source.decoder()->frameIndex(), want) << "step " << i;
      TexturePtr texture = source.texture();
      ASSERT_TRUE(texture);
      ASSERT_TRUE(
          PixelNear(texture->pixels(), 32, 16, 16, kFrameColours[static_cast<std::size_t>(want)]))
          << "step " << i;
      if (last) {
        if (source.version() == lastVersion) {
          EXPECT_EQ(texture, last);
        } else {
          EXPECT_NE(texture, last);
        }
      }
      last = texture;
      lastVersion = source.version();
    }
  }
  World world;
};

TEST_F(VideoFrameSourceTest, FollowsThePlayerToItsLastFrame) {
  VideoPlayer* player = MakePlayer(false);
  VideoFrameSource source(*player);
  EXPECT_FALSE(source.hasFrame());
  EXPECT_EQ(source.texture(), nullptr);
  FollowFor(*player, source, 90);
  EXPECT_FALSE(player->isPlaying());  // ended, yet its last frame still shows
  EXPECT_EQ(source.decoder()->frameIndex(), 9);
  EXPECT_EQ(source.width(), 32);
  EXPECT_EQ(source.height(), 32);

  player->Stop();  // back to the first frame
  source.Update();
  EXPECT_EQ(source.decoder()->frameIndex(), 0);
}

TEST_F(VideoFrameSourceTest, LoopsBackToTheFirstFrames) {
  VideoPlayer* player = MakePlayer(true);
  VideoFrameSource source(*player);
  FollowFor(*player, source, 100);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_LT(player->timeSeconds(), 1.0);
}

TEST_F(VideoFrameSourceTest, ClipWithoutAFileOrPlayerGoneShowsNothing) {
  VideoPlayer* player = MakePlayer(false);
  VideoFrameSource source(*player);
  source.Update();
  ASSERT_TRUE(source.hasFrame());
  const std::uint64_t version = source.version();
  player->clip = VideoClip::Make("made", 1.0, 10.0);
  source.Update();
  EXPECT_FALSE(source.hasFrame());
  EXPECT_EQ(source.texture(), nullptr);
  EXPECT_GT(source.version(), version);

  player->clip = VideoClip::Load(dir.root() / "film.ogv", "films/test.ogv");
  source.Update();
  ASSERT_TRUE(source.hasFrame());
  world.DestroyImmediate(player);
  source.Update();  // the player is gone: nothing to follow, nothing breaks
  EXPECT_FALSE(source.hasFrame());
}

}  // namespace
}  // namespace lw
