// Saves under failure: the game killed at any moment, a full disk, a read-only data directory,
// too few file descriptors and two copies at once. Each runs the save-loop driver as the game
// and then checks that the preferences and every slot open and hold whole frames, no older
// than what the driver reported as written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "tests/storage/save_loop_state.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace storage_test;

class TempDir : public test::ScratchDir {
 public:
  TempDir() : ScratchDir("lw-storage-test") {}
};

std::vector<fs::path> MovedAside(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// What a driver run reported as written.
struct Reported {
  std::string status;  // "on" or "off <reason>"
  std::string end;     // empty when killed before its last frame
  int lastFrame = 0;
  std::map<int, int> lastSave;  // slot -> frame
  void Parse(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      if (lines.eof() && !output.ends_with('\n')) break;  // cut off by the kill
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "P") {
        in >> lastFrame;
      } else if (tag == "S") {
        int slot = 0;
        int frame = 0;
        in >> slot >> frame;
        lastSave[slot] = frame;
      } else if (tag == "status") {
        status = line.substr(7);
      } else if (tag == "end") {
        end = line.substr(4);
      }
    }
  }
};

// The driver, started with its standard output on a pipe; killed if still running at the end.
class Driver {
 public:
  Driver(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {LW_SAVE_LOOP_DRIVER, dir.string()});
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Driver() {
    if (pid_ > 0) Kill();
    if (out_ >= 0) ::close(out_);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  // Reads until a line starting with `prefix` arrived or `timeout` passed.
  bool WaitFor(std::string_view prefix, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::size_t at = output_.find(prefix);
      while (at != std::string::npos && at != 0 && output_[at - 1] != '\n') {
        at = output_.find(prefix, at + 1);
      }
      if (at != std::string::npos) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      if (!ReadSome()) return false;
    }
  }
  int Kill() {
    ::kill(pid_, SIGKILL);
    return Wait();
  }
  // Waits for the end; returns the wait status.
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  Reported reported() const {
    Reported r;
    r.Parse(output_);
    return r;
  }

