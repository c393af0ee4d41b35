// A designer saves a scene while the game runs: the scene comes back as the file now says, the
// player stays where they stood, and a file with problems is refused, leaving the game as it was.

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/content_watcher.h"
#include "app/game_app.h"
#include "app/registration.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

// Rewrites content files underneath a ContentWatcher or a running headless GameApp, then checks
// what the next poll or frame makes of them. The fixture registers the components and lays out
// build.json and one scene. A test builds its own GameApp from Options, starts it and runs a frame
// before it edits anything. Results are read back through Find, which looks objects up by name,
// and through the captured log.
constexpr float kReloadFrame = 1.0f / 60.0f;

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
// closed before the next poll or frame looks at the file.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The extra text lands straight after the Crate object, so it must bring its own leading comma; an
// empty string leaves a valid list of two objects.
std::string Scene(const std::string& extra) {
  return R"({ "objects": [
  { "name": "Player", "tag": "Player", "position": [0, 0, 0] },
  { "name": "Crate", "position": [2, 0, 2] })" +
         extra + "\n] }";
}

TEST(ContentWatcher, ReportsWhatChangedAppearedAndWentOnlyOncePerChange) {
  test::ScratchDir dir("lw-watch-test");
  Write(dir.path() / "scenes/A.json", "{}");
  Write(dir.path() / "templates/t.json", "{}");
  Write(dir.path() / "films/ignored.json", "{}");
  ContentWatcher watcher(dir.path(), std::chrono::milliseconds(0));
  const auto now = ContentWatcher::Clock::now();
  EXPECT_TRUE(watcher.Poll(now).empty()) << "what was there at the start is not a change";

  // One byte longer than before, so the file differs in size even if both writes fall within one
  // tick of the file system's clock.
  Write(dir.path() / "scenes/A.json", "{ }");
  Write(dir.path() / "resources/Prefabs/p.json", "{}");
  std::filesystem::remove(dir.path() / "templates/t.json");
  Write(dir.path() / "films/ignored.json", "{ }");
  Write(dir.path() / "scenes/notes.txt", "x");
  // One file added, one changed and one removed, in path order. The edits under films and the .txt
  // file must not show up.
  EXPECT_EQ(watcher.Poll(now), (std::vector<std::string>{"resources/Prefabs/p.json",
                                                         "scenes/A.json", "templates/t.json"}));
  EXPECT_TRUE(watcher.Poll(now).empty());

  ContentWatcher slow(dir.path(), std::chrono::hours(1));
  (void)slow.Poll(now);
  // The slow watcher was polled at now with an interval of one hour, so the poll a minute later
  // reports nothing. The change is held over, not lost: the poll at two hours returns it.
  Write(dir.path() / "scenes/A.json", "{  }");
  EXPECT_TRUE(slow.Poll(now + std::chrono::minutes(1)).empty()) << "not before the interval";
  EXPECT_EQ(slow.Poll(now + std::chrono::hours(2)).size(), 1u);
}

class ContentReload : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents(ComponentRegistry::Global());
    Write(dir.path() / "build.json", R"({"scenes": ["Yard"]})");
    Write(scene(), Scene(""));
  }
  std::filesystem::path scene() const { return dir.path() / "scenes/Yard.json"; }
  LaunchOptions Options(bool watch) const {
    LaunchOptions o;
    o.headless = true;
    o.inMemoryPrefs = true;
    o.contentDir = dir.path();
    o.dataDir = dir.path() / "data";
    o.watchContent = watch;
    // With no interval to wait out, the very next Frame can notice an edit and the tests need no
    // sleeping.
    o.watchInterval = std::chrono::milliseconds(0);
    return o;
  }
  static SceneObject* Find(GameApp& game, const std::string& name) {
    for (SceneObject* o : game.world().AllObjects(true)) {
      if (o->name() == name) return o;
    }
    return nullptr;
  }

  test::ScratchDir dir{"lw-reload-test"};
};

TEST_F(ContentReload, ASavedSceneComesBackWithThePlayerWhereTheyStood) {
  GameApp game(Options(true), ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Frame(kReloadFrame));
  // Away from the file's [0, 0, 0], so a player put back at the file's position would be noticed.
  Find(game, "Player")->transform().SetPosition({5, 0, 3});

  Write(scene(), Scene(R"(,
  { "name": "Barrel", "position": [4, 0, 4] })"));
  ASSERT_TRUE(game.Frame(kReloadFrame));
  ASSERT_NE(Find(game, "Barrel"), nullptr) << "the scene was read again";
  const glm::vec3 at = Find(game, "Player")->transform().position();
  EXPECT_EQ(at, glm::vec3(5, 0, 3));
}

TEST_F(ContentReload, AFileWithProblemsIsRefusedAndTheGameGoesOn) {
  GameApp game(Options(true), ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Frame(kReloadFrame));
  // Kept across the frames on purpose: finding the same pointer later shows that the scene was not
  // rebuilt.
  SceneObject* crate = Find(game, "Crate");
  ASSERT_NE(crate, nullptr);

  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  // The first text stops after 40 characters, inside the Player object, so it is not valid JSON.
  // The second parses but misspells a component type, and the log must mention the correct
  // spelling.
  const Case cases[] = {
      {"cut short", Scene("").substr(0, 40), "Yard.json"},
      {"unknown component", Scene(R"(,
  { "name": "Barrel", "components": [ { "type": "BoxColider" } ] })"),
       "BoxCollider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Write(scene(), c.text);
    ASSERT_TRUE(game.Frame(kReloadFrame));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is not reloaded"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged));
    EXPECT_EQ(Find(game, "Crate"), crate) << "the running scene is left alone";
    EXPECT_EQ(Find(game, "Barrel"), nullptr);
  }
}

TEST_F(ContentReload, HeadlessRunsDoNotWatchUnlessAsked) {
  LaunchOptions options = Options(true);
  // Leaves the option unset, which differs from an explicit false: the headless default has to
  // decide.
  options.watchContent.reset();
  GameApp game(options, ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Frame(kReloadFrame));
  Write(scene(), Scene(R"(,
  { "name": "Barrel" })"));
  ASSERT_TRUE(game.Frame(kReloadFrame));
  EXPECT_EQ(Find(game, "Barrel"), nullptr);
}

TEST_F(ContentReload, ShortOfMemoryTheGameLetsGoOfWhatItReadAndReadsItAgainWhenNeeded) {
  // Templates are read once and kept; a scene is read each time it loads.
  Write(dir.path() / "templates/crate.json", R"({ "objects": [ { "name": "Crate" } ] })");
  Write(scene(), Scene(R"(,
  { "template": "templates/crate.json", "name": "Spare" })"));
  // Watching is off, so a reload cannot be what picks up the new template.
  GameApp game(Options(false), ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Frame(kReloadFrame));
  Write(dir.path() / "templates/crate.json",
        R"({ "objects": [ { "name": "Crate", "children": [ { "name": "Lid" } ] } ] })");
  ASSERT_TRUE(game.world().scenes().LoadSceneNow("Yard"));
  EXPECT_EQ(Find(game, "Lid"), nullptr) << "the template as it was first read";

  LogCapture log;
  game.ReleaseCaches();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "short of memory"));
  EXPECT_NE(Find(game, "Spare"), nullptr) << "the running scene is kept";
  ASSERT_TRUE(game.world().scenes().LoadSceneNow("Yard"));
  EXPECT_NE(Find(game, "Lid"), nullptr) << "read again from the file";
}

}  // namespace
}  // namespace lw
