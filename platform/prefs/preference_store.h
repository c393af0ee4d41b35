#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lw {

enum class PrefKind { Int, Float, String };

// ReadOnly: read what the files hold and never write them (another copy of the game owns them).
enum class StoreAccess { ReadWrite, ReadOnly };

// The player's preferences: 32-bit integers, 32-bit floats and texts under text keys, kept in
// SQLite (WAL mode) so that a killed process loses at most the changes of its last frame.
//
// Reads and writes go to an in-memory copy and take effect at once; CommitPending() writes every
// change since the last commit in one transaction. The frame loop calls it at the end of each
// frame, and the destructor calls it too.
//
// Main thread only: nothing here locks.
class PreferenceStore {
 public:
  // A store that never touches the disk. For tests.
  static std::unique_ptr<PreferenceStore> OpenInMemory();

  // Opens `dataDir/prefs.db`, creating the directory and the database when missing. Never returns
  // null. Only a damaged database (SQLite finds it corrupt or not a database, or its quick_check
  // fails) is moved aside, to `prefs.db.corrupt-<time>` with its -wal and -shm, and replaced by an
  // empty one. Any other failure (a full disk, an I/O error, a lock, a permission, too few file
  // descriptors, a schema this build does not know) leaves the files alone: the store keeps what
  // it could read, lives in memory and says that saving is off. With StoreAccess::ReadOnly it
  // reads the file and never writes it. Every such case is logged.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& dataDir,
                                               StoreAccess access = StoreAccess::ReadWrite);

  // $XDG_DATA_HOME/longwatch, else $HOME/.local/share/longwatch, else ./longwatch-data.
  static std::filesystem::path DefaultDataDirectory();

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // A missing key, or one holding another kind, gives `defaultValue`.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // Checked reads for values that index, size or place something: a stored value outside
  // [min, max] (or a NaN or infinite float) is logged as an error and gives `defaultValue`.
  int GetIntIn(std::string_view key, int min, int max, int defaultValue) const;
  float GetFloatIn(std::string_view key, float min, float max, float defaultValue) const;

  // Overwrites whatever the key held, whatever its kind.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  std::optional<PrefKind> KindOf(std::string_view key) const;
  // Every key, sorted bytewise.
  std::vector<std::string> Keys() const;

  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the changes since the last commit in one transaction; does nothing when there are
  // none. On failure logs an error and keeps the changes for the next call; never throws.
  void CommitPending();
  // Commits now. The name game code uses.
  void Save() { CommitPending(); }

  // The database file; empty for a store that lives in memory.
  const std::filesystem::path& Path() const { return path_; }

  // True while changes cannot reach the disk: the store fell back to memory or read-only at
  // opening, or the last commit failed (a full disk). A store opened in memory on purpose
  // (OpenInMemory) never says so. A commit that starts failing logs a warning once.
  bool savingOff() const { return !savingOffReason_.empty() || failedCommits_ > 0; }
  // Why saving is off, for the player; empty while it is on.
  std::string savingOffReason() const;
  // True when the last CommitPending() wrote everything (or had nothing to write).
  bool lastCommitSucceeded() const { return failedCommits_ == 0; }

  // Every value and every change not yet committed, to go back to when a group of changes has
  // to be dropped whole (a save whose slot could not be written).
  struct Snapshot {
    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values;
    std::set<std::string, std::less<>> dirty;
    bool clearAll = false;
  };
  Snapshot TakeSnapshot() const;
  // Puts the values back as they were at `snapshot`; the next commit writes the difference
  // between that and what is on disk.
  void RestoreSnapshot(const Snapshot& snapshot);

 private:
  using Value = std::variant<int, float, std::string>;
  struct Statements;

  PreferenceStore();
  // On failure, leaves the store without a database and says why; `code` is SQLite's. A
  // read-only open loads the values and closes the file again.
  bool OpenDatabase(const std::string& filename, StoreAccess access, std::string& error, int& code);
  bool TryOpenDatabase(const std::string& filename, StoreAccess access, bool immutable,
                       std::string& error, int& code);
  bool PrepareSchema(StoreAccess access, std::string& error, int& code);
  bool LoadValues(std::string& error, int& code);
  // Keeps the first reason why saving is off.
  void TurnSavingOff(const std::string& reason);
  void CloseDatabase();
  void Set(std::string_view key, Value value);
  void MarkDirty(std::string_view key);
  std::optional<std::string> WriteChanges();

  std::map<std::string, Value, std::less<>> values_;
  // Keys changed since the last commit; a key missing from `values_` is deleted on commit.
  std::set<std::string, std::less<>> dirty_;
  // DeleteAll() was called since the last commit: the table is cleared before `dirty_` is written.
  bool clearAll_ = false;
  // Failed commits in a row, so that a lasting failure is logged once rather than every frame.
  int failedCommits_ = 0;
  std::string lastCommitError_;
  // Why the store could not open its file for writing; empty when it could.
  std::string savingOffReason_;

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
};

}  // namespace lw
