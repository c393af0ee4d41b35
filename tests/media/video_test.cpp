/*
 * Runs video players in a stepped world and counts how often each reaches its loop point. The
 * clips are made from a length and a frame rate alone, so only the player's clock and its events
 * are tested, not decoding. Nearly every expectation is a number of steps: a step is 1/60 s, so a
 * one-second film ends on the 60th. Tests therefore look one step before the end and again on it.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/media/video.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Trigger;

class VideoTest : public ::testing::Test {
 protected:
  // A player on a switched-off object, counting its loop points; switched on at once unless
  // asked not to.
  VideoPlayer* MakePlayer(double length, bool looping = false, bool switchOn = true) {
    SceneObject* host = world.CreateObject("Screen" + std::to_string(ends.size()));
    // The object stays off until the clip, looping and listener are set, because switching it on
    // starts playback at once by default.
    host->SetActive(false);
    auto* player = host->AddComponent<VideoPlayer>();
    player->clip = VideoClip::Make("film", length, 30.0);
    player->isLooping = looping;
    ends.push_back(0);
    // The listener keeps an index and not a reference, since a later push_back for another player
    // can move the counters in memory.
    const std::size_t index = ends.size() - 1;
    player->loopPointReached.AddListener([this, index] { ++ends[index]; });
    if (switchOn) host->SetActive(true);
    return player;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step();
  }

  World world;
  std::vector<int> ends;
};

TEST_F(VideoTest, LoopPointFiresOnceWhenTheFilmEnds) {
  VideoPlayer* player = MakePlayer(1.0);
  EXPECT_TRUE(player->isPlaying());  // playOnAwake is on by default
  EXPECT_FLOAT_EQ(player->length(), 1.0f);
  // 59 steps are about 0.983 s, just short of the end; the next one reaches 1.0.
  Frames(59);
  EXPECT_EQ(ends[0], 0);
  EXPECT_TRUE(player->isPlaying());
  Frames(1);
  EXPECT_EQ(ends[0], 1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FLOAT_EQ(player->time(), 1.0f);  // left on its last frame
  Frames(120);
  EXPECT_EQ(ends[0], 1);

  player->Play();  // after the end: from the start
  EXPECT_EQ(player->time(), 0.0f);
  Frames(60);
  EXPECT_EQ(ends[0], 2);
}

TEST_F(VideoTest, NothingMovesWhileDisabledAndEnablingRestarts) {
  VideoPlayer* player = MakePlayer(1.0);
  Frames(30);
  player->SetEnabled(false);
  EXPECT_FALSE(player->isPlaying());
  // 200 steps would take the film far past its end, but the time must stay at the 0.5 s reached
  // before disabling.
  Frames(200);
  EXPECT_EQ(ends[0], 0);
  EXPECT_NEAR(player->time(), 0.5, 1e-4);

  LogCapture log;
  player->Play();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled VideoPlayer"));

  // Enabling starts again from 0 and does not resume at 0.5, so the end is a full 60 steps away,
  // not 30.
  player->SetEnabled(true);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->time(), 0.0f);
  Frames(59);
  EXPECT_EQ(ends[0], 0);
  Frames(1);
  EXPECT_EQ(ends[0], 1);

  // Switched off a frame before its end: the end never comes.
  VideoPlayer* other = MakePlayer(0.5);
  // A film of 0.5 s ends on step 30, so this stops one short.
  Frames(29);
  other->gameObject().SetActive(false);
  Frames(100);
  EXPECT_EQ(ends[1], 0);
}

TEST_F(VideoTest, SwitchedOnMidFrameCountsFromTheNextFrame) {
  VideoPlayer* player = MakePlayer(1.0, false, false);
  // The switch happens inside the first step. That step adds no time to the film, so the end comes
  // on step 61 counted from the start.
  world.CreateObject("Trigger")->AddComponent<Trigger>()->action = [player] {
    player->gameObject().SetActive(true);
  };
  Frames(1);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->time(), 0.0f);
  Frames(59);
  EXPECT_EQ(ends[0], 0);
  Frames(1);
  EXPECT_EQ(ends[0], 1);
}

TEST_F(VideoTest, PlaysOnUnscaledTimeAtItsOwnSpeed) {
  struct Case {
    float gameSpeed;
    float playbackSpeed;
    int framesToEnd;
  };
  // The step count is 60 / playbackSpeed, so 2.0 gives 30 and 0.5 gives 120. The game speed has no
  // part in it, not even at 0.
  const Case cases[] = {
      {1.0f, 1.0f, 60},
      {GameClock::kPausedSpeed, 1.0f, 60},  // a cut-scene plays through the game's pause
      {0.0f, 2.0f, 30},
      {1.0f, 0.5f, 120},
  };
  for (const Case& c : cases) {
    world.clock().SetSpeed(c.gameSpeed);
    VideoPlayer* player = MakePlayer(1.0);
    // Players from earlier cases stay in the world, so each case reads its own counter.
    const std::size_t index = ends.size() - 1;
    player->playbackSpeed = c.playbackSpeed;
    Frames(c.framesToEnd - 1);
    EXPECT_EQ(ends[index], 0) << c.gameSpeed << " x " << c.playbackSpeed;
    Frames(1);
    EXPECT_EQ(ends[index], 1) << c.gameSpeed << " x " << c.playbackSpeed;
  }

  VideoPlayer* frozen = MakePlayer(1.0);
  frozen->playbackSpeed = -3.0f;  // plays as 0
  Frames(100);
  EXPECT_EQ(frozen->time(), 0.0f);
  // A speed of 0 holds the film still but does not pause or end it.
  EXPECT_TRUE(frozen->isPlaying());
}

TEST_F(VideoTest, LoopingFiresAtEveryWrapAndPlaysOn) {
  VideoPlayer* player = MakePlayer(0.5, true);
  // 95 steps are about 1.583 s. The film of 0.5 s wraps at 0.5, 1.0 and 1.5, which makes three
  // events and leaves about 0.083 s.
  Frames(95);
  EXPECT_EQ(ends[0], 3);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 95 / 60.0 - 1.5, 1e-4);
}

TEST_F(VideoTest, PauseStopAndPlayOnAwakeOff) {
  VideoPlayer* player = MakePlayer(2.0, false, false);
  // This must be set before the object is switched on, as that is when it is read.
  player->playOnAwake = false;
  player->gameObject().SetActive(true);
  EXPECT_FALSE(player->isPlaying());
  player->Play();
  Frames(30);
  player->Pause();
  EXPECT_TRUE(player->isPaused());
  Frames(30);
  EXPECT_NEAR(player->time(), 0.5, 1e-4);
  player->Play();  // goes on from the pause
  Frames(30);
  EXPECT_NEAR(player->time(), 1.0, 1e-4);
  player->Stop();
  EXPECT_EQ(player->time(), 0.0f);
  EXPECT_FALSE(player->isPlaying());
  // A stopped player must also leave the system's list of playing ones.
  EXPECT_EQ(world.GetService<VideoSystem>().playingPlayers().size(), 0u);
}

TEST_F(VideoTest, ListenerMayDestroyOrRestartThePlayer) {
  VideoPlayer* doomed = MakePlayer(0.5);
  VideoPlayer* again = MakePlayer(0.5);
  // Both films end in the same step. Destroying one player from inside its own event must not keep
  // the other from getting its event.
  doomed->loopPointReached.AddListener([this, doomed] { world.DestroyImmediate(doomed); });
  // Restarting inside the event must hold: the player may not be marked as ended afterwards. Its
  // second end then comes 30 steps later.
  again->loopPointReached.AddListener([again] { again->Play(); });
  Frames(30);
  EXPECT_EQ(ends[0], 1);
  EXPECT_EQ(ends[1], 1);
  EXPECT_TRUE(again->isPlaying());
  Frames(30);
  EXPECT_EQ(ends[1], 2);
}

}  // namespace
}  // namespace lw
