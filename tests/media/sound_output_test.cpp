#include "platform/media/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media_fixtures.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/media/audio.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 44100;
constexpr double kClipSeconds = 0.2;

// 16-bit mono PCM: a 440 Hz tone of kClipSeconds.
test::Bytes SineWav() {
  const auto frames = static_cast<std::uint32_t>(kRate * kClipSeconds);
  test::Bytes wav = test::MakeWav(kRate, 1, 16, frames);
  const std::size_t data = wav.size() - frames * 2u;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double phase = 2.0 * std::numbers::pi * 440.0 * i / kRate;
    const auto sample = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(phase)));
    const auto bits = static_cast<std::uint16_t>(sample);
    wav[data + 2 * i] = static_cast<std::uint8_t>(bits & 0xff);
    wav[data + 2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  return wav;
}

class SoundOutputTest : public ::testing::Test {
 protected:
  // Before SDL's audio starts: tests never reach a real device.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  SoundOutputTest() {
    tone = AudioClip::Load(dir.Write("sfx/tone.wav", SineWav()), "sfx/tone.wav");
    output = &world.GetService<SoundOutput>();
  }

  // A source on a switched-off object, so its fields are set before it wakes.
  AudioSource* MakeSource(const AudioClipPtr& clip, bool loop = false) {
    SceneObject* host = world.CreateObject("Speaker" + std::to_string(hosts++));
    host->SetActive(false);
    auto* source = host->AddComponent<AudioSource>();
    source->clip = clip;
    source->loop = loop;
    source->playOnAwake = false;
    host->SetActive(true);
    return source;
  }
  AudioSource* PlayTone(bool loop = false) {
    AudioSource* source = MakeSource(tone, loop);
    source->Play();
    world.Step();
    return source;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  AudioSystem& audio() { return world.GetService<AudioSystem>(); }

  test::TempDir dir;
  AudioClipPtr tone;
  World world;
  SoundOutput* output = nullptr;
  int hosts = 0;
};

TEST_F(SoundOutputTest, OpensOnTheDummyDriver) {
  ASSERT_TRUE(output->isOpen());
  EXPECT_EQ(output->driver(), "dummy");
  EXPECT_EQ(Mix_AllocateChannels(-1), SoundOutput::kChannelCount);
}

TEST_F(SoundOutputTest, APlayingSourceHoldsAChannelUntilStopped) {
  AudioSource* source = MakeSource(tone);
  source->Play();
  EXPECT_EQ(output->channelOf(*source), -1) << "nothing reaches the mixer before the frame";
  world.Step();
  const int channel = output->channelOf(*source);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(Mix_Playing(channel), 1);

  source->Stop();
  world.Step();
  EXPECT_EQ(output->channelOf(*source), -1);
  EXPECT_EQ(Mix_Playing(channel), 0);
}

TEST_F(SoundOutputTest, DestroyingOrDisablingTheSourceHaltsItsChannel) {
  AudioSource* destroyed = PlayTone(true);
  AudioSource* disabled = PlayTone(true);
  const int first = output->channelOf(*destroyed);
  const int second = output->channelOf(*disabled);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  world.DestroyImmediate(&destroyed->gameObject());
  disabled->SetEnabled(false);
  world.Step();
  EXPECT_EQ(Mix_Playing(first), 0);
  EXPECT_EQ(Mix_Playing(second), 0);
}

