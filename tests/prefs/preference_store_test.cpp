/*
 * Exercises a preference store that keeps int, float and string values in memory and writes them
 * to an SQLite file on commit. The persistence tests change values, commit or destroy the store,
 * then open the same directory again, since a fresh store sees just what reached the file. The
 * failure tests put damaged, foreign or locked files in place first: damaged ones must be moved
 * aside and replaced, the others must stay while the store runs in memory. A LogCapture has to
 * exist before the call whose messages it checks. Near the end, a child process is killed
 * repeatedly to test durability.
 */
#include "platform/prefs/preference_store.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/data_directory_lock.h"
#include "tests/support/temp_dir.h"

// Passed to posix_spawn so that the crash child runs with this process's environment.
extern char** environ;

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A directory of its own for each use, removed afterwards.
class TempDir : public test::ScratchDir {
 public:
  TempDir() : ScratchDir("lw-prefs-test") {}

  fs::path db() const { return path() / "prefs.db"; }

  // Files of the directory whose name contains `part`.
  std::vector<fs::path> FilesContaining(std::string_view part) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path())) {
      if (entry.path().filename().string().find(part) != std::string::npos) {
        found.push_back(entry.path());
      }
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable for callers
    // that index into it.
    std::sort(found.begin(), found.end());
    return found;
  }
};

// Replaces the file if it exists. The stream closes when the function returns, so the bytes are
// there for whoever opens the file next.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that does not exist reads as an empty string, which lets tests compare an optional file
// before and after without checking for it first.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on a database file through a connection of the test's own.
void ExecSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // The message is streamed only when the check fails, which is when SQLite has set it. On success
  // the pointer stays null, and sqlite3_free accepts null.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

using Value = std::variant<int, float, std::string>;

// Depends on the alternatives of Value standing in the same order as the numbers of PrefKind: int
// 0, float 1, string 2. Reordering either one would silently make the tests compare the wrong
// kinds.
PrefKind KindOfValue(const Value& v) {
  return static_cast<PrefKind>(v.index());
}

// A variant holds one alternative at a time, so just one of the three setters runs.
void Put(PreferenceStore& store, std::string_view key, const Value& v) {
  if (const int* i = std::get_if<int>(&v)) store.SetInt(key, *i);
  if (const float* f = std::get_if<float>(&v)) store.SetFloat(key, *f);
  if (const auto* s = std::get_if<std::string>(&v)) store.SetString(key, *s);
}

// These defaults differ from the values in kValueCases and from zero and the empty string, so a
// getter that falls back cannot be mistaken for one that found something.
const Value kIntDefault = -7;
const Value kFloatDefault = 7.5f;
const Value kStringDefault = "the default"s;

// Returns a reference to one of the constants above, so it stays valid after the call.
const Value& DefaultFor(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return kIntDefault;
    case PrefKind::Float:
      return kFloatDefault;
    case PrefKind::String:
      // String leaves the switch and returns below it. Without a default label, a compiler can
      // warn here when PrefKind gains a kind that is not handled.
      break;
  }
  return kStringDefault;
}

// What the getter of `kind` gives, passing it that kind's default.
Value Read(const PreferenceStore& store, std::string_view key, PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return store.GetInt(key, std::get<int>(kIntDefault));
    case PrefKind::Float:
      return store.GetFloat(key, std::get<float>(kFloatDefault));
    case PrefKind::String:
      break;
  }
  return store.GetString(key, std::get<std::string>(kStringDefault));
}

// Floats by their bits, so that -0 against 0 and NaN against NaN are told apart and matched.
std::string Describe(const Value& v) {
  std::ostringstream out;
  if (const int* i = std::get_if<int>(&v)) out << "int " << *i;
  if (const float* f = std::get_if<float>(&v)) {
    // The value is printed before the stream switches to hexadecimal, so -0.0f becomes "float -0
    // (0x80000000)" while 0.0f becomes "float 0 (0x0)". NaN has to be compared this way too, since
    // it is not equal to itself.
    out << "float " << *f << " (0x" << std::hex << std::bit_cast<std::uint32_t>(*f) << ")";
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    // Long strings are cut to 64 bytes plus their length, which keeps a failure message readable
    // for the 100000-byte case.
    out << "string \"" << s->substr(0, 64) << (s->size() > 64 ? "..." : "") << "\" (" << s->size()
        << " bytes)";
  }
  return out.str();
}

const PrefKind kAllKinds[] = {PrefKind::Int, PrefKind::Float, PrefKind::String};

// The name is also used as a preference key in the reopen test, so names must be unique: two equal
// ones would overwrite each other and the key count there would no longer match the table.
struct ValueCase {
  const char* name;
  Value value;
};

// The edges of each kind; floats include those a REAL column would not give back as written.
const ValueCase kValueCases[] = {
    {"int zero", 0},
    {"int", 42},
    {"int min", std::numeric_limits<int>::min()},
    {"int max", std::numeric_limits<int>::max()},
    {"float", 0.1f},
    {"float negative zero", -0.0f},
    {"float smallest subnormal", std::numeric_limits<float>::denorm_min()},
    {"float max", std::numeric_limits<float>::max()},
    {"float infinity", -std::numeric_limits<float>::infinity()},
    {"float NaN", std::bit_cast<float>(std::uint32_t{0x7fc00123})},
    {"float integral", 3.0f},
    {"string empty", ""s},
    {"string", "Kestrel Ridge"s},
    {"string with NUL and UTF-8", "a\0b \xc3\xa9\xe2\x82\xac"s},
    {"string long", std::string(100000, 'x')},
};

