#include "platform/prefs/preference_store.h"

#if defined(__ANDROID__)
#include <SDL.h>
#endif

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/core/log.h"
#include "platform/prefs/checked_number.h"
#include "platform/prefs/database_file.h"

namespace lw {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "prefs.db";
// Long enough to ride out another copy of the game finishing a commit, short enough not to
// stall a frame badly when it does not.
constexpr int kOpenBusyTimeoutMs = 1000;
constexpr int kCommitBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ivalue INTEGER,"
    " fvalue REAL, svalue TEXT) WITHOUT ROWID";
constexpr const char* kStampVersion = "PRAGMA user_version=1";
static_assert(kSchemaVersion == 1, "kStampVersion stamps version 1");
constexpr const char* kColumns[] = {"key", "kind", "ivalue", "fvalue", "svalue"};

// Owns a prepared statement.
class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string ErrorOf(sqlite3* db) {
  return sqlite3_errmsg(db);
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Steps a statement that returns no rows and readies it for the next use. Returns SQLite's code
// and, on failure, fills `error` before the reset can clear it.
int Run(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) error = ErrorOf(db);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs a query whose first column of every row is a text, e.g. a pragma.
int QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  Statement stmt;
  if (!stmt.Prepare(db, sql)) return sqlite3_errcode(db);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) out.push_back(ColumnText(stmt.get(), 0));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<PrefKind> KindOfValue(std::size_t index) {
  switch (index) {
    case 0:
      return PrefKind::Int;
    case 1:
      return PrefKind::Float;
    case 2:
      return PrefKind::String;
    default:
      return std::nullopt;
  }
}

}  // namespace

struct PreferenceStore::Statements {
  Statement begin, commit, rollback, upsert, erase, eraseAll;

  bool Prepare(sqlite3* db) {
    return begin.Prepare(db, "BEGIN") && commit.Prepare(db, "COMMIT") &&
           rollback.Prepare(db, "ROLLBACK") &&
           upsert.Prepare(db,
                          "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue)"
                          " VALUES(?1, ?2, ?3, ?4, ?5)") &&
           erase.Prepare(db, "DELETE FROM prefs WHERE key = ?1") &&
           eraseAll.Prepare(db, "DELETE FROM prefs");
  }
};

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() {
  CommitPending();
  if (!dirty_.empty() || clearAll_) {
    Log::Error("Preference changes were lost: the last save to " + path_.string() + " failed");
  }
  CloseDatabase();
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
  std::unique_ptr<PreferenceStore> store(new PreferenceStore());
  std::string error;
  int code = SQLITE_OK;
  // The same commit path as on disk, only nothing is written; without SQLite at all the store
  // still works, it just keeps nothing.
  if (!store->OpenDatabase(":memory:", StoreAccess::ReadWrite, error, code)) {
    Log::Warning("Preferences: no in-memory database (" + error + ")");
  }
  return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& dataDir,
                                                       StoreAccess access) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec && !fs::is_directory(dataDir)) {
    std::unique_ptr<PreferenceStore> store = OpenInMemory();
    Log::Error("Cannot create the preferences directory " + dataDir.string() + ": " + ec.message());
    store->TurnSavingOff("the data directory " + dataDir.string() + " cannot be created");
    return store;
  }

  const fs::path file = dataDir / kFileName;
  std::unique_ptr<PreferenceStore> store(new PreferenceStore());
  std::string error;
  int code = SQLITE_OK;
  if (access == StoreAccess::ReadOnly) {
    if (!store->OpenDatabase(file.string(), StoreAccess::ReadOnly, error, code)) {
      Log::Error("Cannot read the preferences database " + file.string() + " (" + error + ")");
    }
    store->TurnSavingOff("another copy of the game is using " + dataDir.string());
    return store;
  }
  if (store->OpenDatabase(file.string(), StoreAccess::ReadWrite, error, code)) {
    store->path_ = file;
    Log::Info("Preferences: " + file.string() + " (" + std::to_string(store->values_.size()) +
              " values)");
    return store;
  }
  if (!IsDamagedDatabase(code)) {
    // The file may be perfectly sound behind a full disk or a lock: keep it, and run on what
    // can be read of it.
    Log::Error("Cannot open the preferences database " + file.string() + " for writing (" + error +
               "); it is left as it is");
    std::string readError;
    if (!store->OpenDatabase(file.string(), StoreAccess::ReadOnly, readError, code) &&
        fs::exists(file, ec)) {
      Log::Error("Cannot read the preferences database " + file.string() + " either (" + readError +
                 "); starting from default preferences");
    }
    store->TurnSavingOff("the preferences cannot be written (" + error + ")");
    return store;
  }
  fs::path aside = MoveDatabaseAside(file, ec);
  if (aside.empty()) {
    Log::Error("The preferences database " + file.string() + " is damaged (" + error +
               ") and could not be moved aside (" + ec.message() + ")");
    store->TurnSavingOff("the damaged preferences file cannot be moved aside");
    return store;
  }
  Log::Error("The preferences database " + file.string() + " is damaged (" + error +
             "); moved it to " + aside.string() + " and started from default preferences");
  if (!store->OpenDatabase(file.string(), StoreAccess::ReadWrite, error, code)) {
    Log::Error("Cannot create the preferences database " + file.string() + " (" + error + ")");
    store->TurnSavingOff("the preferences cannot be written (" + error + ")");
    return store;
  }
  store->path_ = file;
  return store;
}

