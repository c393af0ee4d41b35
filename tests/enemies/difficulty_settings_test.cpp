/*
 * Checks that choosing a difficulty row stores its numbers, marks its button and reaches soldiers
 * that start afterwards. The fixture writes a menu scene to a temporary folder and Open loads it,
 * at which point the settings select the stored row. A press then travels through the button's
 * onClick to setDifficulty, and the tests read the result back from the shared preference store,
 * the row colours and the log. Anything the start-up should see, such as a stored index or the
 * sound objects, must be in place before Open.
 */
#include "enemies/difficulty_settings.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/registration.h"
#include "foundation/game_configuration.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// The colour of the selected row. The row it replaces turns black rather than going back to its
// scene colour.
constexpr Color kRed{1, 0, 0, 1};
// The hex pairs divided by 255: 0x33 is 51 and gives 0.2, 0x66 is 102 and gives 0.4, 0x99 is 153
// and gives 0.6.
constexpr Color kSceneColour{0.2f, 0.4f, 0.6f, 1.0f};  // "#336699"

// Bundles the four stored numbers so that one comparison covers a whole row. Initialisers depend
// on the field order: health, attack range, listen range, damage.
struct Values {
  float health, attackRange, listenRange, damage;
  // Exact float comparison works because the numbers used here, such as 1.5 and 2.5, have exact
  // float forms and are stored without arithmetic.
  friend bool operator==(const Values&, const Values&) = default;
};
// GoogleTest finds this through the type's namespace and prints a readable row when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Values& v) {
  return out << v.health << " / " << v.attackRange << " / " << v.listenRange << " / " << v.damage;
}

// The rows of the scene below, the last one left as a new row comes.
const std::array<Values, 4> kRows = {Values{60, 15, 10, 1.5f}, Values{100, 30, 20, 2.5f},
                                     Values{150, 45, 30, 5}, Values{100, 30, 20, 2}};