TEST(PreferenceValues, EachKindReadsBackAndOtherKindsGiveTheCallersDefault) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.name);
    auto store = PreferenceStore::OpenInMemory();
    Put(*store, "key", c.value);
    EXPECT_TRUE(store->HasKey("key"));
    EXPECT_EQ(store->KindOf("key"), KindOfValue(c.value));
    for (PrefKind kind : kAllKinds) {
      // One getter out of three should find the value. The other two must hand back the default
      // passed to them, not a converted value such as 3 for 3.0f.
      const Value& expected = kind == KindOfValue(c.value) ? c.value : DefaultFor(kind);
      EXPECT_EQ(Describe(Read(*store, "key", kind)), Describe(expected));
    }
  }
}

TEST(PreferenceValues, MissingKeyGivesTheCallersDefault) {
  auto store = PreferenceStore::OpenInMemory();
  store->SetInt("other", 1);
  for (PrefKind kind : kAllKinds) {
    EXPECT_EQ(Describe(Read(*store, "missing", kind)), Describe(DefaultFor(kind)));
  }
  EXPECT_EQ(store->GetInt("missing"), 0);
  // Comparing the bits with 0 accepts positive zero alone; a plain comparison would let -0.0f
  // through.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat("missing")), 0u);
  EXPECT_EQ(store->GetString("missing"), "");
  EXPECT_FALSE(store->HasKey("missing"));
  EXPECT_EQ(store->KindOf("missing"), std::nullopt);
}

TEST(PreferenceValues, OverwritingReplacesValueAndKind) {
  const Value before[] = {1, 1.5f, "one"s};
  const Value after[] = {2, 2.5f, "two"s};
  for (const Value& first : before) {
    for (const Value& second : after) {
      SCOPED_TRACE(Describe(first) + " then " + Describe(second));
      auto store = PreferenceStore::OpenInMemory();
      Put(*store, "key", first);
      Put(*store, "key", second);
      EXPECT_EQ(store->KindOf("key"), KindOfValue(second));
      EXPECT_EQ(Describe(Read(*store, "key", KindOfValue(second))), Describe(second));
      // When the kind changed, the getter of the old kind must miss. This would catch a store that
      // keeps the earlier value next to the new one.
      if (first.index() != second.index()) {
        EXPECT_EQ(Describe(Read(*store, "key", KindOfValue(first))),
                  Describe(DefaultFor(KindOfValue(first))));
      }
      EXPECT_EQ(store->Keys(), std::vector<std::string>{"key"});
    }
  }
}

TEST(PreferenceValues, KeysAreSortedBytewiseAndDeletesRemoveThem) {
  auto store = PreferenceStore::OpenInMemory();
  for (const char* key : {"b", "a.b", "B", "a", "\xc3\xa9"}) store->SetInt(key, 1);
  // The order follows unsigned byte values: "B" (0x42) comes before "a" (0x61), "a" before the
  // longer "a.b", and the key starting with 0xC3 comes last. Comparing signed chars would put that
  // key first.
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"B", "a", "a.b", "b", "\xc3\xa9"}));

  store->DeleteKey("a");
  // Deleting a key that was never set must be harmless and leave the other keys alone.
  store->DeleteKey("never set");
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->KindOf("a"), std::nullopt);
  EXPECT_EQ(store->GetInt("a", 9), 9);
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"B", "a.b", "b", "\xc3\xa9"}));

  store->DeleteAll();
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_FALSE(store->HasKey("b"));
  // A key removed by DeleteAll can be set again at once, without a commit in between.
  store->SetString("b", "back");
  EXPECT_EQ(store->GetString("b"), "back");
}

TEST(PreferenceValues, InMemoryStoreHasNoPathAndCommitsQuietly) {
  LogCapture log;
  auto store = PreferenceStore::OpenInMemory();
  store->SetInt("a", 1);
  store->DeleteAll();
  store->SetFloat("b", 2.0f);
  store->CommitPending();
  store->Save();
  // An empty path is how a store shows that no file stands behind it; the fallback tests further
  // down rely on the same sign.
  EXPECT_TRUE(store->Path().empty());
  EXPECT_EQ(store->GetFloat("b"), 2.0f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// Each test gets a fresh fixture and so an empty directory. Stores opened in one test share that
// directory, which is what makes reopening meaningful.
class PreferencePersistence : public ::testing::Test {
 protected:
  std::unique_ptr<PreferenceStore> Open() { return PreferenceStore::Open(dir_.path()); }

  // Reopens and checks that nothing went wrong doing so.
  std::unique_ptr<PreferenceStore> Reopen() {
    LogCapture log;
    auto store = Open();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The path check matters as much as the log: a store that fell back to memory would have an
    // empty path.
    EXPECT_EQ(store->Path(), dir_.db());
    return store;
  }

  TempDir dir_;
};

TEST_F(PreferencePersistence, CommittedValuesSurviveReopenBitForBit) {
  {
    // The inner scope destroys this store before the next one opens, so the values read below must
    // have come from the file.
    auto store = Open();
    EXPECT_EQ(store->Path(), dir_.db());
    for (const ValueCase& c : kValueCases) Put(*store, c.name, c.value);
    store->CommitPending();
  }
  auto store = Reopen();
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store->KindOf(c.name), KindOfValue(c.value));
    EXPECT_EQ(Describe(Read(*store, c.name, KindOfValue(c.value))), Describe(c.value));
  }
  EXPECT_EQ(store->Keys().size(), std::size(kValueCases));
}

