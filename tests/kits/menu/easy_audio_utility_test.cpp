/*
 * Exercises a sound player that starts and stops sounds by name, first on players built by hand
 * and then on one made from a JSON resource. EasyAudioUtilityTest joins a world to an in-memory
 * preference store and scripted scenes; its tests read the audio sources behind the sound list,
 * the stored volumes and the link that tells the game about clicks. EnsureExistsTest keeps its
 * resources in a temporary directory, and a prefab has to be written there and the loader set
 * before EnsureExists can find it. Both fixtures also load further scenes to check that a single
 * player is kept.
 */
#include "platform/kits/menu/easy_audio_utility.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/menu/registration.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace {

using testing::ScriptedScenes;

// A player as the prefab has it: looping menu music at half volume, a shot, and a "Click" of its
// own that must never be the one heard.
EasyAudioUtility* AddPlayer(SceneObject* object) {
  // The object stays inactive while the component is added and its list filled, so that activation
  // finds the complete list. The tests expect every entry to have its source as soon as this
  // function returns.
  object->SetActive(false);
  auto* player = object->AddComponent<EasyAudioUtility>();
  player->sounds = {{"BG", AudioClip::Make("menu_music", 30.0), 0.5f, true, {}},
                    {"Shot", AudioClip::Make("shot", 1.0), 1.0f, false, {}},
                    {"Click", AudioClip::Make("own_click", 0.1), 1.0f, false, {}}};
  object->SetActive(true);
  return player;
}

// The two named scenes each bring a player of their own, while Empty has none, so a test that
// calls Make() begins with no other player in the world.
class EasyAudioUtilityTest : public ::testing::Test {
 protected:
  EasyAudioUtilityTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.MakeCurrent();
    ScriptedScenes::Install(
        world,
        {{"MainMenu", [](World& w, Scene& s) { AddPlayer(w.CreateObject("MenuAudio", s)); }},
         {"Mission01", [](World& w, Scene& s) { AddPlayer(w.CreateObject("MissionAudio", s)); }},
         {"Empty", nullptr}});
    world.scenes().LoadSceneNow("Empty");
  }

  EasyAudioUtility* Make() { return AddPlayer(world.CreateObject("Audio")); }
  AudioSystem& audio() { return world.GetService<AudioSystem>(); }
  // False covers three cases: no entry of that name, an entry without a source, and a source that
  // is silent. A test that needs to tell them apart has to look at Find() itself.
  bool Playing(EasyAudioUtility& player, const std::string& name) {
    NamedSound* sound = player.Find(name);
    return sound && sound->source && sound->source->isPlaying();
  }

  std::shared_ptr<PreferenceStore> store;
  World world;
};

TEST_F(EasyAudioUtilityTest, PlaysAndStopsEachSoundByName) {
  EasyAudioUtility* player = Make();
  // Each entry must own a source that already carries its clip, loop flag and volume, because the
  // steps below check nothing but whether it is playing.
  for (const NamedSound& sound : player->sounds) {
    ASSERT_NE(sound.source, nullptr) << sound.name;
    EXPECT_EQ(sound.source->clip, sound.clip) << sound.name;
    EXPECT_EQ(sound.source->loop, sound.loop) << sound.name;
    EXPECT_FLOAT_EQ(sound.source->volume, sound.volume) << sound.name;
    EXPECT_FALSE(sound.source->isPlaying()) << sound.name << " started on its own";
  }

  struct Step {
    bool play;
    std::string name;
    bool bg, shot;
  };
  // The rows build on each other and must run in this order. Shot starts while BG is playing and
  // both are heard; stopping BG then leaves Shot alone, which shows that the sounds do not share
  // one source.
  const std::vector<Step> steps = {{true, "BG", true, false},
                                   {true, "Shot", true, true},
                                   {false, "BG", false, true},
                                   {false, "Shot", false, false}};
  for (const Step& s : steps) {
    if (s.play) {
      player->Play(s.name);
    } else {
      player->Stop(s.name);
    }
    SCOPED_TRACE((s.play ? "Play " : "Stop ") + s.name);
    EXPECT_EQ(Playing(*player, "BG"), s.bg);
    EXPECT_EQ(Playing(*player, "Shot"), s.shot);
  }
}

// The kit never plays its own click: the game hears about it through the link, and stopping a
// click does nothing.
TEST_F(EasyAudioUtilityTest, ClickGoesToTheGameThroughTheLink) {
  EasyAudioUtility* player = Make();
  int clicks = 0;
  world.GetService<MenuGameLink>().onButtonClick.Add([&clicks] { ++clicks; });
  // Empties the record of played sounds, so the count of 0 below speaks for the click alone.
  audio().ClearPlayed();
  player->Play("Click");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(audio().playedCount(), 0u);
  EXPECT_FALSE(Playing(*player, "Click")) << "the list's own Click must not play";
  player->Stop("Click");
  EXPECT_EQ(clicks, 1);
}

TEST_F(EasyAudioUtilityTest, UnknownNameWarnsAndPlaysNothing) {
  EasyAudioUtility* player = Make();
  player->Play("BG");
  // The log capture is made anew in each round, so the warning for Stop cannot be satisfied by the
  // one that Play caused.
  for (bool play : {true, false}) {
    LogCapture log;
    audio().ClearPlayed();
    if (play) {
      player->Play("Explosion");
    } else {
      player->Stop("Explosion");
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Explosion\"")) << play;
    EXPECT_EQ(audio().playedCount(), 0u);
    EXPECT_TRUE(Playing(*player, "BG")) << "an unknown name stops nothing else";
  }
}

