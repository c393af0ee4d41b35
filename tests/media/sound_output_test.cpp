#include "platform/media/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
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
#include "platform/media/video.h"
#include "tests/media/film_encoder.h"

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

// Long clips are decoded beside the game: a source of one gets its channel a few frames late, not
// in the frame it was asked for, one-shots of it wait for it too, and a broken one warns as a
// short one does.
TEST_F(SoundOutputTest, ALongClipDecodesBesideTheGameThenPlays) {
  // Four seconds of 16-bit mono: over the size that goes to a worker.
  const test::Bytes long_wav = test::MakeWav(kRate, 1, 16, kRate * 4);
  ASSERT_GE(long_wav.size(), 256u * 1024u);
  AudioClipPtr music = AudioClip::Load(dir.Write("sfx/music.wav", long_wav), "sfx/music.wav");
  // A WAV header and then nothing the mixer can read; its length comes from the side file.
  std::string junk = "RIFF....WAVEjunk";
  junk.resize(300 * 1024, 'x');
  dir.Write("sfx/cut.wav.json", R"({"length": 1.0})");
  AudioClipPtr cut = AudioClip::Load(dir.Write("sfx/cut.wav", junk), "sfx/cut.wav");
  ASSERT_TRUE(music && cut);

  LogCapture log;
  AudioSource* source = MakeSource(music);
  AudioSource* shooter = MakeSource(nullptr);
  AudioSource* failing = MakeSource(cut, true);
  source->Play();
  shooter->PlayOneShot(music);
  failing->Play();
  world.Step();
  // (The one-shot, asked for after it in the same frame, may already find the decode done.)
  EXPECT_EQ(output->channelOf(*source), -1) << "decoded on the main thread";

  for (int i = 0; i < 500 && (output->channelOf(*source) < 0 || output->oneShotChannels().empty());
       ++i) {
    std::this_thread::sleep_for(10ms);
    world.Step();
  }
  const int channel = output->channelOf(*source);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(Mix_Playing(channel), 1);
  ASSERT_EQ(output->oneShotChannels().size(), 1u);
  EXPECT_NE(output->oneShotChannels().front(), channel);
  Frames(5);
  EXPECT_EQ(output->channelOf(*failing), -1);
  EXPECT_EQ(log.CountContaining("sfx/cut.wav\" cannot be decoded"), 1u);

  // Asked for again, the decoded clip plays at once.
  source->Play();
  world.Step();
  EXPECT_GE(output->channelOf(*source), 0);
}

