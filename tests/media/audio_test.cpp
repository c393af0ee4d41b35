/*
 * Steps a world frame by frame and checks what audio sources report: play state, position in the
 * clip, volume, the log of sounds played and the listener in charge. Clips are made from just a
 * name and a length, so the length alone decides when playback ends. Game time moves only through
 * world steps, which lets the tests work out expected positions from frame counts.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/media/audio.h"
#include "platform/media/registration.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Trigger;

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    RegisterMedia(registry);
    object = world.CreateObject("Speaker");
  }

  // A source on a switched-off object, so its fields are set before it wakes.
  AudioSource* MakeSource(double length, bool loop = false, bool playOnAwake = false) {
    SceneObject* host = world.CreateObject("Host" + std::to_string(hosts++));
    host->SetActive(false);
    auto* source = host->AddComponent<AudioSource>();
    // The counter has already moved on, so Host0 carries clip1, Host1 carries clip2 and so on.
    source->clip = AudioClip::Make("clip" + std::to_string(hosts), length);
    source->loop = loop;
    source->playOnAwake = playOnAwake;
    host->SetActive(true);
    return source;
  }
  // At normal speed a step is 1/60 s, so 30 frames are half a second.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }
  AudioSystem& audio() { return world.GetService<AudioSystem>(); }

  ComponentRegistry registry;
  World world;
  SceneObject* object = nullptr;
  int hosts = 0;
};

TEST_F(AudioTest, PlayPauseAndStopMoveTheClipsTime) {
  AudioSource* source = MakeSource(10.0);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Frames(30);
  EXPECT_NEAR(source->time(), 0.5, 1e-4);

  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  Frames(30);
  // A paused source keeps its position while frames pass, and UnPause goes on from there.
  EXPECT_NEAR(source->time(), 0.5, 1e-4);

  source->UnPause();
  Frames(30);
  EXPECT_NEAR(source->time(), 1.0, 1e-4);

  source->Play();  // again: from the start
  EXPECT_EQ(source->time(), 0.0f);
  Frames(6);
  // Unlike Pause, Stop rewinds to 0 and leaves nothing for UnPause to resume.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(source->isPaused());
  EXPECT_EQ(source->time(), 0.0f);
  Frames(6);
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioTest, EndsAtTheClipsLengthUnlessLooping) {
  struct Case {
    double length;
    bool loop;
    int frames;
    bool playing;
    double time;
  };
  // A looping position is the time played minus the whole lengths: 100 frames are 1.667 s, less
  // six rounds of 0.25 s is 0.167 s. A looping clip of length 0 has no rounds to take off; it
  // stays at 0 and keeps playing.
  const Case cases[] = {
      {1.0, false, 59, true, 59 / 60.0},
      {1.0, false, 60, false, 0.0},  // the 60th frame of 1/60 s ends a 1 s clip
      {1.0, false, 600, false, 0.0},
      {1.0, true, 60, true, 0.0},
      {1.0, true, 90, true, 0.5},
      {0.25, true, 100, true, 100 / 60.0 - 1.5},
      {0.0, false, 1, false, 0.0},  // a clip of unknown length ends at once
      {0.0, true, 10, true, 0.0},
  };
  for (const Case& c : cases) {
    AudioSource* source = MakeSource(c.length, c.loop);
    source->Play();
    Frames(c.frames);
    EXPECT_EQ(source->isPlaying(), c.playing)
        << c.length << (c.loop ? " looping" : "") << " after " << c.frames;
    EXPECT_NEAR(source->time(), c.time, 1e-4)
        << c.length << (c.loop ? " looping" : "") << " after " << c.frames;
  }
  // Sources from earlier cases keep running through the later ones. By now each clip that does not
  // loop has ended, leaving the four looping ones.
  EXPECT_EQ(audio().playingSources().size(), 4u);
}

TEST_F(AudioTest, TimeCountsFromTheFrameAfterPlay) {
  AudioSource* source = MakeSource(1.0);
  Frames(5);
  // Play is called from inside a frame here, not between frames as in the other tests, so the
  // source could wrongly be advanced by the very frame that started it.
  object->AddComponent<Trigger>()->action = [source] { source->Play(); };
  Frames(1);  // plays from the trigger's Update: none of this frame counts
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  // 59 counted frames are still short of 1 s; the next one reaches it.
  Frames(59);
  EXPECT_TRUE(source->isPlaying());
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, RunsOnScaledGameTimeAndStopsForTheListenersPause) {
  AudioSource* source = MakeSource(100.0);
  source->Play();
  // 60 frames at half speed give 0.5 s of clip time.
  world.clock().SetSpeed(0.5f);
  Frames(60);
  EXPECT_NEAR(source->time(), 0.5, 1e-4);

  // The paused speed is small but not zero: 600 frames, 10 s of normal time, move the clip by
  // about 0.001 s.
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  Frames(600);
  EXPECT_NEAR(source->time(), 0.501, 1e-4);

  world.clock().SetSpeed(1.0f);
  auto* listener = object->AddComponent<AudioListener>();
  listener->SetPause(true);
  EXPECT_TRUE(audio().paused());
  Frames(60);
  EXPECT_NEAR(source->time(), 0.501, 1e-4);
  // The listener's pause holds the position but does not change the source's own state, unlike
  // AudioSource::Pause.
  EXPECT_TRUE(source->isPlaying());
  listener->SetPause(false);
  Frames(60);
  EXPECT_NEAR(source->time(), 1.501, 1e-4);
}

TEST_F(AudioTest, PlayOnAwakeAndDisablingStops) {
  AudioSource* quiet = MakeSource(5.0, false, false);
  AudioSource* eager = MakeSource(5.0, false, true);
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_TRUE(eager->isPlaying());
  Frames(30);

  // Disabling is a stop and not a pause: the position returns to 0. Enabling starts the clip again
  // because playOnAwake is set.
  eager->SetEnabled(false);
  EXPECT_FALSE(eager->isPlaying());
  EXPECT_EQ(eager->time(), 0.0f);
  Frames(10);
  eager->SetEnabled(true);  // plays again, from the start
  EXPECT_TRUE(eager->isPlaying());
  EXPECT_EQ(eager->time(), 0.0f);

  eager->gameObject().SetActive(false);
  EXPECT_FALSE(eager->isPlaying());

  LogCapture log;
  quiet->SetEnabled(false);
  quiet->Play();
  quiet->PlayOneShot(AudioClip::Make("beep", 0.1));
  EXPECT_FALSE(quiet->isPlaying());
  // Play and PlayOneShot are each refused with their own message.
  EXPECT_EQ(log.CountContaining("Cannot play a disabled AudioSource"), 2u);
  // Refused calls are not counted.
  EXPECT_EQ(audio().playedCount(), 2u);  // eager's two starts
}

TEST_F(AudioTest, VolumeStaysBetweenZeroAndOne) {
  auto* source = object->AddComponent<AudioSource>();
  struct Case {
    float set;
    float read;
  };
  const Case cases[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    // Assigning clamps at once, so the field never reads back outside 0 to 1.
    source->volume = c.set;
    EXPECT_EQ(source->volume, c.read) << c.set;
    audio().SetMasterVolume(c.set);
    EXPECT_EQ(audio().masterVolume(), c.read) << c.set;
  }
  // Not a number: silence for one source, but the whole game's volume is kept (and logged).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  source->volume = nan;
  EXPECT_EQ(source->volume, 0.0f);
  // The table left the master volume at 1, so 0.7 is set first to tell a kept value from a default
  // or a clamped one.
  audio().SetMasterVolume(0.7f);
  LogCapture log;
  audio().SetMasterVolume(nan);
  EXPECT_EQ(audio().masterVolume(), 0.7f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Master volume"));

  // From scene data and through the listener's operation too.
  std::vector<std::string> errors;
  // A number out of range is accepted and clamped, while a value of the wrong type is refused.
  ASSERT_TRUE(registry.SetField(*source, "volume", 3.5, FieldContext{}, errors));
  EXPECT_EQ(registry.GetField(*source, "volume"), Json(1.0f));
  EXPECT_FALSE(registry.SetField(*source, "volume", "loud", FieldContext{}, errors));

  auto* listener = object->AddComponent<AudioListener>();
  const Json arg = -2;
  ASSERT_TRUE(registry.Call(*listener, "SetVolume", &arg));
  EXPECT_EQ(registry.GetField(*listener, "volume"), Json(0.0f));
}

TEST_F(AudioTest, KeepsALogOfSoundsPlayed) {
  AudioSource* source = MakeSource(2.0);
  source->volume = 0.5f;
  Frames(3);
  source->Play();
  source->PlayOneShot(AudioClip::Make("gunshot", 0.3), 0.8f);
  // The scale clamps the result, not the source.
  source->PlayOneShot(AudioClip::Make("shell", 0.3), 4.0f);
  // Set just before the last sound, so only that entry is marked: an entry records the source's
  // state at the moment of playing.
  source->mute = true;
  source->PlayOneShot(AudioClip::Make("click", 0.1));

  // A reference to the live log, so the entries added further down show through it.
  const auto& played = audio().played();
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(played[0].clip, source->clip->name());
  EXPECT_FALSE(played[0].oneShot);
  EXPECT_EQ(played[0].source, source->name());
  EXPECT_NEAR(played[0].time, 3 / 60.0, 1e-6);
  EXPECT_EQ(played[1].clip, "gunshot");
  EXPECT_TRUE(played[1].oneShot);
  // Source volume 0.5 times scale 0.8 gives 0.4. The next entry would be 0.5 times 4 = 2 and is
  // held at 1.
  EXPECT_FLOAT_EQ(played[1].volume, 0.4f);
  EXPECT_FLOAT_EQ(played[2].volume, 1.0f);
  EXPECT_TRUE(played[3].muted);
  EXPECT_FALSE(played[2].muted);
  // One-shots leave the source's own playback alone.
  EXPECT_TRUE(source->isPlaying());
  // No frame has run since Play, so the position is still 0.
  EXPECT_EQ(source->time(), 0.0f);

  // Pushes out the four entries above. The log stays at its limit, while playedCount goes on
  // counting what was dropped.
  for (std::size_t i = 0; i < AudioSystem::kPlayedLogSize; ++i) {
    source->PlayOneShot(AudioClip::Make("step", 0.1));
  }
  EXPECT_EQ(played.size(), AudioSystem::kPlayedLogSize);
  EXPECT_EQ(played.back().clip, "step");
  EXPECT_EQ(audio().playedCount(), AudioSystem::kPlayedLogSize + 4);
}

TEST_F(AudioTest, ListenerIsTheFirstMadeOfThoseSwitchedOn) {
  auto* first = object->AddComponent<AudioListener>();
  LogCapture quiet;
  auto* second = world.CreateObject("Camera2")->AddComponent<AudioListener>();
  first->gameObject().SetActive(false);
  EXPECT_EQ(audio().listener(), second);
  // The first listener takes over again when it returns: the order of making decides, not the
  // order of switching on.
  first->gameObject().SetActive(true);
  EXPECT_EQ(audio().listener(), first);
  world.DestroyImmediate(first);
  EXPECT_EQ(audio().listener(), second);
  // The listener must be given up when its object goes, or the system would keep a dangling
  // pointer.
  world.Destroy(&second->gameObject());
  world.Step();
  EXPECT_EQ(audio().listener(), nullptr);
}

TEST_F(AudioTest, SecondListenerIsReported) {
  auto* first = object->AddComponent<AudioListener>();
  EXPECT_EQ(audio().listener(), first);
  LogCapture log;
  world.CreateObject("Camera2")->AddComponent<AudioListener>();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Two audio listeners"));
  first->SetEnabled(false);
  EXPECT_NE(audio().listener(), first);
}

TEST_F(AudioTest, DestroyedWhilePlaying) {
  AudioSource* doomed = MakeSource(5.0);
  AudioSource* survivor = MakeSource(5.0);
  doomed->Play();
  survivor->Play();
  Frames(2);
  // Destroyed while still in the list of playing sources; the next two frames would touch it if it
  // were not taken out.
  world.DestroyImmediate(&doomed->gameObject());
  Frames(2);
  EXPECT_EQ(audio().playingSources(), std::vector<AudioSource*>{survivor});
  // Two frames before the destruction and two after: the survivor misses none.
  EXPECT_NEAR(survivor->time(), 4 / 60.0, 1e-4);
}

}  // namespace
}  // namespace lw