TEST_F(PreferencePersistence, KeysAreDataNotSql) {
  // Each key would go wrong if pasted into SQL text or treated as a C string. The s suffix on the
  // key with a NUL keeps its full length; without it the literal would end at the NUL and become
  // the same key as "nul".
  const std::vector<std::string> keys = {
      "",
      "with space",
      "quote' \"double\"; DROP TABLE prefs; --",
      "?1",
      "nul\0inside"s,
      "nul",
      "\xc3\xbcml\xc3\xa4ut",
  };
  {
    auto store = Open();
    // Each key stores its own index, so two keys that were mixed up show as a wrong number:
    // "nul\0inside" must give 4 and "nul" must give 5.
    for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i));
    store->CommitPending();
  }
  auto store = Reopen();
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(store->Keys(), sorted);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i)) << keys[i];
  }
}

TEST_F(PreferencePersistence, DeletesAndKindChangesPersist) {
  {
    auto store = Open();
    store->SetInt("kept", 1);
    store->SetInt("deleted", 2);
    store->SetInt("retyped", 3);
    store->CommitPending();
    // The first commit has already put all three rows in the file, so this one has to remove one
    // row and replace another, not just leave them out.
    store->DeleteKey("deleted");
    store->SetString("retyped", "three");
    store->CommitPending();
  }
  auto store = Reopen();
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"kept", "retyped"}));
  EXPECT_EQ(store->KindOf("retyped"), PrefKind::String);
  EXPECT_EQ(store->GetString("retyped"), "three");
}

TEST_F(PreferencePersistence, DeleteAllPersistsAndKeepsWhatWasSetAfterIt) {
  {
    auto store = Open();
    store->SetInt("old", 1);
    store->SetInt("reset", 2);
    store->CommitPending();
    // Order is the point here: the commit must clear the old rows and still write what was set
    // afterwards. "old" disappears, while "reset" ends as 3 and not 2.
    store->DeleteAll();
    store->SetInt("reset", 3);
    store->SetInt("new", 4);
    store->CommitPending();
  }
  auto store = Reopen();
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"new", "reset"}));
  EXPECT_EQ(store->GetInt("reset"), 3);
}

TEST_F(PreferencePersistence, ChangesReachTheFileOnlyWhenCommitted) {
  auto writer = Open();
  writer->SetInt("a", 1);
  // The second store lives until the end of the statement and changes nothing, so it shows the
  // state of the file while the writer still holds its change in memory.
  EXPECT_FALSE(Reopen()->HasKey("a"));
  writer->CommitPending();
  EXPECT_EQ(Reopen()->GetInt("a"), 1);

  writer->DeleteKey("a");
  writer->SetInt("b", 2);
  EXPECT_TRUE(Reopen()->HasKey("a"));
  // Save must write pending changes just as CommitPending does, here a deletion and an addition
  // together.
  writer->Save();
  auto reader = Reopen();
  EXPECT_FALSE(reader->HasKey("a"));
  EXPECT_EQ(reader->GetInt("b"), 2);
}

TEST_F(PreferencePersistence, DestructorCommitsPendingChanges) {
  // The temporary store is destroyed at the semicolon. No commit is called, so the destructor is
  // the one thing that can write the value.
  Open()->SetFloat("volume", 0.8f);
  EXPECT_EQ(Reopen()->GetFloat("volume"), 0.8f);
}

TEST_F(PreferencePersistence, RewritingAnEqualValueStillStoresNegativeZero) {
  {
    auto store = Open();
    store->SetFloat("f", 0.0f);
    store->CommitPending();
    // 0.0f == -0.0f is true, so a store that skipped writes by comparing floats with == would drop
    // this change and the sign would be lost.
    store->SetFloat("f", -0.0f);
  }
  EXPECT_TRUE(std::signbit(Reopen()->GetFloat("f")));
}

