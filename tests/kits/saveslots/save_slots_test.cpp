/*
 * Runs the save-slot service against a real SQLite file in a temporary directory of its own for
 * each test. A test usually changes a small scene, saves it to a numbered slot, changes or
 * destroys something, then loads and steps the world before looking at the result. Several tests
 * reach past the service, with SQL on the slots table or by overwriting the file, to tell damage
 * that makes a slot read as empty from damage met only while restoring. Objects are looked up by
 * name again after a load, because pointers taken before it may be gone.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/save_slots.h"

namespace lw {
namespace {

// "Level": a player and a guard, each with a TransformSaver; the guard starts at (5, 0, 5).
class LevelSource : public SceneSource {
 public:
  // The scene name is ignored, so any name asked for gives the same two objects. Nothing is
  // created here; the objects appear when Build is given the world and the scene.
  std::unique_ptr<PreparedScene> Prepare(const std::string&) override {
    struct Level : PreparedScene {
      void Build(World& world, Scene& scene) override {
        world.CreateObject("Player", scene)->AddComponent<TransformSaver>();
        SceneObject* guard = world.CreateObject("Guard", scene);
        guard->transform().SetPosition({5, 0, 5});
        guard->AddComponent<TransformSaver>();
      }
    };
    return std::make_unique<Level>();
  }
};

class SaveSlotsTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart and the test name keeps tests within one run apart,
  // so no two share a database.
  SaveSlotsTest()
      : dir(std::filesystem::temp_directory_path() /
            ("lw_slots_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir);
    // A slot counts as a saved game only while its scene is in this list, which is why a row
    // renamed to 'Removed' later reads as empty.
    world.scenes().SetBuildList({"Level", "MainMenu"});
    world.scenes().SetSource(std::make_shared<LevelSource>());
    world.scenes().LoadSceneNow("Level");
    slots.Open(dir);
  }
  // This body runs before the members are destroyed, so the directory goes while world still
  // exists.
  ~SaveSlotsTest() override { std::filesystem::remove_all(dir); }

  // Opens a second connection beside the one the service holds, so the row changes without the
  // service being told. A failed ASSERT here leaves only this helper; the calling test goes on.
  void Sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "slots.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::filesystem::path dir;
  World world;
  // A reference to a service that world owns, so it must stay declared after world: members are
  // initialized in declaration order.
  SaveSlots& slots = world.GetService<SaveSlots>();
};

TEST_F(SaveSlotsTest, LoadingUndoesWhatHappenedAfterTheSave) {
  world.FindByName("Player")->transform().SetPosition({3, 0, 4});
  ASSERT_TRUE(slots.Save(2));

  world.FindByName("Player")->transform().SetPosition({10, 0, 0});
  // Destroy, unlike DestroyImmediate, needs the following step before the guard is gone.
  world.Destroy(world.FindByName("Guard"));
  world.Step();
  ASSERT_EQ(world.FindByName("Guard"), nullptr);

  // A true result says only that the load was accepted; the restored objects are looked at after
  // one more step.
  ASSERT_TRUE(slots.Load(2));
  world.Step();
  SceneObject* player = world.FindByName("Player");
  ASSERT_NE(player, nullptr);
  // Build leaves the player at the origin, so (3, 0, 4) can come only from the saved row. The
  // guard's (5, 0, 5) would also come from Build alone.
  EXPECT_EQ(player->transform().position(), glm::vec3(3, 0, 4));
  ASSERT_NE(world.FindByName("Guard"), nullptr) << "the kill after the save is undone";
  EXPECT_EQ(world.FindByName("Guard")->transform().position(), glm::vec3(5, 0, 5));
}

TEST_F(SaveSlotsTest, HasSavedGameForEmptyWrittenAndBrokenSlots) {
  ASSERT_TRUE(slots.Save(1));
  ASSERT_TRUE(slots.Save(2));
  ASSERT_TRUE(slots.Save(3));
  ASSERT_TRUE(slots.Save(4));
  Sql("UPDATE slots SET data = '{not json' WHERE slot = 2");
  Sql("UPDATE slots SET version = 99 WHERE slot = 3");
  Sql("UPDATE slots SET scene = 'Removed' WHERE slot = 4");
  struct Case {
    int slot;
    bool saved;
    // Null means that no message is looked for, not that none may appear.
    const char* logged;
  };
  const Case cases[] = {
      {1, true, nullptr},
      {2, false, "Save slot 2 is damaged"},
      {3, false, "Save slot 3 was written by another version"},
      {4, false, nullptr},  // its scene is no longer in the game
      {5, false, nullptr},
      {0, false, nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so an error about one slot cannot satisfy the check for the
    // next.
    LogCapture log;
    EXPECT_EQ(slots.HasSavedGame(c.slot), c.saved) << c.slot;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.slot;
    }
  }
  LogCapture log;
  EXPECT_FALSE(slots.Load(2));
  // Gives a scene change queued by mistake the chance to happen before the active scene is
  // checked.
  world.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no saved game in slot 2"));
  EXPECT_EQ(world.scenes().activeSceneName(), "Level");
}

TEST_F(SaveSlotsTest, SlotsOutliveTheGameAndABrokenFileIsMovedAside) {
  ASSERT_TRUE(slots.Save(1));
  {
    World other;
    // This world gets no scene source: asking about a slot and reading its summary need the
    // scene's name, not its contents.
    other.scenes().SetBuildList({"Level"});
    SaveSlots& again = other.GetService<SaveSlots>();
    again.Open(dir);
    EXPECT_TRUE(again.HasSavedGame(1));
    ASSERT_TRUE(again.Summary(1));
    EXPECT_EQ(again.Summary(1)->scene, "Level");
  }
  slots.Open({});  // let go of the file
  // Plain text lacks the header that a SQLite file starts with, so the next Open cannot take it
  // for an empty or older database.
  std::ofstream(dir / "slots.db", std::ios::trunc) << "this is not a database at all";
  LogCapture log;
  slots.Open(dir);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be read"));
  // The earlier save went away with the old file; it is not carried over into the fresh one.
  EXPECT_FALSE(slots.HasSavedGame(1));
  EXPECT_TRUE(slots.Save(1)) << "a fresh file takes new saves";
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Comparing with 0 makes this a prefix test, which accepts whatever follows the dash. The new
    // slots.db in the same directory does not match.
    movedAside |= entry.path().filename().string().find("slots.db.corrupt-") == 0;
  }
  EXPECT_TRUE(movedAside);
}

// Matches anywhere in the name, so -wal and -shm companions are returned together with the
// databases and the caller has to separate them. Sorting is needed for a stable result because
// directory order is unspecified.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(SaveSlotsTest, SlotNumbersFromZeroToTheLimitSaveAndLoadAlike) {
  struct Case {
    int slot;
    bool valid;
  };
  const Case cases[] = {{0, true},
                        {1, true},
                        {SaveSlots::kMaxSlot, true},
                        {-1, false},
                        {SaveSlots::kMaxSlot + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // The slot number doubles as the x coordinate, so slot 1 stores (1, 0, 1) and a load that read
    // another slot's row would show.
    world.FindByName("Player")->transform().SetPosition({static_cast<float>(c.slot), 0, 1});
    LogCapture log;
    EXPECT_EQ(slots.Save(c.slot), c.valid);
    EXPECT_EQ(slots.HasSavedGame(c.slot), c.valid);
    // Covers both calls above: a number out of range must log an error, and a valid one must log
    // none.
    EXPECT_EQ(log.Count(LogLevel::Error) > 0, !c.valid);
    if (!c.valid) continue;
    // No case saves this position, so the check below passes only if Load really moved the player.
    world.FindByName("Player")->transform().SetPosition({-5, 0, 0});
    ASSERT_TRUE(slots.Load(c.slot));
    world.Step();
    EXPECT_EQ(world.FindByName("Player")->transform().position(),
              glm::vec3(static_cast<float>(c.slot), 0, 1));
  }
}

// Rows a damaged page or a hand edit could leave. None may crash or reach the savers as
// nonsense: the slot reads as empty, or the saver keeps the scene's placement, with an error.
TEST_F(SaveSlotsTest, TamperedSlotsGiveAnErrorAndTheScenesState) {
  struct Case {
    const char* name;
    const char* update;  // SQL run on slot 1 after a good save
    const char* logged;
    bool loads;  // the slot still counts as a saved game
  };
  // The first four rows still hold a JSON object, so the slot counts as saved and the fault is met
  // when the saver reads its own part. The others fail before any saver is involved. 1e300 is a
  // valid JSON number but far above a float's limit of about 3.4e38. Text in the version column
  // works because SQLite columns accept values of other types.
  const Case cases[] = {
      {"huge coordinate", "data = '{\"Player\":{\"position\":[1e300,0,0],\"rotation\":[0,0,0]}}'",
       "unreadable", true},
      {"coordinate of the wrong kind",
       "data = '{\"Player\":{\"position\":[\"a\",0,0],\"rotation\":[0,0,0]}}'", "unreadable", true},
      {"too few coordinates", "data = '{\"Player\":{\"position\":[0,0],\"rotation\":[0,0,0]}}'",
       "unreadable", true},
      {"state of the wrong kind", "data = '{\"Player\":\"here\"}'", "unreadable", true},
      {"truncated data", "data = '{\"Player\":{\"posi'", "is damaged", false},
      {"data not an object", "data = '[1,2,3]'", "is damaged", false},
      {"data as bytes", "data = X'00FF10'", "is damaged", false},
      {"empty scene", "scene = ''", "is damaged", false},
      {"version as text", "version = 'one'", "another version", false},
      {"huge version", "version = 1e300", "another version", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a newly built scene, whatever the case before left behind.
    world.scenes().LoadSceneNow("Level");
    world.FindByName("Player")->transform().SetPosition({3, 0, 4});
    ASSERT_TRUE(slots.Save(1));
    // The fragment is joined into the statement because it names a column as well as a value,
    // which a bound parameter cannot do.
    Sql(std::string("UPDATE slots SET ") + c.update + " WHERE slot = 1");
    LogCapture log;
    EXPECT_EQ(slots.HasSavedGame(1), c.loads);
    if (c.loads) {
      ASSERT_TRUE(slots.Load(1));
      world.Step();
      // The player stood at (3, 0, 4) before the load, so the origin shows both that the scene was
      // rebuilt and that no part of the bad state was applied.
      EXPECT_EQ(world.FindByName("Player")->transform().position(), glm::vec3(0, 0, 0))
          << "the scene's placement stays";
    } else {
      EXPECT_FALSE(slots.Load(1));
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
  }
}

// A truncated or damaged slots.db is found on opening, not by the next save writing into it;
// it is moved aside with its WAL files, and a second one in the same second keeps the first.
TEST_F(SaveSlotsTest, DamagedFileIsFoundOnOpeningAndEveryCopyIsKept) {
  const std::filesystem::path file = dir / "slots.db";
  std::vector<std::string> damaged;
  // The second round saves into the fresh file that the first round's Open made, so it also proves
  // that this file works.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Forty rows make the file big enough that its first half keeps a valid header while pages the
    // header counts are missing.
    for (int slot = 0; slot < 40; ++slot) ASSERT_TRUE(slots.Save(slot));
    slots.Open({});  // let go of the file, which checkpoints it
    const auto size = std::filesystem::file_size(file);
    ASSERT_GT(size, 8192u);
    std::filesystem::resize_file(file, size / 2);
    // Appending to the path gives slots.db-wal, the name SQLite looks for. It is written after the
    // close, since closing the last connection removes the WAL.
    std::ofstream(std::filesystem::path(file) += "-wal") << "stale wal " << round;
    // The size stands for the file's identity. Equal sizes do no harm: two kept files still give
    // two entries, an overwritten one gives only one.
    damaged.push_back(std::to_string(std::filesystem::file_size(file)));

    LogCapture log;
    // Open still succeeds, because the damaged file is out of the way and a new one takes its
    // place.
    EXPECT_TRUE(slots.Open(dir));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "slots.db"));
    EXPECT_FALSE(slots.HasSavedGame(1));
    EXPECT_FALSE(slots.savingOff());
    EXPECT_TRUE(slots.Save(1)) << "a fresh file takes new saves";
  }
  const auto aside = MovedAside(dir);
  std::vector<std::string> databases;
  int wals = 0;
  for (const auto& path : aside) {
    const std::string name = path.filename().string();
    if (name.ends_with("-wal")) {
      ++wals;
    } else if (!name.ends_with("-shm")) {
      databases.push_back(std::to_string(std::filesystem::file_size(path)));
    }
  }
  // Sizes sort as text, so "12288" comes before "8192"; that is fine as long as both lists are
  // sorted the same way.
  std::sort(damaged.begin(), damaged.end());
  std::sort(databases.begin(), databases.end());
  EXPECT_EQ(databases, damaged) << "both damaged files are kept";
  EXPECT_EQ(wals, 2) << "each went with its WAL";
}

// A data directory that cannot be made (or written) keeps no save in memory pretending it is
// saved: Save says it failed and why.
TEST_F(SaveSlotsTest, UnwritableDirectoryTurnsSavingOffAndSavesFail) {
  std::filesystem::create_directories(dir);
  // A regular file in the parent's place makes creating the directory fail for every user, even
  // one whom permission bits would not stop.
  std::ofstream(dir / "file") << "not a directory";
  LogCapture log;
  EXPECT_FALSE(slots.Open(dir / "file" / "data"));
  // The fixture had already opened a good directory; a failed Open must not leave saves going
  // there.
  EXPECT_TRUE(slots.savingOff());
  EXPECT_FALSE(slots.Save(1));
  EXPECT_NE(slots.lastError().find("saving is off"), std::string::npos) << slots.lastError();
  EXPECT_FALSE(slots.HasSavedGame(1));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Saving slot 1 failed"));
}

// Slot 1 holds x = 1, then x = 2, and the first undo returns it to 1. Slot 2 was empty before its
// save, so undoing that empties it again. The third undo fails although slot 1's first save was
// never undone: history goes back one save.
TEST_F(SaveSlotsTest, UndoPutsBackWhatTheSlotHeld) {
  world.FindByName("Player")->transform().SetPosition({1, 0, 0});
  ASSERT_TRUE(slots.Save(1));
  world.FindByName("Player")->transform().SetPosition({2, 0, 0});
  ASSERT_TRUE(slots.Save(1));
  ASSERT_TRUE(slots.UndoLastSave());
  ASSERT_TRUE(slots.Save(2));
  ASSERT_TRUE(slots.UndoLastSave());
  EXPECT_FALSE(slots.UndoLastSave()) << "one undo per save";
  EXPECT_FALSE(slots.HasSavedGame(2));
  ASSERT_TRUE(slots.Load(1));
  world.Step();
  EXPECT_EQ(world.FindByName("Player")->transform().position(), glm::vec3(1, 0, 0));
}

// What a slot's row holds, read straight from the file.
nlohmann::json StoredSavers(const std::filesystem::path& db, int slot) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(handle, "SELECT data FROM slots WHERE slot = ?", -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, slot);
  std::string data;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    // SQLite owns this text and frees it on finalize, so it is copied into the string first.
    data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  // With exceptions off, broken text or a missing row gives a discarded value instead of a throw.
  return nlohmann::json::parse(data, nullptr, false);
}

TEST_F(SaveSlotsTest, EverySaverOfTheSceneIsSavedSwitchedOffOrNot) {
  // With no scene given, the object goes into the active scene, the one that Save covers.
  auto add = [&](const char* name, glm::vec3 at) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    return o;
  };
  SceneObject* reserve = add("Reserve", {7, 0, 7});
  reserve->SetActive(false);  // never woken
  // Added after the object is switched off; the other order would wake the saver first.
  reserve->AddComponent<TransformSaver>();
  add("Off", {1, 0, 0})->AddComponent<TransformSaver>()->SetEnabled(false);
  // An explicit saveKey replaces the object's name as the key, so the two twins collide although
  // their names differ.
  add("TwinA", {2, 0, 0})->AddComponent<TransformSaver>()->saveKey = "twin";
  add("TwinB", {3, 0, 0})->AddComponent<TransformSaver>()->saveKey = "twin";
  SceneObject* gone = add("Gone", {4, 0, 0});
  gone->AddComponent<TransformSaver>();
  // Removed at once, because no step runs between here and the save.
  world.DestroyImmediate(gone);
  SceneObject* elsewhere = world.CreateObject("Elsewhere", world.scenes().persistentScene());
  elsewhere->AddComponent<TransformSaver>();

  LogCapture log;
  ASSERT_TRUE(slots.Save(3));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Two savers share the key 'twin'"));
  const nlohmann::json saved = StoredSavers(dir / "slots.db", 3);
  std::vector<std::string> keys;
  for (const auto& item : saved.items()) keys.push_back(item.key());
  // The JSON object iterates in byte order of its keys, where capitals come before small letters,
  // so "twin" is last.
  EXPECT_EQ(keys, (std::vector<std::string>{"Guard", "Off", "Player", "Reserve", "twin"}))
      << "only the active scene's savers, the destroyed one gone";
  EXPECT_EQ(saved["twin"]["position"], nlohmann::json({2.0, 0.0, 0.0})) << "the first made wins";
  EXPECT_EQ(saved["Reserve"]["active"], false);

  // A saver that never woke gets its state back too.
  reserve->transform().SetPosition({9, 9, 9});
  // Switched on so that Restore has something to switch off. Restore works on the running scene,
  // so the pointer stays usable.
  reserve->SetActive(true);
  ASSERT_TRUE(slots.Restore(3));
  EXPECT_EQ(reserve->transform().position(), glm::vec3(7, 0, 7));
  EXPECT_FALSE(reserve->activeSelf());
}

}  // namespace
}  // namespace lw