// The main menu's difficulty screen as the designers lay it out: four row buttons wired to
// setDifficulty with their own index.
class DifficultySettingsTest : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder unique, so tests running at the same time
  // do not overwrite or delete each other's scene.
  DifficultySettingsTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_difficulty_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        store(PreferenceStore::OpenInMemory()) {
    std::filesystem::create_directories(root / "scenes");
    std::string buttons;
    // Each button passes its own index as the argument, and its id matches the `_button` reference
    // of the same row in the table, so row, button and index must stay in step.
    for (int i = 0; i < 4; ++i) {
      if (i) buttons += ",";
      buttons += R"({"id": "row)" + std::to_string(i) + R"(", "name": "Row)" + std::to_string(i) +
                 R"(", "components": [
          {"type": "Image", "fields": {"color": "#336699"}},
          {"type": "Button", "fields": {"onClick": [
              {"target": "difficulty", "method": "setDifficulty", "arg": )" +
                 std::to_string(i) + "}]}}]}";
    }
    // The stream is a temporary and closes at the end of this statement, so the scene is fully on
    // disk before the loader is made. The last row names only its button and so shows the defaults
    // of a new row.
    std::ofstream(root / "scenes/MainMenu.json") << R"({"objects": [
      {"id": "difficulty", "name": "DifficultyScreen", "components": [
        {"type": "DifficultySettings", "fields": {"gameDifficulty": [
          {"Level": "Easy", "_button": {"ref": "row0"}, "enemySoldierHealth": 60,
           "enemySoldierAttackRange": 15, "enemySoldierListenRange": 10, "enemySoldierDamage": 1.5},
          {"Level": "Normal", "_button": {"ref": "row1"}, "enemySoldierHealth": 100,
           "enemySoldierAttackRange": 30, "enemySoldierListenRange": 20, "enemySoldierDamage": 2.5},
          {"Level": "Hard", "_button": {"ref": "row2"}, "enemySoldierHealth": 150,
           "enemySoldierAttackRange": 45, "enemySoldierListenRange": 30, "enemySoldierDamage": 5,
           "enemySoldierNoticeSeconds": 0.5, "enemySoldierAimSeconds": 0.25,
           "enemySoldierAccuracy": 0.75},
          {"_button": {"ref": "row3"}}]}}],
       "children": [)" + buttons + "]}]}";
    RegisterUi(registry);
    RegisterEnemies(registry);
    loader = ContentLoader::Create(root, registry);
    // The store has to be in the world before a scene opens, because the settings read the chosen
    // index from it and write the row's values to it during loading.
    world.AddService(store);
    world.MakeCurrent();
    world.scenes().SetSource(loader);
    world.scenes().SetBuildList({"MainMenu"});
  }
  ~DifficultySettingsTest() override { std::filesystem::remove_all(root); }

  // Each call loads the scene again, so the rows get their scene colours back and the start-up
  // selection runs once more on what the store holds. It returns null if loading fails, which
  // callers assert on.
  DifficultySettings* Open() {
    if (!world.scenes().LoadSceneNow("MainMenu")) return nullptr;
    return world.FindFirst<DifficultySettings>();
  }
  // The result of the lookup is used unchecked, so the scene must be open before this is called.
  Button* RowButton(int i) {
    return world.FindByName("DifficultyScreen/Row" + std::to_string(i))->GetComponent<Button>();
  }
  Color RowColour(int i) { return RowButton(i)->GetComponent<Image>()->color; }
  Values Stored() const {
    return {store->GetFloat("enemySoldierHealth"), store->GetFloat("enemySoldierAttackRange"),
            store->GetFloat("enemySoldierListenRange"), store->GetFloat("enemySoldierDamage")};
  }
  // The fallback of -99 is no valid row, so a key that was never written cannot pass for row 0.
  int StoredIndex() const { return store->GetInt("playerselectedLevel", -99); }
  // A sound player, a configuration and the click object, as the main menu has them.
  void AddSounds() {
    world.CreateObject("Configuration")->AddComponent<GameConfiguration>();
    SceneObject* click = world.CreateObject("ButtonClick");
    // The click object stays off while its source is filled in, so the clip and the cleared
    // playOnAwake are set before it wakes and it makes no sound of its own.
    click->SetActive(false);
    auto* source = click->AddComponent<AudioSource>();
    source->clip = AudioClip::Make("click", 0.1);
    source->playOnAwake = false;
    click->SetActive(true);
    world.CreateObject("Sounds")->AddComponent<EasyAudioUtility>();
    store->SetInt("gameSound", 1);
    // Clearing the record lets Clicks count from zero, free of anything played during the set-up.
    world.GetService<AudioSystem>().ClearPlayed();
  }
  std::uint64_t Clicks() { return world.GetService<AudioSystem>().playedCount(); }

  std::filesystem::path root;
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  std::shared_ptr<PreferenceStore> store;
  // Declared last and so destroyed first, while the store, the loader and the registry that it
  // works with still exist.
  World world;
};

TEST_F(DifficultySettingsTest, FirstRunSelectsTheFirstRowAndLogsTheStoredValues) {
  LogCapture log;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(StoredIndex(), 0);
  EXPECT_EQ(Stored(), kRows[0]);
  EXPECT_EQ(RowColour(0), kRed);
  // The selected row cannot be pressed again, while the other rows stay open for a choice.
  EXPECT_FALSE(RowButton(0)->interactable);
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(RowButton(i)->interactable) << i;
    EXPECT_EQ(RowColour(i), kSceneColour) << i;
  }

  std::vector<std::string> lines;
  for (const LogRecord& r : log.Records()) {
    // `rfind` with position 0 matches only at the start of the text, so this drops the scene
    // loader's own line and keeps the messages of the settings.
    if (r.level == LogLevel::Info && r.message.rfind("Loaded scene", 0) != 0)
      lines.push_back(r.message);
  }
  // Comparing the whole list fixes the order and number of the messages as well as their text.
  // Whole numbers appear without a decimal part.
  EXPECT_EQ(lines, (std::vector<std::string>{"difficultlevel 0", "enemy hit points :  60",
                                             "enemy attack range :  15", "enemy listen range :  10",
                                             "enemy damage :  1.5"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DifficultySettingsTest, PressingARowMovesTheSelection) {
  struct Case {
    int stored;
    int pressed;
  };
  for (const Case& c : {Case{0, 2}, Case{2, 1}, Case{1, 3}}) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + ", pressed " + std::to_string(c.pressed));
    // The index is stored before Open because the start-up selection reads it then. Later cases
    // reuse the same store and overwrite what the last press left there.
    store->SetInt("playerselectedLevel", c.stored);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Stored(), kRows[static_cast<std::size_t>(c.stored)]) << "the start-up writes it";
    EXPECT_EQ(RowColour(c.stored), kRed);

    ASSERT_TRUE(RowButton(c.pressed)->Click());
    EXPECT_EQ(StoredIndex(), c.pressed);
    EXPECT_EQ(Stored(), kRows[static_cast<std::size_t>(c.pressed)]);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // For stored 2 and pressed 1, row 1 is red, row 2 has been left and is black, and rows 0 and
      // 3 were never selected since loading, so they keep the scene colour.
      const Color expected = i == c.pressed ? kRed : i == c.stored ? Color::Black() : kSceneColour;
      EXPECT_EQ(RowColour(i), expected);
      EXPECT_EQ(RowButton(i)->interactable, i != c.pressed);
    }
    EXPECT_FALSE(RowButton(c.pressed)->Click()) << "the selected row's button is locked";
  }
}