 private:
  bool ReadSome() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

bool EndedNormally(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frame a slot's row holds, read without the kit so that the check does not lean on it;
// nothing when the slot is missing, and -1 when its contents are not one whole save.
std::optional<int> SlotFrame(const fs::path& dir, int slot) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "slots.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  sqlite3_stmt* stmt = nullptr;
  std::optional<int> frame;
  if (sqlite3_prepare_v2(db, "SELECT data FROM slots WHERE slot = ?", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    frame = -1;
  } else {
    sqlite3_bind_int(stmt, 1, slot);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const nlohmann::json data = nlohmann::json::parse(text ? text : "", nullptr, false);
      const nlohmann::json* state =
          data.is_object() && data.contains(kSaverName) ? &data[kSaverName] : nullptr;
      frame = -1;
      if (state && state->is_object() && (*state)["frame"].is_number_integer() &&
          (*state)["payload"].is_string()) {
        const int f = (*state)["frame"].get<int>();
        if ((*state)["payload"].get<std::string>() == Payload(f, 6000)) frame = f;
      }
    } else if (rc != SQLITE_DONE) {
      frame = -1;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return frame;
}

// What a data directory holds, after checking that it opens cleanly and that it is whole.
struct Held {
  int frame = 0;
  std::array<std::optional<int>, kSlots> slots;
};

// Opens the directory as the next start of the game would and checks it against what was
// reported written; `held` is what it holds.
void ExpectWholeAndNoOlder(const fs::path& dir, const Reported& reported, Held& held) {
  LogCapture log;
  {
    auto store = PreferenceStore::Open(dir);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u)
        << (log.Records().empty() ? "" : log.Records()[0].message);
    EXPECT_FALSE(store->savingOff()) << store->savingOffReason();
    std::string why;
    EXPECT_TRUE(PreferencesAreOneFrame(*store, why)) << why;
    held.frame = store->GetInt(kFrameKey);
    EXPECT_GE(held.frame, reported.lastFrame) << "a committed frame was lost";
  }
  World world;
  world.scenes().SetBuildList({"Level"});
  SaveSlots& slots = world.GetService<SaveSlots>();
  EXPECT_TRUE(slots.Open(dir)) << slots.savingOffReason();
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  for (int slot = 0; slot < kSlots; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    held.slots[slot] = SlotFrame(dir, slot);
    EXPECT_NE(held.slots[slot], -1) << "the slot is not one whole save";
    auto it = reported.lastSave.find(slot);
    if (it != reported.lastSave.end()) {
      ASSERT_TRUE(held.slots[slot].has_value()) << "a reported save is gone";
      EXPECT_GE(*held.slots[slot], it->second) << "a reported save was lost";
    }
  }
  EXPECT_TRUE(MovedAside(dir).empty());
}

int CrashRounds() {
  const char* text = std::getenv("LW_CRASH_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 20;
}

// SIGKILL at random moments, during start-up, a commit or a slot save: every next start finds
// each preference and slot whole, and nothing older than what was reported written.
TEST(StorageCrash, KilledAtAnyMomentKeepsEveryReportedSaveWhole) {
  TempDir dir;
  std::mt19937 rng(20250101);
  std::uniform_int_distribution<int> delayUs(500, 40000);
  Reported total;
  const int rounds = CrashRounds();
  int roundsThatSaved = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Driver driver(dir.path(), {});
    ASSERT_TRUE(driver.started());
    // Every other round lets it reach its loop first, so kills surely land in saves.
    if (round % 2 == 1) {
      ASSERT_TRUE(driver.WaitFor("S ", std::chrono::seconds(30)));
    }
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    const int status = driver.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the driver ended on its own (status " << status << ")";
    const Reported r = driver.reported();
    if (r.lastFrame > 0) total.lastFrame = r.lastFrame;
    for (const auto& [slot, frame] : r.lastSave) total.lastSave[slot] = frame;
    roundsThatSaved += r.lastSave.empty() ? 0 : 1;
    Held held;
    ASSERT_NO_FATAL_FAILURE(ExpectWholeAndNoOlder(dir.path(), total, held));
    if (HasFailure()) return;
  }
  EXPECT_GE(roundsThatSaved, rounds / 2);
}

// A small filesystem of its own at `path` (a tmpfs), for a full disk or a read-only directory.
// Needs root; `mounted()` says whether it worked.
class ScratchMount {
 public:
  ScratchMount(const fs::path& path, const std::string& size) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  bool mounted() const { return mounted_; }
  bool SetReadOnly(bool readOnly) {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                   nullptr) == 0;
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// Fills the filesystem of `dir` until a write fails.
void FillUp(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
  }
}

// Runs the driver for some frames on `dir` and checks the outcome; returns what was reported.
Reported RunFrames(const fs::path& dir, std::vector<std::string> args, int& status) {
  args.insert(args.end(), {"--frames", "12"});
  Driver driver(dir, args);
  EXPECT_TRUE(driver.started());
  status = driver.Wait();
  return driver.reported();
}

struct FailureCase {
  const char* name;
  // Makes the failure for the second run; returns a message when it cannot be made here (the
  // case is then skipped), and sets the driver's arguments.
  std::function<std::string(const fs::path& dir, ScratchMount& mount,
                            std::vector<std::string>& args)>
      make;
  // Undoes it before the check.
  std::function<void(const fs::path& dir, ScratchMount& mount)> undo;
};

const FailureCase kFailureCases[] = {
    {"full disk",
     [](const fs::path& dir, ScratchMount& mount, std::vector<std::string>&) -> std::string {
       if (!mount.mounted()) return "a small tmpfs cannot be mounted here (needs root)";
       FillUp(dir / "filler");
       return {};
     },
     [](const fs::path& dir, ScratchMount&) { fs::remove(dir / "filler"); }},
    {"no file may grow (RLIMIT_FSIZE)",
     [](const fs::path&, ScratchMount&, std::vector<std::string>& args) -> std::string {
       args = {"--fsize-limit", "4096"};
       return {};
     },
     nullptr},
    {"read-only data directory",
     [](const fs::path& dir, ScratchMount& mount, std::vector<std::string>&) -> std::string {
       if (mount.mounted()) return mount.SetReadOnly(true) ? "" : "cannot remount read-only";
       if (::geteuid() == 0) return "root writes anywhere and no tmpfs could be mounted";
       fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
       return {};
     },
     [](const fs::path& dir, ScratchMount& mount) {
       if (mount.mounted()) {
         mount.SetReadOnly(false);
       } else {
         fs::permissions(dir, fs::perms::owner_all);
       }
     }},
    {"too few file descriptors (RLIMIT_NOFILE)",
     [](const fs::path&, ScratchMount&, std::vector<std::string>& args) -> std::string {
       args = {"--nofile-limit", "6"};
       return {};
     },
     nullptr},
};

// The driver first saves normally; then, with the failure in place, it must go on to its last
// frame, say that saving is off, and leave everything that was saved as it was.
TEST(StorageUnderFailure, GameGoesOnSaysSavingIsOffAndKeepsEverything) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const fs::path dir = scratch.path() / "data";
    fs::create_directories(dir);
    ScratchMount mount(dir, "2m");
    int status = 0;
    const Reported before = RunFrames(dir, {}, status);
    ASSERT_TRUE(EndedNormally(status));
    ASSERT_EQ(before.status, "on");
    ASSERT_FALSE(before.lastSave.empty());

    std::vector<std::string> args;
    const std::string impossible = c.make(dir, mount, args);
    if (!impossible.empty()) {
      std::cout << "[  SKIPPED ] " << c.name << ": " << impossible << "\n";
      continue;
    }
    const Reported during = RunFrames(dir, args, status);
    if (c.undo) c.undo(dir, mount);
    EXPECT_TRUE(EndedNormally(status)) << "status " << status;
    EXPECT_TRUE(during.status.starts_with("off") || during.end.starts_with("off"))
        << "status '" << during.status << "', end '" << during.end << "'";
    Reported expected = before;
    if (during.lastFrame > 0) expected.lastFrame = during.lastFrame;
    for (const auto& [slot, frame] : during.lastSave) expected.lastSave[slot] = frame;
    Held held;
    ExpectWholeAndNoOlder(dir, expected, held);
  }
}

