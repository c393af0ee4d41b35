#include "platform/media/film_sound_feed.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/vorbis_track.h"
#include "tests/media/film_encoder.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;
using test::FilmSpec;

// The mixer's own format, at the films' rate, so the feed passes samples through unchanged.
constexpr MixerFormat kMixer{44100, AUDIO_F32SYS, 2};
constexpr std::size_t kPullFrames = 1024;  // what the mixer asks for at a time

// Never exactly 0, so silence the feed adds (when it has nothing yet) is told from the track.
float Tone(double seconds) {
  return 0.25f + 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * seconds));
}

FilmSpec Spec(double seconds) {
  FilmSpec spec;
  spec.soundSeconds = seconds;
  spec.sound = [](int, double t) { return Tone(t); };
  return spec;
}

std::unique_ptr<FilmSoundFeed> OpenFeed(const Bytes& bytes, const MixerFormat& format = kMixer) {
  auto feed = std::make_unique<FilmSoundFeed>(format);
  std::string why;
  if (!feed->Open(std::make_unique<MemorySource>(bytes), why)) {
    ADD_FAILURE() << why;
    return nullptr;
  }
  return feed;
}

// Plays the feed as the mixer would, Fill between pulls, until it is drained; the samples
// heard. `mostBuffered` is the largest bufferedFrames() seen.
std::vector<float> PlayToTheEnd(FilmSoundFeed& feed, std::size_t* mostBuffered = nullptr) {
  std::vector<float> heard;
  std::vector<std::uint8_t> buffer(kPullFrames * static_cast<std::size_t>(kMixer.frameBytes()));
  for (int guard = 0; guard < 1'000'000 && !feed.drained(); ++guard) {
    feed.Fill();
    if (mostBuffered) *mostBuffered = std::max(*mostBuffered, feed.bufferedFrames());
    const std::uint64_t before = feed.pulledFrames();
    feed.Pull(buffer);
    const auto frames = static_cast<std::size_t>(feed.pulledFrames() - before);
    const std::size_t at = heard.size();
    heard.resize(at + frames * 2);
    std::memcpy(heard.data() + at, buffer.data(), frames * 2 * sizeof(float));
  }
  return heard;
}

TEST(FilmSoundFeed, ALongTrackPlaysThroughABufferOfFixedSize) {
  // Half a minute of sound, mono at a low rate so the encoder is quick; the feed turns it into the
  // mixer's stereo at 44.1 kHz.
  FilmSpec spec = Spec(30.0);
  spec.soundRate = 11025;
  spec.soundChannels = 1;
  const Bytes bytes = test::EncodeFilm(spec).bytes;
  auto feed = OpenFeed(bytes);
  ASSERT_TRUE(feed);
  ASSERT_TRUE(feed->Seek(0.0));

  std::size_t mostBuffered = 0;
  const std::vector<float> heard = PlayToTheEnd(*feed, &mostBuffered);
  EXPECT_EQ(feed->problem(), "");
  EXPECT_NEAR(static_cast<double>(heard.size()) / 2 / kMixer.frequency, 30.0, 1e-6)
      << "all of it was heard";
  // Whatever the track's length the feed holds less than half a second (plus one decoded
  // piece), and it does read that far ahead.
  EXPECT_LE(mostBuffered, feed->maxBufferedFrames());
  EXPECT_LT(feed->maxBufferedFrames(), static_cast<std::size_t>(0.5 * kMixer.frequency));
  EXPECT_GE(mostBuffered, static_cast<std::size_t>(0.35 * kMixer.frequency));
}

TEST(FilmSoundFeed, StartsAnywhereInTheTrackSampleForSample) {
  const Bytes bytes = test::EncodeFilm(Spec(2.0)).bytes;
  MemorySource source(bytes);
  std::string why;
  const auto whole = DecodeVorbisTrack(source, why);
  ASSERT_TRUE(whole) << why;
  ASSERT_EQ(whole->sampleRate, kMixer.frequency);

  auto feed = OpenFeed(bytes);
  ASSERT_TRUE(feed);
  // Out of order, back to the start (a looping film) and from the start twice.
  for (double from : {0.0, 1.3, 0.25, 0.0, 1.999}) {
    SCOPED_TRACE(from);
    ASSERT_TRUE(feed->Seek(from));
    EXPECT_EQ(feed->pulledFrames(), 0u);
    const std::vector<float> heard = PlayToTheEnd(*feed);
    const auto first = static_cast<std::size_t>(from * kMixer.frequency) * 2;
    ASSERT_EQ(heard.size(), whole->samples.size() - first);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      wrong += std::abs(heard[i] - whole->samples[first + i] / 32767.0f) > 2.0f / 32767.0f;
    }
    EXPECT_EQ(wrong, 0u);
  }
  EXPECT_FALSE(feed->Seek(2.0)) << "the end";
  EXPECT_TRUE(feed->drained());
  EXPECT_FALSE(feed->Seek(7.0));
  EXPECT_TRUE(feed->drained());
}

