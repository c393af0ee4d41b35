/*
 * Encodes short films whose frames each have a known colour, then checks that decoding shows the
 * right frame for a given time. The decoder is first driven directly: forwards, backwards, past
 * the end, with padded pictures in three pixel formats, and with damaged files. The later tests
 * put a player in a world and let a frame source follow its clock. There the order matters: the
 * world steps first, then the source updates, then the picture is compared with the player's time.
 * A frame counts as right only if both its index and its colour agree.
 */
#include "platform/media/theora_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "tests/media/film_encoder.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;
using test::Film;
using test::FilmSpec;
using test::kFrameColours;
using test::Rgb;

// An ASSERT cannot be used here because the function returns a value. A refused film is therefore
// reported and still returned, empty, and the caller goes on with it.
Film Encode(const FilmSpec& spec) {
  Film film = test::EncodeFilm(spec);
  EXPECT_FALSE(film.bytes.empty()) << "the encoders refused the film";
  return film;
}

::testing::AssertionResult PixelNear(std::span<const std::uint8_t> rgba, int width, int x, int y,
                                     Rgb want, int tolerance = 20) {
  // Rows are packed with four bytes to a pixel. For a width of 32, pixel (16, 16) starts at byte
  // (16 * 32 + 16) * 4 = 2112.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         4;
  if (at + 4 > rgba.size()) return ::testing::AssertionFailure() << "pixel outside the frame";
  const Rgb got{rgba[at], rgba[at + 1], rgba[at + 2]};
  // The colours pass through a lossy codec and a colour conversion, so each channel may be off by
  // the tolerance. Alpha has no such excuse and must be exactly 255.
  if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
      std::abs(got.b - want.b) > tolerance || rgba[at + 3] != 255) {
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << ","
           << int{rgba[at + 3]} << "; want " << want.r << "," << want.g << "," << want.b;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsFrame(const TheoraDecoder& decoder, int frame) {
  // The index alone could be right over stale pixels, so the centre pixel is compared too. The
  // expected frame must not be negative, as it indexes the colour table.
  if (decoder.frameIndex() != frame) {
    return ::testing::AssertionFailure() << "shows frame " << decoder.frameIndex();
  }
  return PixelNear(decoder.rgba(), decoder.width(), decoder.width() / 2, decoder.height() / 2,
                   kFrameColours[static_cast<std::size_t>(frame)]);
}

class TheoraDecoderTest : public ::testing::Test {
 protected:
  // Calls that keep the default name share one path, so a later film takes the place of an earlier
  // one. The file stays until the fixture goes, which lets a test load it again by name.
  std::filesystem::path WriteFilm(const Bytes& bytes, const std::string& name = "film.ogv") {
    return dir.Write(name, bytes);
  }
  test::TempDir dir;
};

TEST_F(TheoraDecoderTest, DecodesTheFrameAtEachTimeForwardsBackwardsAndAfterRewind) {
  FilmSpec alone;
  FilmSpec placeholderFirst;
  placeholderFirst.otherStream = true;
  FilmSpec withSound;  // pages of both streams interleaved, the sound running on past the end
  withSound.soundSeconds = 1.5;
  for (const FilmSpec* spec : {&alone, &placeholderFirst, &withSound}) {
    SCOPED_TRACE(spec == &alone              ? "film alone"
                 : spec == &placeholderFirst ? "another stream first"
                                             : "with a sound track");
    TheoraDecoder decoder;
    LogCapture log;
    ASSERT_TRUE(decoder.Open(WriteFilm(Encode(*spec).bytes)));
    EXPECT_EQ(decoder.width(), 32);
    EXPECT_EQ(decoder.height(), 32);
    EXPECT_DOUBLE_EQ(decoder.frameRate(), 10.0);
    EXPECT_NEAR(decoder.length(), 1.0, 1e-9);
    // Opening reads the headers but shows no picture yet. The pixel buffer already has its full
    // size, so its size does not tell whether there is a frame; hasFrame does.
    EXPECT_FALSE(decoder.hasFrame());
    EXPECT_EQ(decoder.rgba().size(), 32u * 32u * 4u);

    // At 10 frames a second the frame is the whole part of time * 10: 0.45 gives 4, 0.5 gives 5
    // and 0.15 gives 1. Past the end it stays at 9, the last of ten.
    ASSERT_TRUE(decoder.DecodeUntil(0.45));
    EXPECT_TRUE(ShowsFrame(decoder, 4));
    const std::uint64_t version = decoder.version();
    // True means that the right frame is showing, not that a new one was decoded. Only the version
    // tells whether the pixels changed.
    EXPECT_TRUE(decoder.DecodeUntil(0.49));  // still frame 4: nothing new to show
    EXPECT_EQ(decoder.version(), version);
    EXPECT_TRUE(decoder.DecodeUntil(0.5));  // exactly on a frame's start
    EXPECT_TRUE(ShowsFrame(decoder, 5));
    EXPECT_TRUE(decoder.DecodeUntil(0.15));  // backwards
    EXPECT_TRUE(ShowsFrame(decoder, 1));
    EXPECT_TRUE(decoder.DecodeUntil(7.0));  // past the end: the last frame stays
    EXPECT_TRUE(ShowsFrame(decoder, 9));
    EXPECT_TRUE(decoder.ended());

    // Rewinding clears the ended state but leaves the old picture up, so nothing goes blank
    // between two runs of a film.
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
  // The coded frame is 48 x 32 and the picture 32 x 24 at (8, 4). That leaves 8 columns of padding
  // on each side and 4 rows above and below.
  FilmSpec spec;
  spec.frameWidth = 48;
  spec.frameHeight = 32;
  spec.picX = 8;
  spec.picY = 4;
  spec.picWidth = 32;
  spec.picHeight = 24;
  spec.frames = 2;
  // The encoder asks in coded-frame coordinates, so the picture offset is taken off first. Coded
  // (30, 20) becomes (22, 16), right of 16 and below 12, which gives quadrant 2 + 1 = 3. The
  // lambda refers to spec, so spec must outlive the encoding.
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
    // The decoder must report the picture's size, not the coded 48 x 32. The pixel offsets below
    // rely on a row being 32 wide, hence the ASSERT.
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
  // The damage below is placed by the page starts of frames 5 and 6, so the list must be complete
  // before it is indexed.
  ASSERT_EQ(good.framePageStart.size(), 10u);

  Bytes damaged = good.bytes;  // frame 5's page fails its CRC
  damaged[good.framePageStart[5] + 40] ^= 0xFF;
  Bytes garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) {
    // Neighbouring bytes always differ by 131 modulo 256, so the two equal letters in the Ogg page
    // mark "OggS" can never appear, at any offset.
    garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }

  struct Case {
    const char* name;
    Bytes bytes;
    bool opens;
    const char* error;
    int lastFrame;  // -1: never a picture
  };
  // The last good frame is the one before the fault. A cut 30 bytes into the page of frame 6
  // leaves 5, a bad page for frame 5 leaves 4, and a broken packet for frame 3 leaves 2.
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
    // A failure is final. Later calls fail as well, even for 0.1, whose frame may already have
    // been decoded, and rewinding does not clear it. The error is logged once however often the
    // caller asks, so a film polled on each frame cannot flood the log.
    EXPECT_FALSE(decoder.DecodeUntil(0.95));
    EXPECT_FALSE(decoder.DecodeUntil(0.1));
    decoder.Rewind();
    EXPECT_FALSE(decoder.DecodeUntil(0.5));
    // A film that fails while decoding stays open, unlike one refused by Open. Code that wants to
    // know whether it can go on must ask failed, not isOpen.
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
    // The object is off while the clip and looping are set. Switching it on starts playback, which
    // needs both in place.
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
    // Holding the last texture keeps it alive, so a new one cannot get the same address and pass
    // for it in the comparison below.
    TexturePtr last;
    std::uint64_t lastVersion = 0;
    for (int i = 0; i < frames; ++i) {
      world.Step();
      source.Update();
      // The small addition keeps a time just under a frame's start, such as 0.29999999, from
      // rounding down to frame 2. At the film's end 1.0 * 10 gives 10, so the result is capped at
      // 9.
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
  // 90 steps of 1/60 s are 1.5 s, half a second past the end of the film.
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
  // 100 steps are about 1.67 s, so the film wraps once and stands near 0.67 s. Following it across
  // the wrap makes the decoder go back from frame 9 to frame 0.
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
  // This clip has a length but no film file. The old picture must go, and the version must still
  // rise so that users of the texture notice that it went.
  player->clip = VideoClip::Make("made", 1.0, 10.0);
  source.Update();
  EXPECT_FALSE(source.hasFrame());
  EXPECT_EQ(source.texture(), nullptr);
  EXPECT_GT(source.version(), version);

  // This is the file that MakePlayer wrote under the default name. A source that has gone blank
  // must be able to pick up a new clip.
  player->clip = VideoClip::Load(dir.root() / "film.ogv", "films/test.ogv");
  source.Update();
  ASSERT_TRUE(source.hasFrame());
  // The source was built on a reference to this player and is not told here that it is gone; the
  // next update has to cope with that by itself.
  world.DestroyImmediate(player);
  source.Update();  // the player is gone: nothing to follow, nothing breaks
  EXPECT_FALSE(source.hasFrame());
}

}  // namespace
}  // namespace lw
