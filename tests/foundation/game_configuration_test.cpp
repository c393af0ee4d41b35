/*
 * Checks the game's configuration object against an in-memory preference store: the defaults of a
 * first run, the values rewritten at each launch, the class-wide reads and writes, and the button
 * click. The fixture gives the world its store before any configuration is made, because the
 * component reads and writes it as soon as it is added. The class-wide calls work through the
 * current world, so some tests choose that world first. Results are mostly read from the store
 * itself, where an absent key can be told from a default value.
 */
#include "foundation/game_configuration.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/registration.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace {

using testing::ScriptedScenes;
using Value = std::variant<int, float, std::string>;

// The alternative held by the variant is also the kind the key is stored as, so an int 1 and a
// float 1 are different values.
struct Entry {
  std::string key;
  Value value;
};

// Adds to what the store holds and clears nothing. A variant holds one alternative at a time, so
// just one of the three tests matches for each entry.
void Seed(PreferenceStore& store, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (const int* i = std::get_if<int>(&e.value)) store.SetInt(e.key, *i);
    if (const float* f = std::get_if<float>(&e.value)) store.SetFloat(e.key, *f);
    if (const auto* s = std::get_if<std::string>(&e.value)) store.SetString(e.key, *s);
  }
}

// The key's value as stored, or nothing when absent.
std::optional<Value> Stored(const PreferenceStore& store, const std::string& key) {
  // An absent key has no kind and is sent to the String branch, the one place that asks HasKey.
  // The result keeps the kind, so a number stored as a float does not equal the expected int.
  switch (store.KindOf(key).value_or(PrefKind::String)) {
    case PrefKind::Int:
      return Value(store.GetInt(key));
    case PrefKind::Float:
      return Value(store.GetFloat(key));
    case PrefKind::String:
      if (!store.HasKey(key)) return std::nullopt;
      return Value(store.GetString(key));
  }
  // Reached by no listed kind. It gives the function a result on the path the compiler still sees
  // after the switch.
  return std::nullopt;
}

// "Menu" carries a configuration of its own, to meet the one already loaded, and "Mission" is an
// empty scene to pass through.
class GameConfigurationTest : public ::testing::Test {
 protected:
  GameConfigurationTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    ScriptedScenes::Install(
        world, {{"Menu",
                 [](World& w, Scene& s) {
                   w.CreateObject("MenuConfiguration", s)->AddComponent<GameConfiguration>();
                 }},
                {"Mission", nullptr}});
  }

  // Fields set before it wakes, as a scene sets them.
  GameConfiguration* Make(const std::string& name) {
    // The object is active, so the component wakes inside AddComponent and its store writes are
    // done when this returns.
    return world.CreateObject(name)->AddComponent<GameConfiguration>();
  }
  // A click object as the shipped scenes place it.
  AudioSource* AddClickObject(const std::string& name) {
    SceneObject* object = world.CreateObject(name);
    // Off while the source is set up, so it wakes with its clip and with playing on awake already
    // turned off. Otherwise switching the object on could count as a played sound.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = AudioClip::Make("click", 0.1);
    source->playOnAwake = false;
    object->SetActive(true);
    return source;
  }
  void Load(const std::string& scene) {
    world.scenes().LoadScene(scene);
    // The step carries out the requested load, and its end removes objects whose destruction was
    // put off.
    world.Step();
  }
  AudioSystem& audio() { return world.GetService<AudioSystem>(); }

  World world;
  std::shared_ptr<PreferenceStore> store;
};