TEST(FilmSoundFeed, EndsWithSilenceAndSaysWhyWhenTheTrackBreaksOff) {
  const test::Film film = test::EncodeFilm(Spec(2.0));
  ASSERT_GT(film.soundPageStart.size(), 10u);
  const std::size_t middle = film.soundPageStart[film.soundPageStart.size() / 2];
  Bytes damaged = film.bytes;
  damaged[middle + 40] ^= 0xFF;  // that page fails its CRC

  struct Case {
    const char* name;
    Bytes bytes;
    const char* problem;  // nullptr: the track plays to its end
  };
  const std::vector<Case> cases = {
      {"whole", film.bytes, nullptr},
      {"a damaged page", damaged, "part of the sound is missing after"},
      {"cut in the sound", Bytes(film.bytes.begin(), film.bytes.begin() + middle),
       "the file ends after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto feed = OpenFeed(c.bytes);
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->Seek(0.0));
    const std::vector<float> heard = PlayToTheEnd(*feed);
    ASSERT_TRUE(feed->drained());
    const double seconds = static_cast<double>(heard.size()) / 2 / kMixer.frequency;
    if (!c.problem) {
      EXPECT_EQ(feed->problem(), "");
      EXPECT_NEAR(seconds, 2.0, 1e-6);
    } else {
      EXPECT_NE(feed->problem().find(c.problem), std::string::npos) << feed->problem();
      EXPECT_GT(seconds, 0.3) << "what came before the fault is heard";
      EXPECT_LT(seconds, 1.9);
    }
    // Past the end the mixer gets silence, and nothing more is taken.
    std::vector<std::uint8_t> after(256, 0xAB);
    const std::uint64_t pulled = feed->pulledFrames();
    feed->Fill();
    feed->Pull(after);
    EXPECT_EQ(feed->pulledFrames(), pulled);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(FilmSoundFeed, ATrackThatCannotBeDecodedIsRefused) {
  const Bytes silentFilm = test::EncodeFilm(FilmSpec{}).bytes;
  FilmSoundFeed feed(kMixer);
  std::string why;
  EXPECT_FALSE(feed.Open(std::make_unique<MemorySource>(silentFilm), why));
  EXPECT_EQ(why, "no Vorbis stream");
  EXPECT_FALSE(feed.Seek(0.0));
  EXPECT_TRUE(feed.drained());
  feed.Fill();  // harmless
  std::vector<std::uint8_t> out(64, 1);
  feed.Pull(out);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
}

// The mixer's thread takes the sound while the main thread tops the ring up: every sample
// arrives once, in order, whatever the two threads' timing.
TEST(FilmSoundFeed, TheAudioThreadHearsTheTrackInOrderWhileTheMainThreadFills) {
  const Bytes bytes = test::EncodeFilm(Spec(1.5)).bytes;
  MemorySource source(bytes);
  std::string why;
  const auto whole = DecodeVorbisTrack(source, why);
  ASSERT_TRUE(whole) << why;

  auto feed = OpenFeed(bytes);
  ASSERT_TRUE(feed);
  ASSERT_TRUE(feed->Seek(0.0));
  std::atomic<bool> done{false};
  std::vector<float> heard;
  std::thread mixer([&] {
    std::vector<float> buffer(kPullFrames / 4 * 2);
    while (!done.load()) {
      feed->Pull(
          std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() * sizeof(float)));
      // The track is never exactly 0: zeros are the silence of an empty ring.
      std::copy_if(buffer.begin(), buffer.end(), std::back_inserter(heard),
                   [](float v) { return v != 0.0f; });
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int i = 0; i < 100'000 && !feed->drained(); ++i) {
    feed->Fill();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  done = true;
  mixer.join();
  ASSERT_TRUE(feed->drained());
  ASSERT_EQ(heard.size(), whole->samples.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    wrong += std::abs(heard[i] - whole->samples[i] / 32767.0f) > 2.0f / 32767.0f;
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace lw