TEST_F(DifficultySettingsTest, SelectingTheCurrentRowAgainWritesItAgainAndClicks) {
  // The sound objects come before Open so that the start-up selection is heard and counted as
  // well.
  AddSounds();
  DifficultySettings* settings = Open();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Clicks(), 1u) << "the start-up selects too";
  // A value that no row contains; it disappears only if the second selection really writes the row
  // again.
  store->SetFloat("enemySoldierHealth", 1.0f);
  const Json index = 0;
  // Row 0's button is locked, so a press could not select it. Calling the method by name through
  // the registry gets round the button.
  ASSERT_TRUE(registry.Call(*settings, "setDifficulty", &index));
  EXPECT_EQ(Stored(), kRows[0]);
  EXPECT_EQ(RowColour(0), kRed);
  EXPECT_FALSE(RowButton(0)->interactable);
  ASSERT_EQ(Clicks(), 2u);
  EXPECT_EQ(world.GetService<AudioSystem>().played().back().clip, "click");
}

TEST_F(DifficultySettingsTest, WithoutASoundPlayerTheChoiceIsStillWritten) {
  ASSERT_NE(Open(), nullptr);
  // The capture begins after the start-up, so the damage line found below must come from the
  // press.
  LogCapture log;
  ASSERT_TRUE(RowButton(3)->Click());
  EXPECT_EQ(Stored(), (Values{100, 30, 20, 2})) << "a new row's values";
  EXPECT_TRUE(log.Contains(LogLevel::Info, "enemy damage :  2"));
  EXPECT_EQ(Clicks(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DifficultySettingsTest, AnIndexOutsideTheTableChangesNothing) {
  DifficultySettings* settings = Open();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(RowButton(2)->Click());
  // Four is the first index past the four rows and -1 lies just below them, so both ends of the
  // range are tested.
  for (int bad : {4, -1}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    settings->setDifficulty(bad);
    settings->setDifficulty(bad);
    // Two calls with one index give one error, yet the second bad index is reported in its turn:
    // the message is held back per index, not for the whole component.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "reported once";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "gameDifficulty[" + std::to_string(bad) + "]"));
    EXPECT_EQ(StoredIndex(), 2);
    EXPECT_EQ(Stored(), kRows[2]);
    EXPECT_EQ(RowColour(2), kRed);
  }
}

TEST_F(DifficultySettingsTest, AStoredIndexOutsideTheTableFallsBackToTheFirstRow) {
  // Only 0 to 3 exist. The start-up replaces the 9 in the store with 0 and gives a warning,
  // whereas setDifficulty with a bad index logs an error and keeps the current choice.
  store->SetInt("playerselectedLevel", 9);
  LogCapture log;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(StoredIndex(), 0);
  EXPECT_EQ(Stored(), kRows[0]);
  EXPECT_EQ(RowColour(0), kRed);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(DifficultySettingsTest, RowsWithoutAButtonOrImageAreReportedAndStillSelectable) {
  SceneObject* object = world.CreateObject("Difficulty");
  // The object stays off until its table is filled, so the settings never wake with an empty
  // table.
  object->SetActive(false);
  auto* settings = object->AddComponent<DifficultySettings>();
  auto* bare = world.CreateObject("Bare")->AddComponent<Button>();  // no image of its own
  // Rows 0 and 2 have no button and row 1 has a button without an Image, which makes three
  // separate problems across three rows.
  settings->gameDifficulty.resize(3);
  settings->gameDifficulty[1]._button = bare;
  settings->gameDifficulty[2].enemySoldierHealth = 150.0f;
  LogCapture log;
  object->SetActive(true);
  settings->setDifficulty(2);
  settings->setDifficulty(1);
  EXPECT_EQ(StoredIndex(), 1);
  // Row 1 keeps the default health of 100, which must replace the 150 that selecting row 2 stored
  // just before.
  EXPECT_EQ(store->GetFloat("enemySoldierHealth"), 100.0f);
  EXPECT_FALSE(bare->interactable);
  const std::vector<LogRecord> records = log.Records();
  std::vector<std::string> errors;
  for (const LogRecord& r : records) {
    if (r.level == LogLevel::Error) errors.push_back(r.message);
  }
  // Two selections follow the waking, yet there are exactly three errors, one for each problem, so
  // nothing is reported twice.
  ASSERT_EQ(errors.size(), 3u) << "each problem once";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "gameDifficulty[0]._button is not set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "gameDifficulty[2]._button is not set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "gameDifficulty[1]._button (its Image)"));
}

TEST_F(DifficultySettingsTest, SoldiersStartingLaterTakeTheChosenRow) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(RowButton(2)->Click());
  struct Case {
    const char* name;
    EnemyKind kind;
  };
  for (const Case& c : {Case{"Soldier", EnemyKind::Soldier}, Case{"Dog", EnemyKind::Dog}}) {
    SCOPED_TRACE(c.name);
    SceneObject* enemy = world.CreateObject(c.name);
    auto* record = enemy->AddComponent<EnemyDamage>();
    auto* ai = enemy->AddComponent<EnemyAI>();
    ai->kind = c.kind;
    // A fresh component holds the untouched defaults, which is what the dog must still have after
    // its first frame.
    const EnemyAI own;
    // The stored difficulty is taken on the enemy's first frame, so the kind has to be set before
    // this step.
    world.Step();
    if (c.kind == EnemyKind::Soldier) {
      EXPECT_EQ(record->hitPoints, 150.0f);
      EXPECT_EQ(ai->attackRange, 45.0f);
      // A soldier's shooting range is half its attack range: 45 / 2 = 22.5.
      EXPECT_EQ(ai->shootingRange, 22.5f);
      EXPECT_EQ(ai->listenRange, 30.0f);
      EXPECT_EQ(ai->damage, 5.0f);
      EXPECT_EQ(ai->noticeSeconds, 0.5f);
      EXPECT_EQ(ai->aimSeconds, 0.25f);
      EXPECT_EQ(ai->accuracy, 0.75f);
    } else {
      EXPECT_EQ(record->hitPoints, EnemyDamage().hitPoints);
      EXPECT_EQ(ai->attackRange, own.attackRange);
      EXPECT_EQ(ai->damage, own.damage);
      EXPECT_EQ(ai->noticeSeconds, own.noticeSeconds);
      EXPECT_EQ(ai->accuracy, own.accuracy);
    }
  }
  // A row that does not say keeps a normal soldier's reaction and aim.
  ASSERT_TRUE(RowButton(0)->Click());
  SceneObject* enemy = world.CreateObject("Soldier");
  enemy->AddComponent<EnemyDamage>();
  auto* ai = enemy->AddComponent<EnemyAI>();
  world.Step();
  // A default row supplies the expected values, so the test keeps working if those defaults are
  // changed.
  const DifficultySettings::difficulty row;
  EXPECT_EQ(ai->noticeSeconds, row.enemySoldierNoticeSeconds);
  EXPECT_EQ(ai->aimSeconds, row.enemySoldierAimSeconds);
  EXPECT_EQ(ai->accuracy, row.enemySoldierAccuracy);
}

}  // namespace
}  // namespace lw
