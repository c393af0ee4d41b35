#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/save_slots.h"

namespace lw {
namespace {

// "Level": a player and a guard, each with a TransformSaver; the guard starts at (5, 0, 5).
class LevelSource : public SceneSource {
 public:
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
  SaveSlotsTest()
      : dir(std::filesystem::temp_directory_path() /
            ("lw_slots_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir);
    world.scenes().SetBuildList({"Level", "MainMenu"});
    world.scenes().SetSource(std::make_shared<LevelSource>());
    world.scenes().LoadSceneNow("Level");
    slots.Open(dir);
  }
  ~SaveSlotsTest() override { std::filesystem::remove_all(dir); }

  void Sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "slots.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::filesystem::path dir;
  World world;
  SaveSlots& slots = world.GetService<SaveSlots>();
};

TEST_F(SaveSlotsTest, LoadingUndoesWhatHappenedAfterTheSave) {
  world.FindByName("Player")->transform().SetPosition({3, 0, 4});
  ASSERT_TRUE(slots.Save(2));

  world.FindByName("Player")->transform().SetPosition({10, 0, 0});
  world.Destroy(world.FindByName("Guard"));
  world.Step();
  ASSERT_EQ(world.FindByName("Guard"), nullptr);

  ASSERT_TRUE(slots.Load(2));
  world.Step();
  SceneObject* player = world.FindByName("Player");
  ASSERT_NE(player, nullptr);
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
    LogCapture log;
    EXPECT_EQ(slots.HasSavedGame(c.slot), c.saved) << c.slot;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.slot;
    }
  }
  LogCapture log;
  EXPECT_FALSE(slots.Load(2));
  world.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no saved game in slot 2"));
  EXPECT_EQ(world.scenes().activeSceneName(), "Level");
}

TEST_F(SaveSlotsTest, SlotsOutliveTheGameAndABrokenFileIsMovedAside) {
  ASSERT_TRUE(slots.Save(1));
  {
    World other;
    other.scenes().SetBuildList({"Level"});
    SaveSlots& again = other.GetService<SaveSlots>();
    again.Open(dir);
    EXPECT_TRUE(again.HasSavedGame(1));
    ASSERT_TRUE(again.Summary(1));
    EXPECT_EQ(again.Summary(1)->scene, "Level");
  }
  slots.Open({});  // let go of the file
  std::ofstream(dir / "slots.db", std::ios::trunc) << "this is not a database at all";
  LogCapture log;
  slots.Open(dir);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be read"));
  EXPECT_FALSE(slots.HasSavedGame(1));
  EXPECT_TRUE(slots.Save(1)) << "a fresh file takes new saves";
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    movedAside |= entry.path().filename().string().find("slots.db.corrupt-") == 0;
  }
  EXPECT_TRUE(movedAside);
}

}  // namespace
}  // namespace lw