TEST_F(SoundOutputTest, ChannelVolumeFollowsSourceMasterAndMute) {
  struct Case {
    float volume;
    float master;
    bool mute;
    int expected;
  };
  const Case cases[] = {
      {1.0f, 1.0f, false, MIX_MAX_VOLUME},
      {0.5f, 1.0f, false, 64},
      {0.5f, 0.5f, false, 32},
      {1.0f, 0.0f, false, 0},
      {1.0f, 1.0f, true, 0},
      {0.25f, 1.0f, false, 32},
  };
  AudioSource* source = PlayTone(true);
  const int channel = output->channelOf(*source);
  ASSERT_GE(channel, 0);
  // One playing source, changed frame by frame: every change has to reach the mixer.
  for (const Case& c : cases) {
    source->volume = c.volume;
    source->mute = c.mute;
    audio().SetMasterVolume(c.master);
    world.Step();
    EXPECT_EQ(Mix_Volume(channel, -1), c.expected)
        << "volume " << c.volume << ", master " << c.master << ", mute " << c.mute;
    EXPECT_EQ(output->channelOf(*source), channel) << "a volume change does not restart";
  }
}

TEST_F(SoundOutputTest, ALoopingSourcePlaysPastTheClipAndAOneOffEndsWithTheModel) {
  AudioSource* looping = PlayTone(true);
  AudioSource* once = PlayTone(false);
  const int loopChannel = output->channelOf(*looping);
  const int onceChannel = output->channelOf(*once);
  ASSERT_GE(loopChannel, 0);
  ASSERT_GE(onceChannel, 0);
  // Twice the clip, in game time and in real time (the dummy driver mixes in real time).
  std::this_thread::sleep_for(400ms);
  Frames(24);
  EXPECT_TRUE(looping->isPlaying());
  EXPECT_EQ(Mix_Playing(loopChannel), 1);
  EXPECT_EQ(output->channelOf(*looping), loopChannel);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(output->channelOf(*once), -1);
  EXPECT_EQ(Mix_Playing(onceChannel), 0);
}

TEST_F(SoundOutputTest, PlayAgainRestartsOnOneChannel) {
  AudioSource* source = PlayTone(true);
  source->Play();
  source->Play();
  world.Step();
  std::vector<int> playing;
  for (int c = 0; c < SoundOutput::kChannelCount; ++c) {
    if (Mix_Playing(c)) playing.push_back(c);
  }
  EXPECT_EQ(playing, std::vector<int>{output->channelOf(*source)});
}

TEST_F(SoundOutputTest, ChannelsAreReusedOnceFree) {
  AudioSource* source = MakeSource(tone);
  // More sounds than channels, one after another: each needs a channel given back before it.
  for (int i = 0; i < SoundOutput::kChannelCount + 8; ++i) {
    source->Play();
    world.Step();
    ASSERT_GE(output->channelOf(*source), 0) << "sound " << i;
    source->Stop();
    world.Step();
  }
}

TEST_F(SoundOutputTest, PausesReachTheMixer) {
  AudioSource* source = PlayTone(true);
  AudioSource* other = PlayTone(true);
  source->PlayOneShot(tone);
  world.Step();
  const int channel = output->channelOf(*source);
  const int otherChannel = output->channelOf(*other);
  ASSERT_EQ(output->oneShotChannels().size(), 1u);
  const int shot = output->oneShotChannels().front();

  source->Pause();
  world.Step();
  EXPECT_EQ(Mix_Paused(channel), 1);
  EXPECT_EQ(Mix_Paused(otherChannel), 0);
  EXPECT_EQ(Mix_Playing(channel), 1) << "a paused channel keeps its place";

  audio().SetPaused(true);  // the listener's pause holds everything, one-shots too
  world.Step();
  EXPECT_EQ(Mix_Paused(otherChannel), 1);
  EXPECT_EQ(Mix_Paused(shot), 1);

  audio().SetPaused(false);
  world.Step();
  EXPECT_EQ(Mix_Paused(channel), 1) << "still paused by the source itself";
  EXPECT_EQ(Mix_Paused(otherChannel), 0);
  EXPECT_EQ(Mix_Paused(shot), 0);

  // The game's pause stands sources still; a one-shot (a menu click) is still heard.
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  source->PlayOneShot(tone);
  world.Step();
  EXPECT_EQ(Mix_Paused(otherChannel), 1);
  for (int c : output->oneShotChannels()) EXPECT_EQ(Mix_Paused(c), 0);

  world.clock().SetSpeed(1.0f);
  source->UnPause();
  world.Step();
  EXPECT_EQ(Mix_Paused(channel), 0);
  EXPECT_EQ(Mix_Paused(otherChannel), 0);
  EXPECT_EQ(output->channelOf(*source), channel) << "UnPause goes on, it does not restart";
}