TEST_F(PreferencePersistence, FailedCommitKeepsChangesAndRetries) {
  auto store = Open();
  store->SetInt("kept", 1);
  store->SetInt("deleted", 2);
  store->CommitPending();
  // One update, one deletion and one addition are left pending, so the retry has to carry all
  // three sorts of change.
  store->SetInt("kept", 10);
  store->DeleteKey("deleted");
  store->SetString("added", "yes");

  // Another connection holding the write lock makes our commits fail with "busy".
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.db().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock straight away, before anything is written, and holds it
  // until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    LogCapture log;
    store->CommitPending();
    store->CommitPending();
    // Once per outage, not once per frame.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, dir_.db().string()));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(store->savingOff());
    EXPECT_FALSE(store->lastCommitSucceeded());
  }
  // Reads are answered from memory, so the failed commits must not undo the new value or bring the
  // deleted key back.
  EXPECT_EQ(store->GetInt("kept"), 10);
  EXPECT_FALSE(store->HasKey("deleted"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Has to be checked before the next commit, which will write 10 over the old 1.
  EXPECT_EQ(Reopen()->GetInt("kept"), 1);  // nothing of the failed commits landed
  {
    LogCapture log;
    // Nothing is set again before this call: the changes kept from the failed commits are what it
    // writes, and its success turns saving back on.
    store->CommitPending();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_FALSE(store->savingOff());
  }
  store.reset();
  auto reopened = Reopen();
  EXPECT_EQ(reopened->Keys(), (std::vector<std::string>{"added", "kept"}));
  EXPECT_EQ(reopened->GetInt("kept"), 10);
}

TEST_F(PreferencePersistence, EmptyFileLeftByAKilledFirstStartOpensCleanly) {
  // SQLite treats a file of zero length as an empty database, so it must not be taken for damage
  // and moved aside.
  WriteFile(dir_.db(), "");
  auto store = Reopen();
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_TRUE(dir_.FilesContaining(".corrupt-").empty());
}

TEST_F(PreferencePersistence, CreatesMissingDirectories) {
  const fs::path nested = dir_.path() / "a" / "b";
  {
    auto store = PreferenceStore::Open(nested);
    EXPECT_EQ(store->Path(), nested / "prefs.db");
    store->SetInt("x", 5);
  }
  EXPECT_EQ(PreferenceStore::Open(nested)->GetInt("x"), 5);
}

TEST_F(PreferencePersistence, DatabaseHeldByAnotherProcessIsLeftAlone) {
  Open()->SetInt("kept", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.db().c_str(), &other), SQLITE_OK);
  // On a database in WAL mode, BEGIN EXCLUSIVE alone still lets other connections read. The
  // exclusive locking mode keeps them out as well, so opening the store fails and not just its
  // first commit.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  {
    LogCapture log;
    auto store = Open();
    EXPECT_TRUE(log.Contains(LogLevel::Error, dir_.db().string()));
    EXPECT_TRUE(store->Path().empty());
    EXPECT_TRUE(store->savingOff());
    // Goes to memory and is lost with the store. The file must still say 1 when it is opened again
    // at the end.
    store->SetInt("kept", 2);
  }
  sqlite3_close(other);
  EXPECT_TRUE(dir_.FilesContaining(".corrupt-").empty());
  EXPECT_EQ(Reopen()->GetInt("kept"), 1);
}