TEST_F(GameConfigurationTest, FirstRunLeavesExactlyTheDefaults) {
  LogCapture log;
  Make("Configuration");
  // Listed in the order Keys() returns them, capitals before small letters, because the whole key
  // list is compared below. That comparison also proves that no further key is written.
  const std::vector<Entry> expected = {
      {"Dollars", 300},
      {"Grenades", 5},
      {"default", 1},
      {"gameMusic", 1},
      {"gameSound", 1},
      {"playerWeapon", 0},
      {"selectedLevel", 1},
      {"toggleFullscreenDorvy", 1},
      {"weaponType", std::string("SideArms")},
  };
  std::vector<std::string> keys;
  for (const Entry& e : expected) {
    keys.push_back(e.key);
    EXPECT_EQ(Stored(*store, e.key), e.value) << e.key;
  }
  EXPECT_EQ(store->Keys(), keys);
  const auto records = log.Records();  // the "gameSound" value just written
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const LogRecord& r) {
    return r.level == LogLevel::Info && r.message == "1";
  }));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(GameConfigurationTest, LaterLaunchesKeepChoicesAndRewriteLevelAndFullscreen) {
  struct Case {
    const char* what;
    std::vector<Entry> before;
    // Only the keys to check. A value of nullopt demands that the key is still absent.
    std::vector<std::pair<std::string, std::optional<Value>>> after;
  };
  // The "default" key guards the defaults. With 1 or -2 they are skipped, so "Grenades" or
  // "gameSound" stays absent, while "selectedLevel" still becomes 1. With 0 they are all written,
  // and the 9 dollars turn into 300.
  const std::vector<Case> cases = {
      {"choices kept",
       {{"default", 1},
        {"gameSound", 0},
        {"selectedLevel", 3},
        {"Dollars", 120},
        {"toggleFullscreenDorvy", 0},
        {"weaponType", std::string("Rifles")}},
       {{"gameSound", 0},
        {"Dollars", 120},
        {"selectedLevel", 1},
        {"toggleFullscreenDorvy", 1},
        {"weaponType", std::string("Rifles")},
        {"Grenades", std::nullopt}}},
      {"any guard but 0 skips the defaults",
       {{"default", -2}},
       {{"default", -2}, {"gameSound", std::nullopt}, {"selectedLevel", 1}}},
      {"a guard of 0 is a first run",
       {{"default", 0}, {"gameSound", 0}, {"Dollars", 9}},
       {{"default", 1}, {"gameSound", 1}, {"Dollars", 300}, {"gameMusic", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->DeleteAll();
    Seed(*store, c.before);
    // The store is shared by all the launches, as saved preferences would be, and is emptied and
    // seeded anew before each one.
    World launch;  // each launch its own world
    launch.AddService(store);
    launch.CreateObject("Configuration")->AddComponent<GameConfiguration>();
    for (const auto& [key, value] : c.after) EXPECT_EQ(Stored(*store, key), value) << key;
  }
}

TEST_F(GameConfigurationTest, LaterCopyRemovesItsObjectButStillRewritesStartupValues) {
  GameConfiguration* first = Make("First");
  // Moves the values away from what the first configuration wrote, so a rewrite by the second can
  // be seen. The guard is 1 by now, and "gameSound" staying 0 shows that the defaults are not
  // written again.
  Seed(*store, {{"selectedLevel", 4}, {"toggleFullscreenDorvy", 0}, {"gameSound", 0}});

  // Held by a Ref, so its removal can be observed after the step.
  Ref<SceneObject> copy = &Make("Second")->gameObject();
  EXPECT_EQ(GameConfiguration::instance, first);
  EXPECT_EQ(Stored(*store, "selectedLevel"), Value(1));
  EXPECT_EQ(Stored(*store, "toggleFullscreenDorvy"), Value(1));
  EXPECT_EQ(Stored(*store, "gameSound"), Value(0));
  EXPECT_TRUE(copy);  // removed at the end of the frame
  world.Step();
  EXPECT_FALSE(copy);

  // A scene holding its own configuration: the loaded one goes, the first stays.
  store->SetInt("selectedLevel", 6);
  Load("Menu");
  EXPECT_EQ(world.FindByName("MenuConfiguration"), nullptr);
  EXPECT_EQ(GameConfiguration::instance, first);
  EXPECT_TRUE(first->gameObject().scene()->persistent());
  EXPECT_EQ(Stored(*store, "selectedLevel"), Value(1));
  EXPECT_EQ(world.FindAll<GameConfiguration>(true).size(), 1u);
}

TEST_F(GameConfigurationTest, ClassWideReadsAndWritesWithTheirDefaults) {
  // No configuration object exists in this test: the class-wide calls need only a current world
  // with a store. A missing string reads as the word "null", not as an empty string.
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("never"), 0);
  EXPECT_EQ(GameConfiguration::GetFloatGameKeyValue("never"), 0.0f);
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("never"), "null");

  GameConfiguration::SetIntegerGameKeyValue(GameConfiguration::slotIDKey, 3);
  GameConfiguration::SetFloatGameKeyValue("_SoundsValue", 0.25f);
  GameConfiguration::SetStringGameKeyValue("sceneToLoad", "Mission01");
  // An empty string that was stored must come back empty and not turn into the "null" given for a
  // missing key.
  GameConfiguration::SetStringGameKeyValue("slotLoaded_", "");
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("saveSlot"), 3);
  EXPECT_EQ(GameConfiguration::GetFloatGameKeyValue("_SoundsValue"), 0.25f);
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("sceneToLoad"), "Mission01");
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("slotLoaded_"), "");  // stored empty
  EXPECT_EQ(store->GetInt("saveSlot"), 3);  // straight into the world's store

  // The world that runs now is the one whose store is used.
  auto other = std::shared_ptr<PreferenceStore>(PreferenceStore::OpenInMemory());
  World second;
  second.AddService(other);
  second.Step();  // running makes it the current world
  GameConfiguration::SetIntegerGameKeyValue("saveSlot", 8);
  EXPECT_EQ(other->GetInt("saveSlot"), 8);
  EXPECT_EQ(store->GetInt("saveSlot"), 3);
}

