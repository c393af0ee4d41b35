// The mission intro: film, extra-health offer, map, then the playable part.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "mission_ui/game_start_scene.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/media/theora_decoder.h"
#include "platform/media/video.h"
#include "platform/media/vorbis_track.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw {
namespace {

// Length of the made-up clip. The tests work out their waiting times from it, just short of the
// end or well past it.
constexpr double kFilmSeconds = 3.0;

// The intro object with its film (switched off, as designers place it) and its three panels,
// and the playable part holding a player that has not started yet.
class IntroTest : public test::MissionUiScene {
 protected:
  // Creates the playable part, the panels and the intro, all switched off, then wires the intro
  // and activates it last, so that GameStartScene wakes with its references and film in place.
  // With withFilm false, film stays null and the object has no VideoPlayer.
  void Build(bool withFilm = true) {
    gamePlay = world.CreateObject("GamePlay");
    gamePlay->SetActive(false);
    SceneObject* playerObject = world.CreateObject("Player");
    // As a child of the inactive playable part the player cannot start, which leaves time for a
    // reward to be stored first.
    playerObject->transform().SetParent(&gamePlay->transform(), false);
    player = playerObject->AddComponent<PlayerHealth>();
    skip = world.CreateObject("SkipButton");
    map = world.CreateObject("Map");
    offer = world.CreateObject("DoublePower");
    for (SceneObject* panel : {skip, map, offer}) panel->SetActive(false);

    intro = world.CreateObject("Intro");
    intro->SetActive(false);
    if (withFilm) {
      film = intro->AddComponent<VideoPlayer>();
      film->clip = VideoClip::Make("intro", kFilmSeconds);
      film->SetEnabled(false);
    }
    scene = intro->AddComponent<GameStartScene>();
    scene->skipButton = skip;
    scene->GamePlay = gamePlay;
    scene->MapUi = map;
    scene->doublePower = offer;
    intro->SetActive(true);
  }

  // Which of film, skip button, offer, map and playable part are up: "F S O M G" or "-".
  std::string Panels() const {
    // Each position is fixed, so "FS---" means that the film is playing with the skip button and
    // nothing else is up. The film counts only while it is both enabled and playing.
    std::string out;
    out += film && film->enabled() && film->isPlaying() ? 'F' : '-';
    out += skip->activeSelf() ? 'S' : '-';
    out += offer->activeSelf() ? 'O' : '-';
    out += map->activeSelf() ? 'M' : '-';
    out += gamePlay->activeSelf() ? 'G' : '-';
    return out;
  }

