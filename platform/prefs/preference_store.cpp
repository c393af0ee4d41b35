#include "platform/prefs/preference_store.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/core/log.h"

namespace lw {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "prefs.db";
// Long enough to ride out another copy of the game finishing a commit, short enough not to
// stall a frame badly when it does not.
constexpr int kOpenBusyTimeoutMs = 1000;
constexpr int kCommitBusyTimeoutMs = 100;

// The table and the version stamp go in together: a process killed half-way must not leave a
// table that the next start takes for somebody else's database.
constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ivalue INTEGER,"
    " fvalue REAL, svalue TEXT) WITHOUT ROWID;"
    "PRAGMA user_version=1;"
    "COMMIT;";
static_assert(kSchemaVersion == 1, "kCreateSchema stamps version 1");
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

int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  Statement stmt;
  if (!stmt.Prepare(db, sql)) return sqlite3_errcode(db);
  int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  out = sqlite3_column_int64(stmt.get(), 0);
  return SQLITE_OK;
}

// Checks that the database holds our table, creating it in an empty one.
bool PrepareSchema(sqlite3* db, std::string& error, int& code) {
  std::int64_t version = 0;
  std::int64_t objects = 0;
  if ((code = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
      (code = QueryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK) {
    error = ErrorOf(db);
    return false;
  }
  if (version == 0 && objects == 0) {
    if ((code = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
      error = ErrorOf(db);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    return true;
  }
  code = SQLITE_CORRUPT;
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
  if ((code = QueryTexts(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid",
                         columns)) != SQLITE_OK) {
    error = ErrorOf(db);
    return false;
  }
  if (columns != std::vector<std::string>(std::begin(kColumns), std::end(kColumns))) {
    code = SQLITE_CORRUPT;
    error = "the prefs table has unexpected columns";
    return false;
  }
  return true;
}

// Transient failures say nothing about the file, so it must not be moved aside for them.
bool IsTransient(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

// Renames the database and its WAL files out of the way. Returns the new name of the database,
// or an empty path with `ec` set.
fs::path MoveAside(const fs::path& file, std::error_code& ec) {
  fs::path aside = WithSuffix(file, ".corrupt-" + Timestamp());
  // rename() replaces silently; keep an earlier copy from the same second.
  for (int n = 2; fs::exists(aside, ec) || fs::exists(WithSuffix(aside, "-wal"), ec); ++n) {
    aside = WithSuffix(file, ".corrupt-" + Timestamp() + "-" + std::to_string(n));
  }
  fs::rename(file, aside, ec);
  if (ec) return {};
  // A leftover WAL would be replayed into the new database, so it has to go one way or another.
  for (std::string_view suffix : {"-wal", "-shm"}) {
    fs::path from = WithSuffix(file, suffix);
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, WithSuffix(aside, suffix), ec);
    if (ec) fs::remove(from, ec);
    if (ec) return {};
  }
  return aside;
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
  if (!store->OpenDatabase(":memory:", error, code)) {
    Log::Warning("Preferences: no in-memory database (" + error + ")");
  }
  return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& dataDir) {
  const std::string notSaved = "; preferences will not be saved this session";
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    Log::Error("Cannot create the preferences directory " + dataDir.string() + ": " + ec.message() +
               notSaved);
    return OpenInMemory();
  }

  const fs::path file = dataDir / kFileName;
  std::unique_ptr<PreferenceStore> store(new PreferenceStore());
  std::string error;
  int code = SQLITE_OK;
  if (!store->OpenDatabase(file.string(), error, code)) {
    if (IsTransient(code)) {
      Log::Error("Cannot open the preferences database " + file.string() + " (" + error + ")" +
                 notSaved);
      return OpenInMemory();
    }
    fs::path aside = MoveAside(file, ec);
    if (aside.empty()) {
      Log::Error("The preferences database " + file.string() + " is unreadable (" + error +
                 ") and could not be moved aside (" + ec.message() + ")" + notSaved);
      return OpenInMemory();
    }
    Log::Error("The preferences database " + file.string() + " is unreadable (" + error +
               "); moved it to " + aside.string() + " and started from default preferences");
    if (!store->OpenDatabase(file.string(), error, code)) {
      Log::Error("Cannot create the preferences database " + file.string() + " (" + error + ")" +
                 notSaved);
      return OpenInMemory();
    }
  }
  store->path_ = file;
  Log::Info("Preferences: " + file.string() + " (" + std::to_string(store->values_.size()) +
            " values)");
  return store;
}

fs::path PreferenceStore::DefaultDataDirectory() {
  // Relative XDG paths are to be ignored: they would depend on the working directory.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "longwatch";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local/share/longwatch";
  return fs::path(".") / "longwatch-data";
}

bool PreferenceStore::OpenDatabase(const std::string& filename, std::string& error, int& code) {
  code =
      sqlite3_open_v2(filename.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    std::vector<std::string> check;
    std::vector<std::string> mode;
    // Everything is checked before the first write, so that a file moved aside is the file as
    // it was found.
    if ((code = QueryTexts(db_, "PRAGMA quick_check", check)) != SQLITE_OK) {
      error = ErrorOf(db_);
    } else if (check != std::vector<std::string>{"ok"}) {
      code = SQLITE_CORRUPT;
      error = "failed its integrity check: " + (check.empty() ? std::string("?") : check[0]);
    } else if (!PrepareSchema(db_, error, code)) {
      // PrepareSchema said why.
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
        code = sqlite3_errcode(db_);
        error = ErrorOf(db_);
      } else if (LoadValues(error, code)) {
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
    if (kind == static_cast<int>(PrefKind::Int) && hasInt &&
        bits >= std::numeric_limits<int>::min() && bits <= std::numeric_limits<int>::max()) {
      values_.insert_or_assign(std::move(key),
                               Value(std::in_place_index<0>, static_cast<int>(bits)));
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
    if (failedCommits_++ == 0) {
      Log::Error("Cannot save preferences to " + path_.string() + " (" + *error +
                 "); will keep retrying");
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