// An absent key counts as 0 and the sum is held between 0 and INT_MAX. For example, -7 + 2 gives
// -5 and is stored as 0, while INT_MAX - 1 + 5 stops at INT_MAX without wrapping round.
TEST_F(GameConfigurationTest, VariableIntegerAddsAndNeverGoesBelowZero) {
  struct Case {
    std::optional<int> stored;
    int add;
    int expected;
  };
  const std::vector<Case> cases = {
      {300, -500, 0}, {std::nullopt, 20, 20},    {300, -300, 0},   {5, 3, 8}, {std::nullopt, -4, 0},
      {-7, 2, 0},     {INT_MAX - 1, 5, INT_MAX}, {INT_MIN, -1, 0},
  };
  for (const Case& c : cases) {
    store->DeleteKey("Dollars");
    if (c.stored) store->SetInt("Dollars", *c.stored);
    GameConfiguration::SetVariableIntegerGameKeyValue("Dollars", c.add);
    // The fallback of -1 is no expected result, so a key that was never written fails the check.
    EXPECT_EQ(store->GetInt("Dollars", -1), c.expected)
        << (c.stored ? std::to_string(*c.stored) : "absent") << " + " << c.add;
  }
}

TEST_F(GameConfigurationTest, BoosterFieldsStartEmptyAndLastTheRun) {
  ComponentRegistry registry;
  RegisterFoundation(registry);
  GameConfiguration* config = Make("Configuration");
  EXPECT_EQ(config->booster, nullptr);
  EXPECT_FALSE(config->ActiveBooster);

  GameConfiguration::instance->ActiveBooster = true;  // as the booster store does
  // "Menu" brings a second configuration, which removes itself, so the flag lasts only because the
  // first object stays across both loads.
  Load("Menu");
  Load("Mission");
  ASSERT_EQ(GameConfiguration::instance, config);
  EXPECT_TRUE(config->ActiveBooster);
  EXPECT_EQ(registry.GetField(*config, "ActiveBooster"), Json(true));
  // The flag lives in the object alone and is never saved, so it does not outlast the run.
  EXPECT_FALSE(store->HasKey("ActiveBooster"));
}