  SceneObject* intro = nullptr;
  SceneObject* gamePlay = nullptr;
  SceneObject* skip = nullptr;
  SceneObject* map = nullptr;
  SceneObject* offer = nullptr;
  VideoPlayer* film = nullptr;
  GameStartScene* scene = nullptr;
  PlayerHealth* player = nullptr;
};

TEST_F(IntroTest, AFreshInstallPlaysTheFilmWithoutSkipAndItsEndMarksItWatched) {
  Input& input = world.GetService<Input>();
  // Locked beforehand, so the check after Build sees the intro itself free it.
  input.SetCursorLocked(true);
  Build();
  EXPECT_FALSE(input.cursorLocked()) << "the intro frees the cursor";
  world.Step();
  EXPECT_EQ(Panels(), "F----");
  // Stops at about 2.8 of the 3 seconds, where the film must not yet count as watched; the 0.4
  // seconds further down carry it past the end.
  Run(static_cast<float>(kFilmSeconds) - 0.2f);
  EXPECT_EQ(Panels(), "F----");
  EXPECT_FALSE(store->HasKey(GameStartScene::kWatchedKey));
  Run(0.4f);
  EXPECT_EQ(Panels(), "--O--");
  EXPECT_FALSE(film->enabled());
  EXPECT_EQ(store->GetInt(GameStartScene::kWatchedKey), 1);
}

TEST_F(IntroTest, OnceWatchedTheSkipButtonIsOfferedAndSkippingLeadsToTheOffer) {
  // Must be stored before Build, because the intro decides about the skip button when it begins.
  store->SetInt(GameStartScene::kWatchedKey, 1);
  Build();
  world.Step();
  EXPECT_EQ(Panels(), "FS---");
  scene->SkipVideo();
  EXPECT_EQ(Panels(), "--O--");
  Run(static_cast<float>(kFilmSeconds) + 1.0f);  // the stopped film raises no end
  EXPECT_EQ(Panels(), "--O--");
}

TEST_F(IntroTest, SkippingNeverMarksTheFilmWatched) {
  // Only reachable by a designer's extra binding on a fresh install, but it must still not count.
  Build();
  world.Step();
  scene->SkipVideo();
  Run(static_cast<float>(kFilmSeconds) + 1.0f);
  EXPECT_FALSE(store->HasKey(GameStartScene::kWatchedKey));
  EXPECT_EQ(Panels(), "--O--");
}

TEST_F(IntroTest, WithoutAnAdsManagerTheOfferStaysAndRefusingLeadsToTheMap) {
  Build();
  scene->SkipVideo();
  // With no manager to show an advert, asking for the bonus changes nothing, so the player can
  // still refuse and go on.
  scene->DoubleHealth();
  EXPECT_EQ(Panels(), "--O--");
  EXPECT_FALSE(store->HasKey(GameStartScene::kDoubleHealthKey));
  scene->close2x();
  EXPECT_EQ(Panels(), "---M-");
}

TEST_F(IntroTest, WithNoRewardedFillTheOfferStaysAndNothingIsWritten) {
  auto* ads = world.CreateObject("Ads")->AddComponent<AdsManager>();
  ASSERT_EQ(AdsManager::Instance.get(), ads);
  Build();
  scene->SkipVideo();
  scene->DoubleHealth();
  Run(1.0f);
  // The request was made once, but without a fill no reward comes back, so the offer stays up.
  EXPECT_EQ(ads->requests().rewarded, 1);
  EXPECT_EQ(Panels(), "--O--");
  EXPECT_FALSE(store->HasKey(GameStartScene::kDoubleHealthKey));
}

TEST_F(IntroTest, TwoRewardsBeforeThePlayerStartsGiveOneBonusOfThirty) {
  Build();
  scene->SkipVideo();
  // Calling the callback directly plays the part of an advert that pays out, here twice.
  const auto reward = scene->RewardCallback();
  reward();
  EXPECT_EQ(Panels(), "---M-");
  EXPECT_EQ(store->GetInt(GameStartScene::kDoubleHealthKey), 1);
  reward();
  // The key is a flag and not a counter: a second reward leaves it at 1, so the bonus cannot
  // double.
  EXPECT_EQ(store->GetInt(GameStartScene::kDoubleHealthKey), 1);

  // Activates the playable part; the player then starts in the next step and uses up the flag.
  scene->closeMap();
  EXPECT_EQ(Panels(), "----G");
  world.Step();
  // The usual 100 plus one bonus of 30; two bonuses would give 160.
  EXPECT_FLOAT_EQ(player->hitPoints, 130.0f);
  // The default of -1 tells a flag that was set back to 0 from a key that is absent.
  EXPECT_EQ(store->GetInt(GameStartScene::kDoubleHealthKey, -1), 0);
}

TEST_F(IntroTest, ClosingTheMapRemovesTheIntroASecondOfGameTimeLater) {
  Build();
  scene->SkipVideo();
  scene->close2x();
  scene->closeMap();
  // A Ref turns false once its object is destroyed, whereas the raw intro pointer could not be
  // tested after that.
  const Ref<SceneObject> introRef(intro);
  world.Step();  // the player starts (at normal speed) before the clock is stopped
  world.clock().SetSpeed(0.0f);
  Run(3.0f);
  EXPECT_TRUE(introRef) << "a stopped clock holds the removal";
  world.clock().SetSpeed(1.0f);
  // Adds up to less than one second of game time even with the earlier step, as the 3 seconds at
  // speed 0 count for nothing. The next 0.2 brings it to at least 1.05, past the removal.
  Run(0.85f);
  EXPECT_TRUE(introRef);
  Run(0.2f);
  EXPECT_FALSE(introRef);
  EXPECT_TRUE(gamePlay->activeSelf());
  EXPECT_FLOAT_EQ(player->hitPoints, 100.0f) << "no reward, no bonus";
}

TEST_F(IntroTest, ARewardPaidAfterTheIntroIsGoneDoesNothing) {
  Build();
  // Taken while the intro exists and called after it is destroyed, so the callback must cope with
  // its component being gone.
  const auto reward = scene->RewardCallback();
  world.DestroyImmediate(intro);
  reward();
  EXPECT_FALSE(store->HasKey(GameStartScene::kDoubleHealthKey));
}

TEST_F(IntroTest, TheFilmEndListenerGoesWithTheComponent) {
  Build();
  EXPECT_EQ(film->loopPointReached.listenerCount(), 1u);
  // Removes just the component. The film on the same object lives on, so its listener count can
  // still be read.
  world.DestroyImmediate(scene);
  EXPECT_EQ(film->loopPointReached.listenerCount(), 0u);
}

TEST_F(IntroTest, WithoutAFilmItIsReportedAndTheSkipButtonStillLeadsOn) {
  LogCapture log;
  // Marked as watched, so that the skip button would be due even though there is no film to skip.
  store->SetInt(GameStartScene::kWatchedKey, 1);
  Build(false);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "GameStartScene's VideoPlayer"));
  scene->SkipVideo();
  EXPECT_EQ(Panels(), "--O--");
}