TEST_F(SoundOutputTest, ClosingWhileALongClipDecodesWaitsForIt) {
  AudioClipPtr music = AudioClip::Load(
      dir.Write("sfx/music.wav", test::MakeWav(kRate, 2, 16, kRate * 3)), "sfx/music.wav");
  MakeSource(music)->Play();
  world.Step();
  // The world and its output go now, with the decode under way: nothing leaks or crashes
  // (the sanitizers watch).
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

// --- a film's sound track ---------------------------------------------------------------------

class FilmSoundTest : public SoundOutputTest {
 protected:
  // Pictures run 1 s (ten frames at 10 a second); the sound as long as asked.
  VideoPlayer* MakeFilm(const std::string& name, double soundSeconds, bool looping = false) {
    test::FilmSpec spec;
    spec.soundSeconds = soundSeconds;
    const std::string path = "films/" + name + ".ogv";
    SceneObject* host = world.CreateObject(name);
    host->SetActive(false);
    auto* player = host->AddComponent<VideoPlayer>();
    player->clip = VideoClip::Load(dir.Write(path, test::EncodeFilm(spec).bytes), path);
    player->isLooping = looping;
    host->SetActive(true);
    return player;
  }
  // Steps until the film sounds (its track decodes on a worker first), for at most 5 s.
  int WaitForSound(const VideoPlayer& player) {
    for (auto end = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < end;) {
      world.Step();
      if (const int channel = output->channelOf(player); channel >= 0) return channel;
      std::this_thread::sleep_for(2ms);
    }
    return -1;
  }
  // Where in the track the film's channel started, in seconds.
  double StartedAt(const VideoPlayer& player) const { return output->filmStartTime(player); }
  // One frame of game time and about as much real time, so the mixer keeps pace with the model.
  void RealTimeFrame() {
    world.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
};

TEST_F(FilmSoundTest, TheTrackFollowsThePicturesTimePauseAndStop) {
  VideoPlayer* film = MakeFilm("intro", 2.0);
  const int first = WaitForSound(*film);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Mix_Playing(first), 1);
  EXPECT_NEAR(StartedAt(*film), film->timeSeconds(), 0.01) << "starts at the picture's time";
  audio().SetMasterVolume(0.5f);
  world.Step();
  EXPECT_EQ(Mix_Volume(first, -1), 64);
  EXPECT_EQ(output->channelOf(*film), first);

  film->Pause();
  world.Step();
  EXPECT_EQ(output->channelOf(*film), -1);
  EXPECT_EQ(Mix_Playing(first), 0);
  Frames(10);  // the picture stands still, and so does the sound

  const double pausedAt = film->timeSeconds();
  film->Play();
  world.Step();
  const int second = output->channelOf(*film);
  ASSERT_GE(second, 0) << "decoded once: no wait the second time";
  EXPECT_NEAR(film->timeSeconds(), pausedAt + 1.0 / 60.0, 1e-6);
  EXPECT_NEAR(StartedAt(*film), film->timeSeconds(), 0.01);

  film->Stop();
  world.Step();
  EXPECT_EQ(output->channelOf(*film), -1);
  EXPECT_EQ(Mix_Playing(second), 0);
}

// The mixer's thread takes the track from the feed as it plays, and the feed holds only a few
// hundred milliseconds of it, topped up each frame.
TEST_F(FilmSoundTest, TheMixerTakesTheTrackFromAFeedThatStaysSmall) {
  VideoPlayer* film = MakeFilm("long", 3.0);
  ASSERT_GE(WaitForSound(*film), 0);
  const FilmSoundFeed* feed = output->filmFeedOf(*film);
  ASSERT_TRUE(feed);
  const double frequency = output->mixerFormat().frequency;
  EXPECT_LT(feed->maxBufferedFrames(), static_cast<std::size_t>(0.5 * frequency));
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) {
    RealTimeFrame();
    ASSERT_GE(output->channelOf(*film), 0);
    EXPECT_LE(feed->bufferedFrames(), feed->maxBufferedFrames());
    EXPECT_GE(feed->bufferedFrames(), static_cast<std::size_t>(0.2 * frequency));
  }
  // The mixer took some of it, and no more than real time allowed.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GT(feed->pulledFrames(), 0u);
  EXPECT_LT(static_cast<double>(feed->pulledFrames()) / frequency, elapsed + 0.1);
}

TEST_F(FilmSoundTest, ASoundThatDriftsFromThePictureStartsAgainWhereThePictureIs) {
  VideoPlayer* film = MakeFilm("drift", 2.0);
  ASSERT_GE(WaitForSound(*film), 0);
  // A second of game time in far less real time: the mixer falls behind the picture.
  Frames(60);
  const int channel = output->channelOf(*film);
  ASSERT_GE(channel, 0);
  EXPECT_NEAR(StartedAt(*film), film->timeSeconds(), SoundOutput::kFilmResyncSeconds + 1.0 / 60.0);
  EXPECT_GT(StartedAt(*film), 0.75);
}

TEST_F(FilmSoundTest, AShortTrackEndsAndALoopingFilmStartsItAgain) {
  VideoPlayer* film = MakeFilm("loop", 0.4, true);
  ASSERT_GE(WaitForSound(*film), 0);
  bool ranOut = false;
  double last = film->timeSeconds();
  while (film->timeSeconds() >= last) {  // until the pictures wrap
    last = film->timeSeconds();
    RealTimeFrame();
    if (film->timeSeconds() > 0.7 && film->timeSeconds() >= last) {
      ranOut = ranOut || output->channelOf(*film) < 0;
      EXPECT_EQ(output->channelOf(*film), -1) << "silent past the track, at " << last;
    }
  }
  EXPECT_TRUE(ranOut);
  const int channel = output->channelOf(*film);
  ASSERT_GE(channel, 0) << "the wrap starts the track again";
  EXPECT_NEAR(StartedAt(*film), film->timeSeconds(), 0.01);
}