fs::path PreferenceStore::DefaultDataDirectory() {
#if defined(__ANDROID__)
  // A phone app may write only inside its own storage, which SDL finds for us.
  if (char* pref = SDL_GetPrefPath("", "longwatch")) {
    fs::path dir(pref);
    SDL_free(pref);
    return dir;
  }
#endif
  // Relative XDG paths are to be ignored: they would depend on the working directory.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "longwatch";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local/share/longwatch";
  return fs::path(".") / "longwatch-data";
}

bool PreferenceStore::OpenDatabase(const std::string& filename, StoreAccess access,
                                   std::string& error, int& code) {
  if (TryOpenDatabase(filename, access, false, error, code)) return true;
  if (access != StoreAccess::ReadOnly || IsDamagedDatabase(code) || code == SQLITE_FORMAT) {
    return false;
  }
  // A WAL database in a directory we cannot write has no -shm to share the WAL through; read
  // the file as it stands instead.
  std::string immutableError;
  int immutableCode = SQLITE_OK;
  return TryOpenDatabase(filename, access, true, immutableError, immutableCode);
}

bool PreferenceStore::TryOpenDatabase(const std::string& filename, StoreAccess access,
                                      bool immutable, std::string& error, int& code) {
  const bool readOnly = access == StoreAccess::ReadOnly;
  if (immutable) {
    char* uri = sqlite3_mprintf("file:%s?immutable=1", filename.c_str());
    code = sqlite3_open_v2(uri, &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_free(uri);
  } else {
    code = sqlite3_open_v2(
        filename.c_str(), &db_,
        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  if (code == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed its checks, closing it must not checkpoint a WAL into it: a
    // file moved aside is the file (and the WAL) as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    std::vector<std::string> mode;
    // Everything is checked before the first write, so that a file moved aside is the file as
    // it was found.
    if ((code = QuickCheck(db_, error)) != SQLITE_OK) {
      // QuickCheck said why.
    } else if (!PrepareSchema(access, error, code)) {
      // PrepareSchema said why.
    } else if (readOnly) {
      if (LoadValues(error, code)) {
        // Nothing is ever written, so the file need not stay open.
        CloseDatabase();
        return true;
      }
    } else if ((code = QueryTexts(db_, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK ||
               (code = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) !=
                   SQLITE_OK) {
      // WAL with synchronous=NORMAL survives the process being killed at any point; only a
      // power cut can cost the last commits.
      error = ErrorOf(db_);
    } else {
      if (filename != ":memory:" && (mode.empty() || mode[0] != "wal")) {
        Log::Warning("Preferences: " + filename + " is not in WAL mode (" +
                     (mode.empty() ? std::string("?") : mode[0]) + ")");
      }
      statements_ = std::make_unique<Statements>();
      if (!statements_->Prepare(db_)) {
        code = sqlite3_extended_errcode(db_);
        error = ErrorOf(db_);
      } else if (LoadValues(error, code)) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(db_, kCommitBusyTimeoutMs);
        return true;
      }
    }
  } else {
    error = db_ != nullptr ? ErrorOf(db_) : sqlite3_errstr(code);
  }
  CloseDatabase();
  values_.clear();
  return false;
}

// Checks that the database holds our table, creating it in an empty one. Another copy of the
// game may be creating it at the same moment: the stamp is read in one statement, and read
// again under the write lock before anything is created, so neither copy ever sees the other's
// half-made schema.
bool PreferenceStore::PrepareSchema(StoreAccess access, std::string& error, int& code) {
  std::int64_t version = 0;
  std::int64_t objects = 0;
  if ((code = ReadSchemaStamp(db_, version, objects)) != SQLITE_OK) {
    error = ErrorOf(db_);
    return false;
  }
  if (version == 0 && objects == 0) {
    // An empty file: nothing to load, and a read-only store creates nothing.
    if (access == StoreAccess::ReadOnly) return true;
    if ((code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) {
      error = ErrorOf(db_);
      return false;
    }
    if ((code = ReadSchemaStamp(db_, version, objects)) == SQLITE_OK && version == 0 &&
        objects == 0) {
      if ((code = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) == SQLITE_OK) {
        code = sqlite3_exec(db_, kStampVersion, nullptr, nullptr, nullptr);
      }
    }
    if (code == SQLITE_OK) code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
      error = ErrorOf(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    if (version == 0 && objects == 0) return true;
    // The other copy was first; check what it made like any other file.
  }
  // A file this build cannot read is not a damaged one: a newer build or another program may
  // need it, so it stays where it is (SQLITE_FORMAT keeps it from being moved aside).
  code = SQLITE_FORMAT;
  if (version == 0) {
    error = "it holds tables of another program";
    return false;
  }
  if (version != kSchemaVersion) {
    error = "schema version " + std::to_string(version) + ", expected " +
            std::to_string(kSchemaVersion);
    return false;
  }
  std::vector<std::string> columns;
  if ((code = QueryTexts(db_, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid",
                         columns)) != SQLITE_OK) {
    error = ErrorOf(db_);
    return false;
  }
  if (columns != std::vector<std::string>(std::begin(kColumns), std::end(kColumns))) {
    code = SQLITE_FORMAT;
    error = "the prefs table has unexpected columns";
    return false;
  }
  return true;
}

bool PreferenceStore::LoadValues(std::string& error, int& code) {
  Statement select;
  if (!select.Prepare(db_, "SELECT key, kind, ivalue, svalue FROM prefs")) {
    code = sqlite3_errcode(db_);
    error = ErrorOf(db_);
    return false;
  }
  int skipped = 0;
  sqlite3_stmt* row = select.get();
  while ((code = sqlite3_step(row)) == SQLITE_ROW) {
    std::string key = ColumnText(row, 0);
    const std::int64_t kind = sqlite3_column_int64(row, 1);
    const std::int64_t bits = sqlite3_column_int64(row, 2);
    const bool hasInt = sqlite3_column_type(row, 2) == SQLITE_INTEGER;
    const std::optional<int> whole = hasInt ? CheckedInteger<int>(bits) : std::nullopt;
    if (kind == static_cast<int>(PrefKind::Int) && whole) {
      values_.insert_or_assign(std::move(key), Value(std::in_place_index<0>, *whole));
    } else if (kind == static_cast<int>(PrefKind::Float) && hasInt) {
      const auto pattern = static_cast<std::uint32_t>(bits & 0xffffffff);
      values_.insert_or_assign(std::move(key),
                               Value(std::in_place_index<1>, std::bit_cast<float>(pattern)));
    } else if (kind == static_cast<int>(PrefKind::String) &&
               sqlite3_column_type(row, 3) == SQLITE_TEXT) {
      values_.insert_or_assign(std::move(key), Value(std::in_place_index<2>, ColumnText(row, 3)));
    } else {
      ++skipped;
    }
  }
  if (code != SQLITE_DONE) {
    error = ErrorOf(db_);
    return false;
  }
  code = SQLITE_OK;
  if (skipped > 0) {
    Log::Warning("Preferences: ignored " + std::to_string(skipped) + " unreadable values");
  }
  return true;
}

void PreferenceStore::TurnSavingOff(const std::string& reason) {
  // The details are logged where they happen; the player hears of it once, from start-up.
  if (savingOffReason_.empty()) savingOffReason_ = reason;
}

std::string PreferenceStore::savingOffReason() const {
  if (!savingOffReason_.empty()) return savingOffReason_;
  if (failedCommits_ > 0) return "the preferences cannot be written (" + lastCommitError_ + ")";
  return {};
}

PreferenceStore::Snapshot PreferenceStore::TakeSnapshot() const {
  return Snapshot{values_, dirty_, clearAll_};
}

void PreferenceStore::RestoreSnapshot(const Snapshot& snapshot) {
  // Keys changed since the snapshot have to be written again as they were (or deleted); the
  // snapshot's own pending changes stay pending.
  std::set<std::string, std::less<>> changed = dirty_;
  for (const auto& [key, value] : values_) {
    auto it = snapshot.values.find(key);
    if (it == snapshot.values.end() || it->second.index() != value.index() ||
        (value.index() == 1 ? std::bit_cast<std::uint32_t>(std::get<1>(it->second)) !=
                                  std::bit_cast<std::uint32_t>(std::get<1>(value))
                            : it->second != value)) {
      changed.insert(key);
    }
  }
  for (const auto& entry : snapshot.values) {
    if (values_.find(entry.first) == values_.end()) changed.insert(entry.first);
  }
  values_ = snapshot.values;
  clearAll_ = clearAll_ || snapshot.clearAll;
  dirty_ = snapshot.dirty;
  if (clearAll_ && !snapshot.clearAll) {
    // A DeleteAll() after the snapshot cleared the table's copy in memory only; every value
    // is written afresh.
    for (const auto& entry : values_) dirty_.insert(entry.first);
  } else {
    dirty_.insert(changed.begin(), changed.end());
  }
}

int PreferenceStore::GetIntIn(std::string_view key, int min, int max, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  if (value == nullptr) {
    Log::Error("Preference '" + std::string(key) + "' is not a whole number; using " +
               std::to_string(defaultValue));
    return defaultValue;
  }
  if (std::optional<int> checked = CheckedInteger(*value, min, max)) return *checked;
  Log::Error("Preference '" + std::string(key) + "' = " + std::to_string(*value) + " is outside " +
             std::to_string(min) + ".." + std::to_string(max) + "; using " +
             std::to_string(defaultValue));
  return defaultValue;
}

float PreferenceStore::GetFloatIn(std::string_view key, float min, float max,
                                  float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&it->second);
  if (value == nullptr) {
    Log::Error("Preference '" + std::string(key) + "' is not a number; using " +
               std::to_string(defaultValue));
    return defaultValue;
  }
  if (std::optional<float> checked = CheckedFloat(*value, min, max)) return *checked;
  Log::Error("Preference '" + std::string(key) + "' = " + std::to_string(*value) +
             " is not a number within " + std::to_string(min) + ".." + std::to_string(max) +
             "; using " + std::to_string(defaultValue));
  return defaultValue;
}

void PreferenceStore::CloseDatabase() {
  statements_.reset();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  return value != nullptr ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&it->second);
  return value != nullptr ? *value : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  Set(key, Value(std::in_place_index<0>, value));
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  Set(key, Value(std::in_place_index<1>, value));
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Set(key, Value(std::in_place_index<2>, value));
}

void PreferenceStore::Set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    // Settings screens tend to write every value every frame; an unchanged one costs no commit.
    // Floats compare by bits so that 0 replacing -0 (or a NaN) still gets written.
    const bool same = it->second.index() == value.index() &&
                      (value.index() == 1 ? std::bit_cast<std::uint32_t>(std::get<1>(it->second)) ==
                                                std::bit_cast<std::uint32_t>(std::get<1>(value))
                                          : it->second == value);
    if (same) return;
    it->second = std::move(value);
  }
  MarkDirty(key);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

std::optional<PrefKind> PreferenceStore::KindOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return KindOfValue(it->second.index());
}

std::vector<std::string> PreferenceStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

void PreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  MarkDirty(key);
}

void PreferenceStore::DeleteAll() {
  values_.clear();
  dirty_.clear();
  clearAll_ = true;
}

void PreferenceStore::MarkDirty(std::string_view key) {
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PreferenceStore::CommitPending() {
  if (dirty_.empty() && !clearAll_) return;
  if (std::optional<std::string> error = WriteChanges()) {
    lastCommitError_ = *error;
    if (failedCommits_++ == 0) {
      Log::Error("Cannot save preferences to " + path_.string() + " (" + *error +
                 "); will keep retrying");
      if (savingOffReason_.empty()) {
        Log::Warning("Saving is off: the preferences cannot be written (" + *error + ")");
      }
    }
    return;
  }
  if (failedCommits_ > 0) {
    Log::Info("Preferences saved again after " + std::to_string(failedCommits_) +
              " failed attempts");
  }
  failedCommits_ = 0;
  dirty_.clear();
  clearAll_ = false;
}

std::optional<std::string> PreferenceStore::WriteChanges() {
  if (db_ == nullptr) return std::nullopt;
  Statements& s = *statements_;
  std::string error;
  auto fail = [&]() -> std::optional<std::string> {
    if (sqlite3_get_autocommit(db_) == 0) {
      std::string ignored;
      Run(db_, s.rollback.get(), ignored);
    }
    return error;
  };

  if (Run(db_, s.begin.get(), error) != SQLITE_OK) return fail();
  if (clearAll_ && Run(db_, s.eraseAll.get(), error) != SQLITE_OK) return fail();
  for (const std::string& key : dirty_) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      BindText(s.erase.get(), 1, key);
      if (Run(db_, s.erase.get(), error) != SQLITE_OK) return fail();
      continue;
    }
    sqlite3_stmt* upsert = s.upsert.get();
    BindText(upsert, 1, key);
    sqlite3_bind_int(upsert, 2, static_cast<int>(*KindOfValue(it->second.index())));
    if (const int* i = std::get_if<int>(&it->second)) {
      sqlite3_bind_int(upsert, 3, *i);
    } else if (const float* f = std::get_if<float>(&it->second)) {
      // The bits are what is read back: a REAL column turns -0 into 0 and NaN into NULL.
      // The REAL copy is for people looking at the file.
      sqlite3_bind_int(upsert, 3, std::bit_cast<std::int32_t>(*f));
      sqlite3_bind_double(upsert, 4, static_cast<double>(*f));
    } else {
      BindText(upsert, 5, std::get<std::string>(it->second));
    }
    if (Run(db_, upsert, error) != SQLITE_OK) return fail();
  }
  if (Run(db_, s.commit.get(), error) != SQLITE_OK) return fail();
  return std::nullopt;
}

}  // namespace lw
