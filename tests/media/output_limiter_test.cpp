/*
 * Feeds OutputLimiter made-up stereo signals, then checks it at the end of the whole sound path.
 * The first three tests hand a buffer to Process, which changes it in place, and read back the
 * samples and the gain, so they need no audio device. The last test plays overlapping shots
 * through a World, has SDL's disk driver write the output to a file, and measures the peak of that
 * file.
 */
#include "platform/media/output_limiter.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "media_fixtures.h"
#include "platform/core/world.h"
#include "platform/media/audio.h"
#include "platform/media/sound_output.h"

namespace lw {
namespace {

constexpr int kRate = 44100;

// Interleaved stereo: `count` equal tones of `amplitude` added up, as the mixer would.
std::vector<float> Volley(int count, float amplitude, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  for (int f = 0; f < frames; ++f) {
    // The sum is not clamped: 12 tones of 0.9 peak near 10.8, far over full scale.
    const float v =
        count * amplitude * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * f / kRate);
    out[2 * f] = v;
    // The right side mirrors the left, so a gain that differed between the sides would break the
    // symmetry.
    out[2 * f + 1] = -v;
  }
  return out;
}

// `from` counts samples, not frames. An empty range gives 0, and a NaN is passed over because
// std::max keeps p when the comparison is false.
float Peak(const std::vector<float>& s, std::size_t from = 0) {
  float p = 0.0f;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

TEST(OutputLimiter, LeavesQuietSoundAndHoldsLoudSoundUnderTheCeiling) {
  struct Case {
    int sounds;
    float amplitude;
  };
  for (const Case c : {Case{1, 0.5f}, Case{2, 0.8f}, Case{12, 0.9f}, Case{32, 1.0f}}) {
    SCOPED_TRACE(c.sounds);
    // A new limiter for each case, so a gain pulled down by one does not carry into the next.
    OutputLimiter limiter(kRate, 2);
    std::vector<float> s = Volley(c.sounds, c.amplitude, kRate / 5);
    const std::vector<float> original = s;
    limiter.Process(s.data(), s.size() / 2);
    EXPECT_LE(Peak(s), OutputLimiter::kCeiling + 1e-6f);
    if (Peak(original) <= OutputLimiter::kCeiling) {
      // Compared exactly: under the ceiling not even rounding may alter a sample.
      EXPECT_EQ(s, original);
    } else {
      // Both sides share the gain: the picture stays where it was.
      for (std::size_t i = 0; i < s.size(); i += 2) ASSERT_FLOAT_EQ(s[i], -s[i + 1]);
    }
  }
}

TEST(OutputLimiter, GainComesBackAfterTheVolley) {
  OutputLimiter limiter(kRate, 2);
  std::vector<float> loud = Volley(8, 1.0f, kRate / 10);
  limiter.Process(loud.data(), loud.size() / 2);
  // Eight full-scale tones peak near 8, and bringing that down to 1 takes a gain of about 0.125.
  EXPECT_LT(limiter.gain(), 0.2f);
  std::vector<float> quiet = Volley(1, 0.3f, kRate);
  limiter.Process(quiet.data(), quiet.size() / 2);
  EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
  // Half a second on, the quiet sound passes untouched.
  EXPECT_NEAR(Peak(quiet, quiet.size() / 2), 0.3f, 1e-3f);
}

TEST(OutputLimiter, ABrokenSampleIsSilencedAndDoesNotStickTheGain) {
  OutputLimiter limiter(kRate, 2);
  // Two frames: both sides of the first are broken, while the second must come through unchanged.
  std::vector<float> s = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 0.5f, 0.5f};
  limiter.Process(s.data(), 2);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_EQ(s[2], 0.5f);
  EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
}

// The whole output, captured by SDL's disk driver: a volley of loud one-shots never reaches full
// scale at the device.
TEST(OutputLimiterDevice, AVolleyOfLoudShotsNeverClipsTheOutput) {
  test::TempDir dir;
  const std::filesystem::path capture = dir.root() / "out.raw";
  // Over any driver an earlier test in this process settled on.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
  // The disk driver reads these variables when the device opens, so they have to be set before the
  // World below exists.
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);

  // A loud 16-bit mono shot: almost full scale, 0.3 s.
  const auto frames = static_cast<std::uint32_t>(kRate * 0.3);
  test::Bytes wav = test::MakeWav(kRate, 1, 16, frames);
  // The samples are the last frames * 2 bytes, so counting back from the end finds them whatever
  // the header's size.
  const std::size_t data = wav.size() - frames * 2u;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double v = 30000.0 * std::sin(2.0 * std::numbers::pi * 330.0 * i / kRate);
    // The step through int16_t keeps the sign bits: -2 becomes 0xFFFE, stored low byte first as FE
    // FF.
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
    wav[data + 2 * i] = static_cast<std::uint8_t>(bits & 0xff);
    wav[data + 2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  AudioClipPtr shot = AudioClip::Load(dir.Write("sfx/shot.wav", wav), "sfx/shot.wav");
  // Outlives the block below, because the capture is decoded after the world and its output are
  // gone.
  std::uint16_t format = 0;
  {
    World world;
    SoundOutput& output = world.GetService<SoundOutput>();
    if (!output.isOpen() || output.driver() != "disk") {
      GTEST_SKIP() << "SDL's disk audio driver is not available";
    }
    format = output.mixerFormat().format;
    SceneObject* host = world.CreateObject("Gun");
    auto* source = host->AddComponent<AudioSource>();
    source->playOnAwake = false;
    // Asked for before the first step, so the shots overlap. Each peaks at 30000 / 32767, about
    // 0.92, and ten in phase would reach about 9.2.
    for (int i = 0; i < 10; ++i) source->PlayOneShot(shot, 1.0f);
    for (int i = 0; i < 30; ++i) {
      world.Step();
      SDL_Delay(10);
    }
  }
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  std::ifstream in(capture, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 4096u) << "nothing was captured";
  // The device is fed in the mixer's own format.
  std::vector<float> samples;
  if (format == AUDIO_S16SYS) {
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    for (std::int16_t v : pcm) samples.push_back(static_cast<float>(v) / 32767.0f);
  } else {
    ASSERT_EQ(format, AUDIO_F32SYS);
    samples.resize(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  }
  const float peak = Peak(samples);
  // Without this lower bound a silent capture would pass the ceiling check.
  EXPECT_GT(peak, 0.5f) << "the shots were not heard";
  // One 16-bit step is about 0.00003, so the slack covers rounding to PCM.
  EXPECT_LE(peak, OutputLimiter::kCeiling + 1e-4f);
}

}  // namespace
}  // namespace lw