// The film the Outpost ships: real Theora pictures and a Vorbis track the engine decodes whole.
TEST(IntroFilm, TheOutpostFilmDecodesWithPicturesAndSound) {
  const std::filesystem::path file =
      std::filesystem::path(LW_CONTENT_DIR) / "films/outpost_intro.ogv";
  const VideoClipPtr clip = VideoClip::Load(file, "films/outpost_intro.ogv");
  // A range instead of an exact length, so a slightly recut film still passes; the picture size is
  // checked exactly.
  EXPECT_GT(clip->length(), 4.0);
  EXPECT_LT(clip->length(), 10.0);
  EXPECT_GT(clip->soundLength(), 4.0);
  EXPECT_EQ(clip->width(), 512);
  EXPECT_EQ(clip->height(), 288);

  TheoraDecoder decoder;
  ASSERT_TRUE(decoder.Open(file, "intro"));
  ASSERT_TRUE(decoder.DecodeUntil(3.0));
  EXPECT_FALSE(decoder.failed());
  ASSERT_TRUE(decoder.hasFrame());
  // Frame 70 or later at 3 seconds means that about 23 or more pictures per second were decoded,
  // not just the first few.
  EXPECT_GE(decoder.frameIndex(), 70);
  // The map is up at 3 s: not a blank picture.
  const auto rgba = decoder.rgba();
  int bright = 0;
  // Each pixel takes four bytes, and i + 1 is its green one, used as a simple measure of
  // brightness. The i + 3 bound keeps the loop to whole pixels.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) bright += rgba[i + 1] > 60 ? 1 : 0;
  // The first division by 4 turns bytes into pixels and the second takes a quarter of them: for
  // 512 by 288 that is 147456 pixels, so more than 36864 must be bright.
  EXPECT_GT(bright, static_cast<int>(rgba.size() / 4 / 4));

  FileSource source(file);
  std::string why;
  const auto track = DecodeVorbisTrack(source, why);
  // An empty track stops the test here with the decoder's reason; a track that decoded with
  // trouble is caught by the check on problem.
  ASSERT_TRUE(track) << why;
  EXPECT_TRUE(track->problem.empty()) << track->problem;
  EXPECT_NEAR(track->seconds(), 6.0, 0.1);
}

}  // namespace
}  // namespace lw