// Each descriptor limit fails the start-up at another step; none of them may cost a save.
// (Below 5 the sanitizers' own exit needs the last descriptor.)
TEST(StorageUnderFailure, EveryDescriptorLimitKeepsTheFiles) {
  TempDir dir;
  int status = 0;
  Reported expected = RunFrames(dir.path(), {}, status);
  ASSERT_TRUE(EndedNormally(status));
  for (int limit = 5; limit <= 16; ++limit) {
    SCOPED_TRACE("RLIMIT_NOFILE " + std::to_string(limit));
    const Reported during =
        RunFrames(dir.path(), {"--nofile-limit", std::to_string(limit)}, status);
    EXPECT_TRUE(EndedNormally(status)) << "status " << status;
    if (during.lastFrame > 0) expected.lastFrame = during.lastFrame;
    for (const auto& [slot, frame] : during.lastSave) expected.lastSave[slot] = frame;
    Held held;
    ExpectWholeAndNoOlder(dir.path(), expected, held);
    if (HasFailure()) return;
  }
}

// A second copy started while the first runs finds the directory taken: it says saving is off
// and writes nothing, and the first copy's saves stay whole.
TEST(StorageTwoCopies, TheSecondCopyRunsWithoutSaving) {
  TempDir dir;
  Driver first(dir.path(), {});
  ASSERT_TRUE(first.WaitFor("S ", std::chrono::seconds(30)));
  int status = 0;
  const Reported second = RunFrames(dir.path(), {}, status);
  EXPECT_TRUE(EndedNormally(status));
  EXPECT_TRUE(second.status.starts_with("off another copy")) << second.status;
  EXPECT_EQ(second.lastFrame, 0);
  EXPECT_TRUE(second.lastSave.empty());
  first.Kill();
  Held held;
  ExpectWholeAndNoOlder(dir.path(), first.reported(), held);
}

// Copies that do not lock (or whose lock failed) and start together on an empty directory
// still never take each other's fresh database for a damaged one.
TEST(StorageTwoCopies, CopiesStartedTogetherWithoutTheLockMoveNothingAside) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::vector<std::unique_ptr<Driver>> copies;
    for (int i = 0; i < 4; ++i) {
      copies.push_back(std::make_unique<Driver>(
          dir.path(), std::vector<std::string>{"--no-lock", "--frames", "6"}));
    }
    for (auto& copy : copies) {
      EXPECT_TRUE(EndedNormally(copy->Wait()));
    }
    EXPECT_TRUE(MovedAside(dir.path()).empty());
    Held held;
    ExpectWholeAndNoOlder(dir.path(), Reported{}, held);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace lw