TEST_F(FilmSoundTest, SilentWhileItCannotFollowThePicture) {
  struct Case {
    const char* name;
    std::function<void(VideoPlayer&)> change;
  };
  const std::vector<Case> cases = {
      {"twice as fast", [](VideoPlayer& p) { p.playbackSpeed = 2.0f; }},
      {"stopped", [](VideoPlayer& p) { p.Stop(); }},
      {"switched off", [](VideoPlayer& p) { p.SetEnabled(false); }},
      {"the listener paused", [this](VideoPlayer&) { audio().SetPaused(true); }},
      {"destroyed", [this](VideoPlayer& p) { world.DestroyImmediate(&p.gameObject()); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio().SetPaused(false);
    VideoPlayer* film = MakeFilm("case" + std::to_string(n++), 3.0, true);
    const int channel = WaitForSound(*film);
    ASSERT_GE(channel, 0);
    c.change(*film);
    world.Step();
    EXPECT_EQ(Mix_Playing(channel), 0);
    if (std::string(c.name) != "destroyed") {
      EXPECT_EQ(output->channelOf(*film), -1);
    }
  }
  audio().SetPaused(false);
}

TEST_F(FilmSoundTest, SilentFilmsAndBrokenTracksNeverStopThePictures) {
  LogCapture log;
  VideoPlayer* silent = MakeFilm("silent", 0.0);
  auto* made = world.CreateObject("Made")->AddComponent<VideoPlayer>();
  made->clip = VideoClip::Make("made", 1.0, 10.0);
  made->Play();

  test::FilmSpec spec;
  spec.soundSeconds = 2.0;
  test::Film damaged = test::EncodeFilm(spec);
  ASSERT_GT(damaged.soundPageStart.size(), 10u);
  damaged.bytes[damaged.soundPageStart[8] + 40] ^= 0xFF;
  SceneObject* host = world.CreateObject("Damaged");
  host->SetActive(false);
  auto* broken = host->AddComponent<VideoPlayer>();
  broken->clip =
      VideoClip::Load(dir.Write("films/damaged.ogv", damaged.bytes), "films/damaged.ogv");
  host->SetActive(true);

  int ends = 0;
  broken->loopPointReached.AddListener([&] { ++ends; });

  ASSERT_GE(WaitForSound(*broken), 0) << "what decoded before the damage is heard";
  Frames(5);
  EXPECT_EQ(output->channelOf(*silent), -1);
  EXPECT_EQ(output->channelOf(*made), -1);
  EXPECT_TRUE(silent->isPlaying());
  // The damage is met as the sound gets there: it falls silent with one warning, while the
  // pictures play on to the end.
  while (broken->isPlaying() && output->channelOf(*broken) >= 0) RealTimeFrame();
  EXPECT_TRUE(broken->isPlaying()) << "silent before the film ends";
  EXPECT_LT(broken->timeSeconds(), 1.9);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "Film sound \"films/damaged.ogv\": part of the sound "
                           "is missing after"));
  while (broken->isPlaying()) Frames(1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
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

TEST(SoundOutputDevice, WithNoSoundDeviceInSightItGoesStraightToTheDummyDriver) {
  if (!SoundOutput::NoSoundDeviceInSight()) GTEST_SKIP() << "this machine has sound";
  unsetenv("SDL_AUDIODRIVER");
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  LogCapture log;
  ::testing::internal::CaptureStderr();
  {
    World world;
    SoundOutput& output = world.GetService<SoundOutput>();
    EXPECT_TRUE(output.isOpen());
    EXPECT_EQ(output.driver(), "dummy");
  }
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stderrText.find("ALSA"), std::string::npos) << stderrText;
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no sound card or sound server"));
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