TEST_F(EasyAudioUtilityTest, VolumesAreStoredPerSound) {
  // Written before the player exists, because the stored volume is picked up while the player is
  // being set up. Shot therefore comes up at 0.25 instead of the 1.0 in its list, and BG has no
  // key and keeps 0.5.
  store->SetFloat("soundVolume_Shot", 0.25f);
  EasyAudioUtility* player = Make();
  EXPECT_FLOAT_EQ(player->Find("Shot")->source->volume, 0.25f) << "stored volume wins";
  EXPECT_FLOAT_EQ(player->Find("BG")->source->volume, 0.5f) << "no key: the designer's volume";

  // One call has to change three places for each sound: the list entry, the live source and the
  // stored key.
  player->SetAllVolumes(0.75f);
  for (const NamedSound& sound : player->sounds) {
    EXPECT_FLOAT_EQ(sound.volume, 0.75f) << sound.name;
    EXPECT_FLOAT_EQ(sound.source->volume, 0.75f) << sound.name;
    EXPECT_FLOAT_EQ(store->GetFloat(EasyAudioUtility::VolumeKey(sound.name)), 0.75f) << sound.name;
  }
  player->SetVolume("BG", 2.0f);
  EXPECT_FLOAT_EQ(store->GetFloat("soundVolume_BG"), 1.0f) << "kept in 0..1";
}

TEST_F(EasyAudioUtilityTest, SurvivesSceneLoadsAndLaterCopiesRemoveThemselves) {
  world.scenes().LoadSceneNow("MainMenu");
  Ref<EasyAudioUtility> first = world.FindFirst<EasyAudioUtility>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(EasyAudioUtility::Current(), first.get());
  first->Play("BG");

  for (const char* scene : {"Mission01", "MainMenu"}) {
    SCOPED_TRACE(scene);
    // LoadScene only asks for the change, which a later Step carries out. The second Step gives
    // the new scene another frame, in which the arriving duplicate has to be gone.
    world.scenes().LoadScene(scene);
    world.Step();
    world.Step();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EasyAudioUtility::Current(), first.get());
    EXPECT_EQ(world.FindAll<EasyAudioUtility>(true).size(), 1u);
    // The duplicate's whole object goes, not just its component; otherwise MissionAudio would
    // still be found by name.
    EXPECT_EQ(world.FindByName("MissionAudio"), nullptr);
    EXPECT_TRUE(Playing(*first, "BG")) << "the music carries on across the load";
  }
}

class EnsureExistsTest : public ::testing::Test {
 protected:
  // The process id and the test's name are both part of the directory name, so tests running at
  // the same time in separate processes do not write into each other's files.
  EnsureExistsTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_menu_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "resources/Prefabs");
    world.MakeCurrent();
    RegisterMenu(registry);
    registry.InstallDispatcher(world);
    ScriptedScenes::Install(world, {{"MainMenu", nullptr}, {"Mission01", nullptr}});
    world.scenes().LoadSceneNow("MainMenu");
  }
  ~EnsureExistsTest() override {
    // The destructor body runs before the members are destroyed, so Resources lets go of the
    // loader while the loader still exists.
    Resources::SetLoader(nullptr);
    std::filesystem::remove_all(root);
  }
  // Kept apart from the constructor, so that a test can write its prefab under root before the
  // loader is created.
  void UseContent() {
    loader = ContentLoader::Create(root, registry);
    Resources::SetLoader(loader);
  }

  std::filesystem::path root;
  // Declared ahead of world and loader, and so destroyed after both of them, which were set up
  // with it.
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;  // Resources only looks at it
};

TEST_F(EnsureExistsTest, MakesOneFromTheResourceAndKeepsIt) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete when UseContent() runs.
  std::ofstream(root / "resources/Prefabs/EasyAudioUtility.json") << R"({ "objects": [
    { "name": "EasyAudioUtility", "components": [
      { "type": "EasyAudioUtility", "fields": { "sounds": [ { "name": "BG", "loop": true } ] } } ] } ] })";
  UseContent();
  ASSERT_EQ(EasyAudioUtility::Current(), nullptr);

  Ref<EasyAudioUtility> made = EasyAudioUtility::EnsureExists(world);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(EasyAudioUtility::Current(), made.get());
  ASSERT_NE(made->Find("BG"), nullptr);
  // The prefab gives BG a name and a loop flag but no clip, and the source is still expected, with
  // the flag taken from the JSON.
  EXPECT_TRUE(made->Find("BG")->source->loop);

  EXPECT_EQ(EasyAudioUtility::EnsureExists(world), made.get()) << "a second call makes no other";
  world.scenes().LoadScene("Mission01");
  world.Step();
  EXPECT_NE(made, nullptr) << "kept across the load";
  EXPECT_EQ(world.FindAll<EasyAudioUtility>(true).size(), 1u);
}

// The directory exists but holds no prefab. The error has to name the resource path, and no player
// may be left behind in the world.
TEST_F(EnsureExistsTest, MissingResourceIsLoggedNotMade) {
  UseContent();
  LogCapture log;
  EXPECT_EQ(EasyAudioUtility::EnsureExists(world), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefabs/EasyAudioUtility"));
  EXPECT_TRUE(world.FindAll<EasyAudioUtility>(true).empty());
}

}  // namespace
}  // namespace lw