// The click is the AudioSource of the scene object named "ButtonClick", whichever object holds
// the configuration, and the menu kit's clicks reach it through the link.
TEST_F(GameConfigurationTest, ClickPlaysTheButtonClickObjectWhenSoundEffectsAreOn) {
  // PlayButtonSound takes no world and uses the current one, so this world has to be it.
  world.MakeCurrent();
  Make("Configuration");
  AudioSource* click = AddClickObject("ButtonClick");
  // Creating and switching on the click object must not itself have played anything.
  ASSERT_EQ(audio().playedCount(), 0u);

  struct Case {
    std::optional<int> gameSound;
    bool plays;
  };
  // Just the value 1 means on: 2 is as silent as 0, and so is a missing key.
  const std::vector<Case> cases = {{1, true}, {0, false}, {2, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameSound ? std::to_string(*c.gameSound) : "absent");
    store->DeleteKey("gameSound");
    if (c.gameSound) store->SetInt("gameSound", *c.gameSound);
    // The direct call and the menu kit's link must behave alike, with one sound for each click and
    // not two.
    for (bool throughLink : {false, true}) {
      audio().ClearPlayed();
      if (throughLink) {
        MenuGameLink::ButtonClick(world);
      } else {
        GameConfiguration::PlayButtonSound();
      }
      ASSERT_EQ(audio().playedCount(), c.plays ? 1u : 0u) << throughLink;
      if (c.plays) {
        EXPECT_EQ(audio().played().back().clip, "click");
        EXPECT_EQ(audio().played().back().source, "ButtonClick");
      }
    }
  }
  // The click uses the source that is already there and adds none of its own.
  EXPECT_EQ(click->gameObject().GetComponents<AudioSource>().size(), 1u);
}

TEST_F(GameConfigurationTest, ClickIsQuietWithoutAPlayableButtonClickObject) {
  world.MakeCurrent();
  Ref<SceneObject> config = &Make("Configuration")->gameObject();
  store->SetInt("gameSound", 1);
  struct Case {
    std::string name;
    std::function<void(SceneObject&)> spoil;
  };
  // Each case breaks one condition of a click object that would otherwise play. The first renames
  // it, so that no object of the wanted name is left.
  const std::vector<Case> cases = {
      {"no object", [](SceneObject& o) { o.SetName("Elsewhere"); }},
      {"no clip", [](SceneObject& o) { o.GetComponent<AudioSource>()->clip = nullptr; }},
      {"switched off", [](SceneObject& o) { o.SetActive(false); }},
      {"source disabled", [](SceneObject& o) { o.GetComponent<AudioSource>()->SetEnabled(false); }},
  };
  // Spans all the cases, so the single message counted at the end stands for eight clicks.
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioSource* source = AddClickObject("ButtonClick");
    c.spoil(source->gameObject());
    audio().ClearPlayed();
    MenuGameLink::ButtonClick(world);
    MenuGameLink::ButtonClick(world);
    EXPECT_EQ(audio().playedCount(), 0u);
    // Removed at once, so the next case finds only its own click object.
    world.DestroyImmediate(&source->gameObject());
  }
  EXPECT_EQ(log.CountContaining("\"ButtonClick\""), 1u) << "said once, not on every click";

  // The configuration going takes its listener with it.
  world.DestroyImmediate(config.get());
  EXPECT_TRUE(world.GetService<MenuGameLink>().onButtonClick.empty());
}

TEST(GameConfigurationWithoutStore, ReadsGiveDefaultsAndWritesWarnOnce) {
  World world;
  LogCapture log;
  world.CreateObject("Configuration")->AddComponent<GameConfiguration>();
  // A first run writes nine defaults, and without a store they are dropped with a single warning.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);  // one line, not one per default

  log.Clear();
  GameConfiguration::SetIntegerGameKeyValue("Dollars", 5);
  GameConfiguration::SetFloatGameKeyValue("_ContrastValue", 1.0f);
  GameConfiguration::SetStringGameKeyValue("sceneToLoad", "Mission01");
  GameConfiguration::SetVariableIntegerGameKeyValue("Dollars", 5);
  // One for each call, the repeated "Dollars" included. The adding call reads and writes but still
  // warns just once.
  EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"sceneToLoad\""));
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("Dollars"), 0);
  EXPECT_EQ(GameConfiguration::GetFloatGameKeyValue("_ContrastValue"), 0.0f);
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("sceneToLoad"), "null");
  // Has only to return: with no store, "gameSound" cannot be read as 1.
  GameConfiguration::PlayButtonSound();
}

TEST(GameConfigurationWithoutWorld, ReadsGiveDefaultsAndWritesAreDropped) {
  // The test means something only if no world is left alive by an earlier one, hence the check
  // before anything else.
  ASSERT_EQ(World::Current(), nullptr);
  LogCapture log;
  GameConfiguration::SetIntegerGameKeyValue("Dollars", 5);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("Dollars"), 0);
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("weaponType"), "null");
  EXPECT_EQ(GameConfiguration::instance, nullptr);
}

}  // namespace
}  // namespace lw
