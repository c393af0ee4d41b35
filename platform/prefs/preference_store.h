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
  // null: a database that cannot be read is moved aside to `prefs.db.corrupt-<timestamp>` and
  // replaced by an empty one, and when even that fails the store lives in memory only. Both
  // cases are logged as errors. A database that is merely busy (another copy of the game holds
  // it) is left alone and the store lives in memory.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& dataDir);

  // $XDG_DATA_HOME/longwatch, else $HOME/.local/share/longwatch, else ./longwatch-data.
  static std::filesystem::path DefaultDataDirectory();

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // A missing key, or one holding another kind, gives `defaultValue`.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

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

 private:
  using Value = std::variant<int, float, std::string>;
  struct Statements;

  PreferenceStore();
  // On failure, leaves the store without a database and says why; `code` is SQLite's.
  bool OpenDatabase(const std::string& filename, std::string& error, int& code);
  bool LoadValues(std::string& error, int& code);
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

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
};

}  // namespace lw
