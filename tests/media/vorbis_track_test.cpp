#include "platform/media/vorbis_track.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/media/video.h"
#include "tests/media/film_encoder.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;
using test::FilmSpec;

// Root mean square of one channel over [from, to) seconds.
double Rms(const VorbisTrack& track, int channel, double from, double to) {
  const auto first = static_cast<std::size_t>(from * track.sampleRate);
  const auto last = std::min(track.frames(), static_cast<std::size_t>(to * track.sampleRate));
  double sum = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    const double v = track.samples[i * static_cast<std::size_t>(track.channels) +
                                   static_cast<std::size_t>(channel)] /
                     32767.0;
    sum += v * v;
  }
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

float Tone(double seconds) {
  return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * seconds));
}

std::optional<VorbisTrack> Decode(const Bytes& bytes, std::string& why) {
  MemorySource source(bytes);
  return DecodeVorbisTrack(source, why);
}

TEST(VorbisTrack, DecodesAFilmsSoundInTimeWithItsPictures) {
  // Silent for the first half second, then a tone on the left only: where the tone starts shows
  // that nothing was lost or added at the start, and the right staying silent that the channels
  // are kept apart.
  FilmSpec spec;
  spec.soundSeconds = 1.5;
  spec.soundRate = 48000;
  spec.sound = [](int channel, double t) { return channel == 0 && t >= 0.5 ? Tone(t) : 0.0f; };
  const test::Film film = test::EncodeFilm(spec);
  ASSERT_FALSE(film.bytes.empty());
  ASSERT_GT(film.soundPageStart.size(), 2u);

  std::string why;
  const auto track = Decode(film.bytes, why);
  ASSERT_TRUE(track) << why;
  EXPECT_EQ(track->problem, "");
  EXPECT_EQ(track->sampleRate, 48000);
  EXPECT_EQ(track->channels, 2);
  EXPECT_EQ(track->frames(), 72000u) << "trimmed to the last page's position";
  EXPECT_LT(Rms(*track, 0, 0.0, 0.45), 0.01);
  EXPECT_NEAR(Rms(*track, 0, 0.55, 1.45), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_LT(Rms(*track, 1, 0.0, 1.5), 0.01);
}

TEST(VorbisTrack, KeepsMonoAndMixesSurroundDownToStereo) {
  struct Case {
    const char* name;
    int channels;
    int expectChannels;
    double left;  // rms of a full tone on the centre (or only) channel, in each output
  };
  // A 0.5 tone has an rms of 0.354; with five channels the centre goes to both sides at -3 dB,
  // scaled so front, centre and surround together cannot clip. (Not 5.1: libvorbisenc leaks
  // while setting that up, and the leak check would blame the test.)
  const Case cases[] = {
      {"mono", 1, 1, 0.354},
      {"five channels", 5, 2, 0.354 * 0.7071 / (1.0 + 0.7071 + 0.7071)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilmSpec spec;
    spec.soundSeconds = 0.5;
    spec.soundChannels = c.channels;
    // Vorbis order: the centre is channel 1 of five, the only one of mono.
    const int centre = c.channels == 1 ? 0 : 1;
    spec.sound = [centre](int channel, double t) { return channel == centre ? Tone(t) : 0.0f; };
    std::string why;
    const auto track = Decode(test::EncodeFilm(spec).bytes, why);
    ASSERT_TRUE(track) << why;
    ASSERT_EQ(track->channels, c.expectChannels);
    for (int ch = 0; ch < track->channels; ++ch) {
      EXPECT_NEAR(Rms(*track, ch, 0.05, 0.45), c.left, 0.02) << "channel " << ch;
    }
  }
}

TEST(VorbisTrack, BrokenOrSilentFilesSayWhy) {
  FilmSpec spec;
  spec.soundSeconds = 2.0;
  const test::Film film = test::EncodeFilm(spec);
  ASSERT_GT(film.soundPageStart.size(), 4u);
  const std::size_t middle = film.soundPageStart[film.soundPageStart.size() / 2];
  Bytes damaged = film.bytes;
  damaged[middle + 40] ^= 0xFF;  // that page fails its CRC
  Bytes garbage(3000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;      // no track at all
    const char* problem;  // a track cut short
  };
  const std::vector<Case> cases = {
      {"empty", {}, "empty", nullptr},
      {"garbage", garbage, "no Vorbis stream", nullptr},
      {"a silent film", test::EncodeFilm(FilmSpec{}).bytes, "no Vorbis stream", nullptr},
      {"cut in the headers", Bytes(film.bytes.begin(), film.bytes.begin() + 200),
       "ends inside the Vorbis headers", nullptr},
      {"cut in the sound", Bytes(film.bytes.begin(), film.bytes.begin() + middle), nullptr,
       "the file ends after"},
      {"a damaged page", damaged, nullptr, "part of the sound is missing after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto track = Decode(c.bytes, why);
    if (c.why) {
      EXPECT_FALSE(track);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      continue;
    }
    ASSERT_TRUE(track) << why;
    EXPECT_NE(track->problem.find(c.problem), std::string::npos) << track->problem;
    // What came before the fault is kept.
    EXPECT_GT(track->seconds(), 0.3);
    EXPECT_LT(track->seconds(), 1.9);
  }
}

TEST(VorbisTrack, StopsWhenCancelled) {
  FilmSpec spec;
  spec.soundSeconds = 2.0;
  const Bytes bytes = test::EncodeFilm(spec).bytes;
  MemorySource source(bytes);
  std::atomic<bool> cancel{true};
  std::string why;
  const auto track = DecodeVorbisTrack(source, why, &cancel);
  ASSERT_TRUE(track) << why;
  EXPECT_EQ(track->problem, "stopped");
  EXPECT_EQ(track->frames(), 0u);
}

TEST(FilmLength, IsTheLongerOfPictureAndSound) {
  struct Case {
    const char* name;
    double soundSeconds;
    double length;
  };
  // The pictures run 1 s: ten frames at 10 a second.
  const Case cases[] = {
      {"silent", 0.0, 1.0},
      {"sound ends first", 0.6, 1.0},
      {"sound runs on", 2.25, 2.25},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilmSpec spec;
    spec.soundSeconds = c.soundSeconds;
    const std::string name = std::string("films/") + c.name + ".ogv";
    LogCapture log;
    const VideoClipPtr clip = VideoClip::Load(dir.Write(name, test::EncodeFilm(spec).bytes), name);
    EXPECT_NEAR(clip->length(), c.length, 1e-6);
    EXPECT_NEAR(clip->soundLength(), c.soundSeconds, 1e-6);
    EXPECT_EQ(clip->frameCount(), 10u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    // The end-of-video event comes at the longer end, with the last picture still on.
    World world;
    SceneObject* host = world.CreateObject("Screen");
    host->SetActive(false);
    auto* player = host->AddComponent<VideoPlayer>();
    player->clip = clip;
    int ends = 0;
    player->loopPointReached.AddListener([&] { ++ends; });
    host->SetActive(true);
    const int frames = static_cast<int>(std::lround(c.length * 60.0));
    for (int i = 1; i < frames; ++i) world.Step(1.0f / 60.0f);
    EXPECT_EQ(ends, 0);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(ends, 1);
  }
}

}  // namespace
}  // namespace lw