// Overwrites every page but the first (which holds the header and the table list), so that
// the file still opens as a database but its contents are damaged.
void DamageTablePages(const fs::path& file) {
  std::string bytes = ReadFile(file);
  // An SQLite database begins with a header of 100 bytes, and the page size read below lies inside
  // it.
  ASSERT_GT(bytes.size(), 100u);
  // The page size is stored as two bytes, high byte first: 0x10 0x00 gives 4096. The casts to
  // unsigned char stop a byte of 0x80 or more from turning negative before the shift.
  const std::size_t pageSize =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  // With a single page the loop below would change nothing, and the case would test an intact
  // file.
  ASSERT_GT(bytes.size(), pageSize);
  for (std::size_t i = pageSize; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
  WriteFile(file, bytes);
}

// The generator is seeded alike on each call, so the bytes are the same in every run, and a
// shorter result is the beginning of a longer one.
std::string RandomBytes(std::size_t n) {
  std::mt19937 rng(1234);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

// Used for two tables with opposite expectations: files that must be moved aside and files that
// must stay. The lambdas capture nothing, so they fit a plain function pointer and work from the
// database path alone.
struct CorruptCase {
  const char* name;
  void (*make)(const fs::path& db);
};

const CorruptCase kCorruptCases[] = {
    {"text file", [](const fs::path& db) { WriteFile(db, "volume=0.8\nsensitivity=3\n"); }},
    {"random bytes", [](const fs::path& db) { WriteFile(db, RandomBytes(8192)); }},
    {"damaged table pages",
     [](const fs::path& db) {
       {
         // The scope ends before the damage is done, so the store has committed its 300 rows and
         // closed the file by the time the pages are overwritten.
         auto store = PreferenceStore::Open(db.parent_path());
         for (int i = 0; i < 300; ++i)
           store->SetString(std::string("k").append(std::to_string(i)), "value");
       }
       DamageTablePages(db);
     }},
};

TEST(CorruptPreferences, AreMovedAsideWithAnErrorAndAFreshStoreWorks) {
  for (const CorruptCase& c : kCorruptCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.db());
    const bool isFile = fs::is_regular_file(dir.db());
    const std::string original = isFile ? ReadFile(dir.db()) : "";

    LogCapture log;
    {
      auto store = PreferenceStore::Open(dir.path());
      EXPECT_TRUE(log.Contains(LogLevel::Error, dir.db().string()));
      EXPECT_EQ(store->Path(), dir.db());
      EXPECT_TRUE(store->Keys().empty());
      store->SetString("after", "recovered");
    }
    // The database, and its -wal and -shm when it had them, under one name.
    std::vector<fs::path> aside;
    for (const fs::path& file : dir.FilesContaining(".corrupt-")) {
      const std::string name = file.filename().string();
      // Leaves out the companion files, so that exactly one name remains for the database itself.
      if (!name.ends_with("-wal") && !name.ends_with("-shm")) aside.push_back(file);
    }
    ASSERT_EQ(aside.size(), 1u);
    for (const fs::path& file : dir.FilesContaining(".corrupt-")) {
      // rfind with position 0 can match at the start alone, so this checks that each file moved
      // aside begins with the database's new name, as in that name followed by "-wal".
      EXPECT_EQ(file.string().rfind(aside[0].string(), 0), 0u) << file;
    }
    // The log must also name the place the file went to, so that the old data can be found.
    EXPECT_TRUE(log.Contains(LogLevel::Error, aside[0].string()));
    // Compared whole, not printed: a mismatch would dump the file.
    EXPECT_TRUE(!isFile || ReadFile(aside[0]) == original);

    // Drops the expected errors of the recovery, so that the count below covers the second opening
    // alone.
    log.Clear();
    auto reopened = PreferenceStore::Open(dir.path());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(reopened->GetString("after"), "recovered");
  }
}

// Files this build cannot use but that are not damaged: a newer build or another program may
// need them, so they stay exactly as they are and the game runs without saving.
const CorruptCase kKeptCases[] = {
    {"another program's database",
     [](const fs::path& db) { ExecSql(db, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"newer schema version",
     [](const fs::path& db) {
       // Has the same columns that the row tests insert into, so the version number is what makes
       // it unusable here. The case below is the reverse: version 1 with other columns.
       ExecSql(db,
               "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ivalue INTEGER,"
               " fvalue REAL, svalue TEXT); PRAGMA user_version=2");
     }},
    {"prefs table of another shape",
     [](const fs::path& db) {
       ExecSql(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); PRAGMA user_version=1");
     }},
    {"a directory with WAL files beside it",
     [](const fs::path& db) {
       // The subdirectory makes the path a directory that is not empty, which a plain remove
       // cannot delete.
       fs::create_directories(db / "inside");
       WriteFile(fs::path(db) += "-wal", RandomBytes(5000));
       WriteFile(fs::path(db) += "-shm", RandomBytes(32768));
     }},
};

TEST(UnusablePreferences, AreLeftAsTheyAreAndSavingIsOff) {
  for (const CorruptCase& c : kKeptCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.db());
    const bool isFile = fs::is_regular_file(dir.db());
    const std::string original = isFile ? ReadFile(dir.db()) : "";
    // Empty when there is no such file, so the comparison at the end also catches a WAL file that
    // appears where none was.
    const std::string wal = ReadFile(fs::path(dir.db()) += "-wal");

    LogCapture log;
    {
      auto store = PreferenceStore::Open(dir.path());
      EXPECT_TRUE(log.Contains(LogLevel::Error, dir.db().string()));
      EXPECT_TRUE(store->savingOff());
      EXPECT_FALSE(store->savingOffReason().empty());
      EXPECT_TRUE(store->Path().empty());
      store->SetString("after", "in memory only");
      // Committing with saving off must neither fail for the caller nor touch the file, which is
      // compared after the store is gone.
      store->CommitPending();
      EXPECT_EQ(store->GetString("after"), "in memory only");
    }
    EXPECT_TRUE(dir.FilesContaining(".corrupt-").empty());
    EXPECT_EQ(fs::is_regular_file(dir.db()), isFile);
    EXPECT_TRUE(!isFile || ReadFile(dir.db()) == original);
    EXPECT_TRUE(ReadFile(fs::path(dir.db()) += "-wal") == wal);
  }
}

// Failures of the moment say nothing about the file: with no descriptor to spare the store
// keeps the file where it is, runs in memory and says saving is off, and the next start has
// every value back.
TEST(UnusablePreferences, NoFileDescriptorLeftKeepsTheFile) {
  TempDir dir;
  {
    auto store = PreferenceStore::Open(dir.path());
    store->SetInt("volume", 7);
    store->SetString("name", "Kestrel");
  }
  const std::string original = ReadFile(dir.db());
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Every descriptor below the lowest free one is taken, so a limit there leaves none.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  // Copying the saved limits keeps the hard limit unchanged, which is what allows the soft limit
  // to be raised again afterwards without privileges.
  rlimit tight = saved;
  // A limit of n allows descriptors 0 to n - 1. If the lowest free one is 5, a limit of 5 leaves 0
  // to 4, and all of those are in use.
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  {
    LogCapture log;
    // The sanitizers check a type the first time they meet it, through a pipe, which the
    // limit takes away: the log's types are met here first.
    Log::Error("before the limit");
    log.Clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The limit covers this call alone and is lifted right after it, because the checks below need
    // to open files again.
    auto store = PreferenceStore::Open(dir.path());
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(log.Contains(LogLevel::Error, dir.db().string()));
    EXPECT_TRUE(store->savingOff());
    // Were this to reach the file, the byte comparison and the final read of 7 would both fail.
    store->SetInt("volume", 1);
  }
  EXPECT_TRUE(dir.FilesContaining(".corrupt-").empty());
  EXPECT_TRUE(ReadFile(dir.db()) == original);
  auto reopened = PreferenceStore::Open(dir.path());
  EXPECT_FALSE(reopened->savingOff());
  EXPECT_EQ(reopened->GetInt("volume"), 7);
  EXPECT_EQ(reopened->GetString("name"), "Kestrel");
}

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  // += appends to the text of the name, giving "prefs.db-wal", where / would add a path component.
  // It works on a copy, so the caller's path stays as it was.
  return fs::path(file) += suffix;
}

// A stale WAL next to a fresh database would be replayed into it. SQLite discards one that fits
// no database when it closes the file; one it never got to read must be moved along.
TEST(CorruptPreferences, StaleWalFilesDoNotReachTheFreshDatabase) {
  const std::string wal = RandomBytes(5000);
  const std::string shm = RandomBytes(32768);
  {
    TempDir dir;
    WriteFile(dir.db(), RandomBytes(8192));
    WriteFile(WithSuffix(dir.db(), "-wal"), wal);
    WriteFile(WithSuffix(dir.db(), "-shm"), shm);

    // The temporary store recovers, takes the value, commits and closes within this one statement,
    // so the files are examined after it has let go of them.
    PreferenceStore::Open(dir.path())->SetInt("fresh", 1);
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path file = WithSuffix(dir.db(), suffix);
      // The fresh database may have companion files of its own, so their presence is fine; what
      // must not be there is the old contents.
      if (fs::exists(file)) {
        EXPECT_TRUE(ReadFile(file) != wal && ReadFile(file) != shm) << file;
      }
    }
    LogCapture log;
    EXPECT_EQ(PreferenceStore::Open(dir.path())->GetInt("fresh"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
}

TEST(CorruptPreferences, ASecondCorruptionKeepsTheFirstCopy) {
  TempDir dir;
  WriteFile(dir.db(), "first");
  // Opening alone moves the bad file aside, and the reset closes the new store before the file is
  // overwritten again.
  PreferenceStore::Open(dir.path()).reset();
  WriteFile(dir.db(), "second");
  PreferenceStore::Open(dir.path()).reset();
  const std::vector<fs::path> aside = dir.FilesContaining(".corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
  // Sorted by content, because the order of the names need not follow the order in which the files
  // were damaged.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST(CorruptPreferences, UnusableDirectoryFallsBackToMemory) {
  TempDir dir;
  WriteFile(dir.path() / "file", "not a directory");
  // A directory cannot be created beneath a regular file, whatever the user's permissions, so this
  // fails even when the tests run as root.
  const fs::path dataDir = dir.path() / "file" / "longwatch";
  LogCapture log;
  auto store = PreferenceStore::Open(dataDir);
  EXPECT_TRUE(log.Contains(LogLevel::Error, dataDir.string()));
  EXPECT_TRUE(store->Path().empty());
  EXPECT_TRUE(store->savingOff());
  store->SetInt("still", 1);
  store->CommitPending();
  EXPECT_EQ(store->GetInt("still"), 1);
}

// Values that index, size or place something are read checked: a damaged or hand-edited value
// gives the caller's default with an error, never NaN or a number out of range.
TEST(CheckedPreferenceValues, OutOfRangeWrongKindAndNaNGiveTheDefault) {
  auto store = PreferenceStore::OpenInMemory();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Value stored;
    bool asInt;  // read with GetIntIn(-10, 10, 5), else GetFloatIn(-10, 10, 5)
    // A double holds any int or float exactly, so one field serves both getters.
    double expected;
    bool logged;
  };
  // Both ends of the range count as inside: -10 comes back as stored, while -11 gives the default
  // 5. A stored value of another kind is refused even when it would convert cleanly, such as 7.0f
  // or "7".
  const Case cases[] = {
      {"int in range", 7, true, 7, false},
      {"int at the edge", -10, true, -10, false},
      {"int too big", std::numeric_limits<int>::max(), true, 5, true},
      {"int too small", -11, true, 5, true},
      {"int stored as a text", "7"s, true, 5, true},
      {"int stored as a float", 7.0f, true, 5, true},
      {"float in range", 2.5f, false, 2.5, false},
      {"float NaN", nan, false, 5, true},
      {"float infinite", -inf, false, 5, true},
      {"float huge", 1e30f, false, 5, true},
      {"float stored as an int", 3, false, 5, true},
      {"float stored as a text", "2.5"s, false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(*store, "key", c.stored);
    LogCapture log;
    // The two branches have float as their common type, so an int result passes through float.
    // Values from -10 to 10 survive that exactly.
    const double got = c.asInt ? store->GetIntIn("key", -10, 10, 5)
                               : store->GetFloatIn("key", -10.0f, 10.0f, 5.0f);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(log.Contains(LogLevel::Error, "'key'"), c.logged);
  }
  LogCapture log;
  EXPECT_EQ(store->GetIntIn("missing", 0, 3, 2), 2);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "a missing key is no error";
}

// Rows a hand edit or a damaged page could leave: each is skipped with a warning, and the
// sound rows still load.
TEST_F(PreferencePersistence, RowsOfTheWrongKindOrRangeAreSkipped) {
  Open()->SetInt("good", 1);
  // Kinds are 0 for int, 1 for float and 2 for string. 1099511627776 is 2^40 and does not fit an
  // int, and SQLite keeps 'x' as text even in an INTEGER column. The float row shows that a number
  // in fvalue is not enough when ivalue is null. The six rows must match the count in the warning
  // below.
  ExecSql(dir_.db(),
          "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES"
          " ('int as real', 0, 1e300, NULL, NULL),"
          " ('int as text', 0, 'x', NULL, NULL),"
          " ('int too big', 0, 1099511627776, NULL, NULL),"
          " ('float without bits', 1, NULL, 0.5, NULL),"
          " ('text as null', 2, NULL, NULL, NULL),"
          " ('unknown kind', 7, 1, NULL, NULL)");
  LogCapture log;
  auto store = Open();
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ignored 6 unreadable values"));
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"good"}));
  // Skipping rows is not a failure of the file, so the store goes on saving to it.
  EXPECT_FALSE(store->savingOff());
}

// A group of changes dropped whole: values, kinds, deletions and additions all go back, and the
// disk follows at the next commit.
TEST_F(PreferencePersistence, RestoringASnapshotUndoesEveryChangeSinceIt) {
  auto store = Open();
  store->SetInt("changed", 1);
  store->SetString("deleted", "keep me");
  store->SetFloat("kind", 0.5f);
  store->CommitPending();
  store->SetInt("pending", 9);  // not yet committed when the snapshot is taken
  // Must include the value set just above, which exists in memory alone at this point.
  const PreferenceStore::Snapshot before = store->TakeSnapshot();

  store->SetInt("changed", 2);
  store->DeleteKey("deleted");
  store->SetString("kind", "a text now");
  store->SetInt("added", 3);
  // Puts the unwanted changes in the file before the restore, so that restoring has to mark them
  // for rewriting and not just reset the values in memory.
  store->CommitPending();
  store->RestoreSnapshot(before);

  const std::vector<std::string> keys = {"changed", "deleted", "kind", "pending"};
  EXPECT_EQ(store->Keys(), keys);
  // Restoring does not write by itself; this commit takes "added" out of the file and puts
  // "deleted" back.
  store->CommitPending();
  auto reopened = Reopen();
  EXPECT_EQ(reopened->Keys(), keys);
  EXPECT_EQ(reopened->GetInt("changed"), 1);
  EXPECT_EQ(reopened->GetString("deleted"), "keep me");
  EXPECT_EQ(reopened->KindOf("kind"), PrefKind::Float);
  EXPECT_EQ(reopened->GetInt("pending"), 9);
}

// One copy of the game owns a data directory; the kernel lets go of the lock however the owner
// ends, so a later copy gets it back.
TEST(DataDirectoryLockTest, SecondCopyIsToldAndTheLockComesBackWhenTheFirstGoes) {
  TempDir dir;
  std::unique_ptr<DataDirectoryLock> first;
  std::unique_ptr<DataDirectoryLock> second;
  std::string error;
  ASSERT_EQ(DataDirectoryLock::Acquire(dir.path(), first, error), DataDirectoryLock::Result::Held);
  // Both attempts come from this one process, so the lock has to conflict between two acquisitions
  // within a process. Classic fcntl record locks do not, because they belong to the process as a
  // whole.
  EXPECT_EQ(DataDirectoryLock::Acquire(dir.path(), second, error),
            DataDirectoryLock::Result::HeldByAnother);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;
  first.reset();
  EXPECT_EQ(DataDirectoryLock::Acquire(dir.path(), second, error), DataDirectoryLock::Result::Held);

  TempDir other;
  WriteFile(other.path() / "file", "not a directory");
  // A directory that cannot be made has to be told apart from one in use, since another copy is
  // not the cause here.
  EXPECT_EQ(DataDirectoryLock::Acquire(other.path() / "file" / "data", first, error),
            DataDirectoryLock::Result::Unavailable);
}

// A second copy reads the preferences the first one saved and never writes them.
TEST(DataDirectoryLockTest, ReadOnlyStoreReadsAndNeverWrites) {
  TempDir dir;
  PreferenceStore::Open(dir.path())->SetInt("volume", 7);
  const std::string original = ReadFile(dir.db());
  {
    auto store = PreferenceStore::Open(dir.path(), StoreAccess::ReadOnly);
    EXPECT_TRUE(store->savingOff());
    EXPECT_NE(store->savingOffReason().find("another copy"), std::string::npos);
    EXPECT_EQ(store->GetInt("volume"), 7);
    store->SetInt("volume", 1);
    // Neither this commit nor the destructor at the end of the scope may write, which the byte
    // comparison below confirms.
    store->CommitPending();
  }
  EXPECT_TRUE(ReadFile(dir.db()) == original);
  EXPECT_EQ(PreferenceStore::Open(dir.path())->GetInt("volume"), 7);
}

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (const char* old = std::getenv(name)) {
      // The old value is copied because the pointer from getenv may no longer hold it once setenv
      // has run.
      saved_.emplace_back(name, std::string(old));
    } else {
      // An empty optional records that the variable was not set, which is different from being set
      // to an empty string; the destructor unsets it again.
      saved_.emplace_back(name, std::nullopt);
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Undone in reverse, so that a variable set twice ends with its first value: if it was "a" and
    // then became "b" and "c", the destructor writes "b" first and "a" last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DefaultDataDirectory, FollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An absolute XDG_DATA_HOME wins. A relative, empty or unset one is passed over in favour of
  // HOME, and when HOME is empty or unset too the result is a directory under the current one.
  const Case cases[] = {
      {"/xdg/data", "/home/p", "/xdg/data/longwatch"},
      {"relative/data", "/home/p", "/home/p/.local/share/longwatch"},
      {"", "/home/p", "/home/p/.local/share/longwatch"},
      {nullptr, "/home/p", "/home/p/.local/share/longwatch"},
      {nullptr, "", "./longwatch-data"},
      {nullptr, nullptr, "./longwatch-data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    // Created anew for each case, so the variables are restored before the next case saves them.
    ScopedEnv env;
    env.Set("XDG_DATA_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(PreferenceStore::DefaultDataDirectory(), fs::path(c.expected));
  }
}

// The crash child, started with its standard output on a pipe. Killed if still running when
// this goes away.
class CrashChild {
 public:
  explicit CrashChild(const fs::path& dataDir) {
    int fds[2];
    // Returning here leaves both the process id and the descriptor at -1, so started() reports
    // false and the destructor does nothing.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The close-on-exec flag keeps the original pipe ends out of the child. The copy made on
    // standard output does not inherit that flag, so it stays open after the program starts.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // argv needs writable character pointers, so the strings are local variables that live until
    // posix_spawn has returned.
    std::string program = LW_PREFS_CRASH_CHILD;
    std::string dirArg = dataDir.string();
    char* argv[] = {program.data(), dirArg.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    // The parent's write end is closed next. If it stayed open, the pipe would never reach end of
    // file and the draining loop in Kill would block.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~CrashChild() {
    if (pid_ > 0) Kill();
    if (out_ >= 0) ::close(out_);
  }
  // Two copies would both kill the same process and close the same descriptor.
  CrashChild(const CrashChild&) = delete;
  CrashChild& operator=(const CrashChild&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  // Reads output until a full line has arrived or `timeout` passes.
  bool WaitForFirstLine(std::chrono::milliseconds timeout) {
    // Fixed once, so output that arrives without a newline does not extend the wait. The steady
    // clock is not affected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      // The remaining time is tested before poll is called, because poll takes a negative timeout
      // to mean waiting without end.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      if (!ReadSome()) return false;
    }
    return true;
  }

  // Sends SIGKILL, reaps the child and collects the rest of its output. Returns the wait status.
  int Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait, in which case the child is not reaped yet and the call is
    // repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The id may be reused once the child is reaped, so it is forgotten here and the destructor
    // will not signal it a second time.
    pid_ = -1;
    // What the child wrote before it died is still in the pipe, and reading until end of file
    // makes sure that the last report is not missed.
    while (ReadSome()) {
    }
    return status;
  }

  // The last counter the child finished reporting, if any.
  std::optional<int> LastReported() const {
    // Text after the last newline is a report cut short by the kill and is ignored. For "7\n8\n9"
    // the last newline is at 3 and the one before it at 1, so the result is 8, not 9.
    const std::size_t end = output_.rfind('\n');
    if (end == std::string::npos) return std::nullopt;
    const std::size_t begin = output_.rfind('\n', end - 1);
    const std::size_t from = begin == std::string::npos || end == 0 ? 0 : begin + 1;
    return std::stoi(output_.substr(from, end - from));
  }

 private:
  // Reads one chunk and waits if the pipe is empty but still open. Returns false at end of file or
  // on an error, which is what ends the loops in the callers.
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

// The child commits a counter every iteration and reports each committed value; a SIGKILL at
// any moment, whether during start-up or mid-commit, must leave a store that opens cleanly and
// holds at least the last reported value (or the one after, if the kill fell between commit and
// report).
TEST(PreferenceCrash, KilledProcessKeepsEveryReportedCommit) {
  TempDir dir;
  // The seed is fixed, so the delays repeat from run to run, though where in the child's work each
  // kill lands still depends on timing.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayMs(1, 30);
  constexpr int kRuns = 50;
  // Carried from one run to the next, because the runs share a directory and the counter in the
  // file keeps growing.
  int committed = 0;
  int runsThatCommitted = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    CrashChild child(dir.path());
    ASSERT_TRUE(child.started());
    // Odd runs count from the first commit so that kills surely land in the commit loop; even
    // runs count from the start and so also hit opening and first-time setup.
    if (run % 2 == 1) {
      ASSERT_TRUE(child.WaitForFirstLine(std::chrono::seconds(20)));
    }
    ::usleep(static_cast<useconds_t>(delayMs(rng) * 1000));
    const int status = child.Kill();
    // Makes sure that it was our signal that ended the child. An exit or crash of its own would
    // otherwise pass for a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended on its own (status " << status << ")";

    // A child killed before its first report gives no number, so the counter found after the
    // previous run becomes the lower bound.
    const int reported = child.LastReported().value_or(committed);
    LogCapture log;
    auto store = PreferenceStore::Open(dir.path());
    ASSERT_EQ(log.Count(LogLevel::Error), 0u);
    // A store that fell back to memory would have no path, and its missing counter would then read
    // as 0.
    ASSERT_EQ(store->Path(), dir.db());
    const int counter = store->GetInt("counter");
    // With 41 as the last report, 41 and 42 are accepted: 42 was committed but not yet reported.
    // 40 would mean that a reported commit was lost.
    ASSERT_GE(counter, reported);
    ASSERT_LE(counter, reported + 1);
    runsThatCommitted += counter > committed ? 1 : 0;
    committed = counter;
  }
  // The 25 odd runs wait for a report before the kill, so at least half the runs should move the
  // counter on. Fewer would mean that the test hardly reached the commit loop.
  EXPECT_GE(runsThatCommitted, kRuns / 2);
}

}  // namespace
}  // namespace lw