TEST_F(SoundOutputTest, OneShotsPlayOnceAtTheirOwnVolume) {
  AudioSource* source = MakeSource(nullptr);
  source->volume = 0.5f;
  audio().SetMasterVolume(0.5f);
  source->PlayOneShot(tone, 0.5f);
  source->PlayOneShot(tone);
  world.Step();
  const std::vector<int> shots = output->oneShotChannels();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Mix_Volume(shots[0], -1), 16);
  EXPECT_EQ(Mix_Volume(shots[1], -1), 32);
  EXPECT_FALSE(source->isPlaying()) << "the model's source is untouched";

  std::this_thread::sleep_for(400ms);
  world.Step();
  EXPECT_TRUE(output->oneShotChannels().empty());
  EXPECT_EQ(Mix_Playing(shots[0]), 0);
  EXPECT_EQ(Mix_Playing(shots[1]), 0);
}

TEST_F(SoundOutputTest, AClipThatCannotBeDecodedWarnsOnceAndKeepsItsTiming) {
  dir.Write("sfx/broken.wav", "this is not a sound");
  dir.Write("sfx/broken.wav.json", R"({"length": 1.0})");
  AudioClipPtr broken = AudioClip::Load(dir.root() / "sfx/broken.wav", "sfx/broken.wav");
  LogCapture log;
  AudioSource* first = MakeSource(broken, true);
  AudioSource* second = MakeSource(broken);
  first->Play();
  second->Play();
  first->PlayOneShot(broken);
  Frames(30);
  EXPECT_EQ(log.CountContaining("cannot be decoded"), 1u);
  EXPECT_EQ(output->channelOf(*first), -1);
  EXPECT_TRUE(output->oneShotChannels().empty());
  EXPECT_TRUE(second->isPlaying());
  EXPECT_NEAR(second->time(), 0.5, 1e-4);
}

TEST_F(SoundOutputTest, TheModelRunsTheSameWithOrWithoutOutput) {
  World headless;
  const auto script = [&](World& w) {
    SceneObject* host = w.CreateObject("Speaker");
    auto* source = host->AddComponent<AudioSource>();
    source->clip = tone;
    source->playOnAwake = false;
    std::vector<double> times;
    source->Play();
    for (int i = 0; i < 20; ++i) {
      if (i == 5) source->Pause();
      if (i == 8) source->UnPause();
      if (i == 10) source->PlayOneShot(tone, 0.3f);
      w.Step();
      times.push_back(source->time());
    }
    return times;
  };
  EXPECT_EQ(script(world), script(headless));
  const auto& heard = audio().played();
  const auto& silent = headless.GetService<AudioSystem>().played();
  ASSERT_EQ(heard.size(), silent.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].volume, silent[i].volume);
    EXPECT_EQ(heard[i].time, silent[i].time);
  }
}

// Without the world's output: a driver that cannot open falls back to the dummy one.
TEST(SoundOutputDevice, FallsBackToTheDummyDriverWithAWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  LogCapture log;
  {
    World world;
    SoundOutput& output = world.GetService<SoundOutput>();
    EXPECT_TRUE(output.isOpen());
    EXPECT_EQ(output.driver(), "dummy");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "dummy driver"));
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SoundOutputDevice, ASecondOutputStaysSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  World first;
  World second;
  LogCapture log;
  EXPECT_TRUE(first.GetService<SoundOutput>().isOpen());
  EXPECT_FALSE(second.GetService<SoundOutput>().isOpen());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "already in use"));
}

}  // namespace
}  // namespace lw
