/*
 * Stores each save slot as one row in an SQLite database, with the states of a scene's savers as a
 * JSON object keyed by saver. Opening checks the file before writing to it and falls back to
 * reading only, or to an empty in-memory database, when saves cannot be written. Saving gathers
 * all states first and then replaces the row in one transaction, keeping the old row for a single
 * undo. Loading only requests the scene and notes the slot; an end-of-frame hook then hands the
 * states to the new scene's savers.
 */
#include "platform/kits/saveslots/save_slots.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/saved_values.h"
#include "platform/prefs/checked_number.h"
#include "platform/prefs/database_file.h"

namespace lw {

using Json = nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Long enough to ride out another copy of the game writing a save.
constexpr int kBusyTimeoutMs = 2000;

Json Vec(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}

// The text is local time to the minute, 16 characters for a four-digit year, well within the
// buffer.
std::string LocalTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// A prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves `stmt` null, which the bool test reports; the reason stays with the
  // connection. Finalising null does nothing, so the destructor needs no check.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  explicit operator bool() const { return stmt != nullptr; }
};

// Runs SQL; returns SQLite's code and, on failure, fills `error`.
int Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  // SQLite allocated the message, so SQLite must free it, after the text has been copied out; null
  // is accepted.
  sqlite3_free(message);
  return rc;
}

// The bytes are copied because SQLite's pointer dies with the next step or the finalise. Using the
// byte count keeps embedded zero characters, and a NULL column reads as an empty string.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Column names and their order must match kColumns, or PrepareSchema rejects the table it has just
// made.
constexpr const char* kCreateTable =
    "CREATE TABLE slots (slot INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
    "scene TEXT NOT NULL, saved_at TEXT NOT NULL, data TEXT NOT NULL)";
// Files of earlier builds have the table without the stamp; they read the same.
constexpr const char* kStampVersion = "PRAGMA user_version=1";
constexpr const char* kColumns[] = {"slot", "version", "scene", "saved_at", "data"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Savers

void SlotSaver::OnAttached() {
  // Destroyed savers drop out of the list by themselves.
  world().GetService<SlotSavers>().savers.Add(*this);
}

// Without a saveKey, an object Door under Room under Level gets "Level/Room/Door". Renaming or
// moving any of them changes the key, and a state saved under the old path is then not found.
std::string SlotSaver::Key() const {
  if (!saveKey.empty()) return saveKey;
  std::string path = gameObject().name();
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

Json TransformSaver::SaveState() const {
  const Transform& t = transform();
  return {{"position", Vec(t.position())},
          {"rotation", Vec(t.eulerAngles())},
          {"active", gameObject().activeSelf()}};
}

// Position and rotation are applied together or not at all. The active flag is optional: when it
// is unusable, the object keeps its present one and the load still succeeds.
bool TransformSaver::LoadState(const Json& state) {
  const std::optional<glm::vec3> position = SavedVec3(SavedField(state, "position"));
  const std::optional<glm::vec3> rotation = SavedVec3(SavedField(state, "rotation"));
  if (!position || !rotation) {
    Log::Error("Saved placement of '" + Key() + "' is unreadable; it stays where the scene put it");
    return false;
  }
  transform().SetPosition(*position);
  transform().SetEulerAngles(*rotation);
  if (std::optional<bool> active = SavedBool(SavedField(state, "active"))) {
    gameObject().SetActive(*active);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Slots

SaveSlots::SaveSlots(World& world) : world_(world) {
  hook_ = world_.AddHook(FramePhase::EndOfFrame, [this] { RestoreAfterLoad(); });
}

SaveSlots::~SaveSlots() {
  // The hook's lambda holds `this`, so it has to go before the object does.
  world_.RemoveHook(hook_);
  Close();
}

// The undo row goes too, since it belongs to the database being closed. `opened_` is untouched, so
// EnsureOpen does not reopen after a bare Close.
void SaveSlots::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
  undo_.reset();
}

void SaveSlots::TurnSavingOff(const std::string& reason) {
  // The details are logged where they happen; the player hears of it once, from start-up.
  if (savingOffReason_.empty()) savingOffReason_ = reason;
}

// Returns SQLITE_OK when the slots table is usable or the file is empty and read-only. A new file
// passes through creation and then the same column check as an old one.
int SaveSlots::PrepareSchema(StoreAccess access, std::string& error) {
  std::int64_t version = 0;
  std::int64_t objects = 0;
  int rc = ReadSchemaStamp(db_, version, objects);
  if (rc != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return rc;
  }
  if (version == 0 && objects == 0) {
    if (access == StoreAccess::ReadOnly) return SQLITE_OK;  // empty: no slots, nothing to make
    // Under the write lock, and read again: another copy may have made the table meanwhile.
    if ((rc = Exec(db_, "BEGIN IMMEDIATE", &error)) != SQLITE_OK) return rc;
    // The chain stops at the first failure and leaves its code in `rc`. If another copy made the
    // table first, creation is skipped with `rc` still OK, and the COMMIT ends an empty
    // transaction.
    if ((rc = ReadSchemaStamp(db_, version, objects)) == SQLITE_OK && version == 0 &&
        objects == 0 && (rc = Exec(db_, kCreateTable, &error)) == SQLITE_OK) {
      rc = Exec(db_, kStampVersion, &error);
      version = kFormatVersion;
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT", &error);
    if (rc != SQLITE_OK) {
      // The message is taken before ROLLBACK, which would replace it with its own result.
      if (error.empty()) error = sqlite3_errmsg(db_);
      Exec(db_, "ROLLBACK");
      return rc;
    }
  }
  // Tables this build does not know are not damage: the file stays (SQLITE_FORMAT).
  if (version != 0 && version != kFormatVersion) {
    error = "schema version " + std::to_string(version) + ", expected " +
            std::to_string(kFormatVersion);
    return SQLITE_FORMAT;
  }
  // A missing table yields no rows rather than an error, which is how a database without slots is
  // told apart below.
  Statement info(db_, "SELECT name FROM pragma_table_info('slots') ORDER BY cid");
  if (!info) {
    error = sqlite3_errmsg(db_);
    return sqlite3_extended_errcode(db_);
  }
  std::vector<std::string> columns;
  while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW) columns.push_back(ColumnText(info.stmt, 0));
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return sqlite3_extended_errcode(db_);
  }
  // Names and order must match exactly; column types are not compared.
  if (columns != std::vector<std::string>(std::begin(kColumns), std::end(kColumns))) {
    error = columns.empty() ? "it holds tables of another program"
                            : "the slots table has unexpected columns";
    return SQLITE_FORMAT;
  }
  return SQLITE_OK;
}

// On success `db_` is open and checked; on failure it is null and `error` says why. Any database
// open before is closed either way.
int SaveSlots::OpenFile(const std::string& file, StoreAccess access, bool immutable,
                        std::string& error) {
  Close();
  int rc;
  // The immutable flag tells SQLite that the file will not change, so it takes no locks. That
  // allows reading where an ordinary read-only open fails, for instance when a WAL file's helper
  // files cannot be created.
  if (immutable) {
    char* uri = sqlite3_mprintf("file:%s?immutable=1", file.c_str());
    rc = sqlite3_open_v2(uri, &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_free(uri);
  } else {
    rc = sqlite3_open_v2(file.c_str(), &db_,
                         access == StoreAccess::ReadOnly
                             ? SQLITE_OPEN_READONLY
                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
  }
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed its checks, closing it must not checkpoint a WAL into it: a
    // file moved aside is the file (and the WAL) as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Set before the checks, so they too wait for a lock instead of failing at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Checked before the first write, so that a file moved aside is the file as it was found.
    if ((rc = QuickCheck(db_, error)) == SQLITE_OK &&
        (rc = PrepareSchema(access, error)) == SQLITE_OK && access == StoreAccess::ReadWrite &&
        (rc = Exec(db_, "PRAGMA journal_mode=WAL", &error)) == SQLITE_OK) {
      // A save is worth a sync: it survives a power cut, not only a killed process.
      rc = Exec(db_, "PRAGMA synchronous=FULL", &error);
    }
  } else {
    // SQLite usually hands back a handle even when opening fails, and the message lives there; the
    // handle is null only when it could not be allocated.
    error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  }
  if (rc != SQLITE_OK) {
    Close();
  } else {
    // The checks have passed, so closing may checkpoint the WAL again as usual.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
  return rc;
}

// Returns true only when slots can be written. False may still leave a readable database in `db_`,
// so callers that write must look at savingOff() and not only at `db_`.
bool SaveSlots::Open(const fs::path& dir, StoreAccess access) {
  Close();
  opened_ = true;
  savingOffReason_.clear();
  std::string error;
  // An empty folder name selects a database in memory. `path_` stays empty, which also switches
  // off Save's test that the file still exists.
  if (dir.empty()) {
    if (OpenFile(":memory:", StoreAccess::ReadWrite, false, error) != SQLITE_OK) {
      Log::Error("Save slots: no in-memory database (" + error + ")");
      TurnSavingOff("no database for the save slots (" + error + ")");
      return false;
    }
    return true;
  }
  std::error_code ec;
  // A failure here is not examined, because opening the file below then fails and reports it.
  fs::create_directories(dir, ec);
  const fs::path path = dir / "slots.db";
  const std::string file = path.string();
  int rc = SQLITE_OK;
  if (access == StoreAccess::ReadWrite) {
    rc = OpenFile(file, StoreAccess::ReadWrite, false, error);
    if (rc == SQLITE_OK) {
      path_ = path;
      return true;
    }
    // Only damage justifies moving the file. With it gone from its path, the second OpenFile
    // creates a new one; other failures leave the file where it is.
    if (IsDamagedDatabase(rc)) {
      const fs::path aside = MoveDatabaseAside(path, ec);
      if (!aside.empty()) {
        Log::Error("Save slots in " + file + " cannot be read (" + error + "); moved to " +
                   aside.string() + " and started afresh");
        rc = OpenFile(file, StoreAccess::ReadWrite, false, error);
        if (rc == SQLITE_OK) {
          path_ = path;
          return true;
        }
      } else {
        Log::Error("Save slots in " + file + " are damaged (" + error +
                   ") and cannot be moved aside (" + ec.message() + ")");
      }
    }
    Log::Error("Save slots in " + file + " cannot be opened for writing (" + error +
               "); the file is left as it is");
    TurnSavingOff("saves cannot be written to " + file + " (" + error + ")");
  } else {
    TurnSavingOff("another copy of the game is using " + dir.string());
  }
  // Whatever can still be read stays loadable.
  std::string readError;
  // `rc` is still SQLITE_OK when read-only access was asked for, so the file is tried in that case
  // as well. The ordinary read-only open comes first because it respects other writers' locks; the
  // immutable one is the last resort.
  if (fs::exists(path, ec) && !IsDamagedDatabase(rc) &&
      (OpenFile(file, StoreAccess::ReadOnly, false, readError) == SQLITE_OK ||
       OpenFile(file, StoreAccess::ReadOnly, true, readError) == SQLITE_OK)) {
    return false;
  }
  // An empty database in memory lets reads find no slots instead of having no database, while the
  // reason set above keeps saves out.
  if (OpenFile(":memory:", StoreAccess::ReadWrite, false, readError) != SQLITE_OK) {
    Log::Error("Save slots: no in-memory database (" + readError + ")");
  }
  return false;
}

// Opens on first use only. Since Open sets `opened_` even when it fails, later calls do not repeat
// the attempt.
bool SaveSlots::EnsureOpen() {
  if (!opened_) Open(world_.app().dataDirectory());
  return db_ != nullptr;
}

// `write` returns false to abandon the transaction; it must leave BEGIN and COMMIT to this method.
bool SaveSlots::WriteTransaction(const std::string& what, const std::function<bool()>& write) {
  std::string error;
  // Without the lock nothing below may run: a statement outside a transaction would be
  // committed on its own, and then reported as failed.
  if (Exec(db_, "BEGIN IMMEDIATE", &error) != SQLITE_OK) {
    lastError_ = what + " failed: " + error;
    Log::Error(lastError_);
    return false;
  }
  if (!write() || Exec(db_, "COMMIT", &error) != SQLITE_OK) {
    if (error.empty()) error = sqlite3_errmsg(db_);
    lastError_ = what + " failed: " + error;
    Log::Error(lastError_);
    // Some errors, such as a full disk, make SQLite roll back by itself. Autocommit is then on
    // again and a second ROLLBACK would itself be an error.
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return false;
  }
  return true;
}

// Two results share nullopt: an empty slot clears `failed`, while a statement that cannot be
// prepared or stepped leaves it true. Save relies on this, so that it never overwrites a row it
// could not read.
std::optional<SaveSlots::StoredRow> SaveSlots::ReadStoredRow(int slot, bool& failed) {
  failed = true;
  Statement get(db_, "SELECT version, scene, saved_at, data FROM slots WHERE slot = ?");
  if (!get) return std::nullopt;
  sqlite3_bind_int(get.stmt, 1, slot);
  const int rc = sqlite3_step(get.stmt);
  if (rc == SQLITE_DONE) failed = false;
  if (rc != SQLITE_ROW) return std::nullopt;
  failed = false;
  return StoredRow{sqlite3_column_int64(get.stmt, 0), ColumnText(get.stmt, 1),
                   ColumnText(get.stmt, 2), ColumnText(get.stmt, 3)};
}

// Replaces the whole row when the slot is taken. SQLITE_STATIC means the strings are not copied,
// so `row` must outlive the statement, as it does here. Bind positions count from 1, unlike result
// columns.
bool SaveSlots::PutRow(int slot, const StoredRow& row) {
  Statement put(db_,
                "INSERT OR REPLACE INTO slots (slot, version, scene, saved_at, data) "
                "VALUES (?, ?, ?, ?, ?)");
  if (!put) return false;
  sqlite3_bind_int(put.stmt, 1, slot);
  sqlite3_bind_int64(put.stmt, 2, row.version);
  sqlite3_bind_text64(put.stmt, 3, row.scene.data(), row.scene.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_text64(put.stmt, 4, row.savedAt.data(), row.savedAt.size(), SQLITE_STATIC,
                      SQLITE_UTF8);
  sqlite3_bind_text64(put.stmt, 5, row.data.data(), row.data.size(), SQLITE_STATIC, SQLITE_UTF8);
  return sqlite3_step(put.stmt) == SQLITE_DONE;
}

// The tests and all savers' SaveState calls come before the transaction, so the write lock is not
// held while game code runs, and an early exit leaves the stored slot as it was.
bool SaveSlots::Save(int slot) {
  lastError_.clear();
  const std::string what = "Saving slot " + std::to_string(slot);
  if (!IsSlotNumber(slot)) {
    lastError_ = what + " failed: slot numbers go from 0 to " + std::to_string(kMaxSlot);
    Log::Error(lastError_);
    return false;
  }
  Scene* scene = world_.scenes().activeScene();
  if (!scene || !EnsureOpen()) {
    lastError_ = what + " failed: " + (scene ? "no database" : "no scene is active");
    Log::Error(lastError_);
    return false;
  }
  if (savingOff()) {
    lastError_ = what + " failed: saving is off (" + savingOffReason_ + ")";
    Log::Error(lastError_);
    return false;
  }
  std::error_code ec;
  if (!path_.empty() && !fs::exists(path_, ec)) {
    // Written into a file nobody can reach any more, the save would be gone at exit.
    lastError_ = what + " failed: " + path_.string() + " is gone";
    Log::Error(lastError_);
    return false;
  }
  Json savers = Json::object();
  for (SlotSaver* saver : world_.GetService<SlotSavers>().savers.items()) {
    if (saver->gameObject().scene() != scene) continue;
    const std::string key = saver->Key();
    if (savers.contains(key)) {
      Log::Warning("Two savers share the key '" + key + "'; only the first is saved");
      continue;
    }
    savers[key] = saver->SaveState();
  }
  // NaN or infinity in a state would be written as null; the reader takes null as unusable.
  const StoredRow row{kFormatVersion, scene->name(), LocalTime(),
                      savers.dump(-1, ' ', false, Json::error_handler_t::replace)};
  // The old row is read inside the same transaction as the replacement, so no other writer can
  // change the slot between the two.
  Undo undo{slot, std::nullopt};
  const bool ok = WriteTransaction(what, [&] {
    bool failed = false;
    undo.previous = ReadStoredRow(slot, failed);
    return !failed && PutRow(slot, row);
  });
  if (!ok) return false;
  // Assigned only after the commit: a failed save leaves the earlier undo in place.
  undo_ = std::move(undo);
  Log::Info("Saved slot " + std::to_string(slot) + " (" + scene->name() + ", " +
            std::to_string(savers.size()) + " savers)");
  return true;
}

// Works once per save. The undo is used up before the write, so a failed attempt cannot be
// repeated. If slot 3 was empty before the save, there is no previous row and slot 3 is deleted.
bool SaveSlots::UndoLastSave() {
  if (!undo_ || !db_) return false;
  const Undo undo = std::move(*undo_);
  undo_.reset();
  return WriteTransaction("Putting slot " + std::to_string(undo.slot) + " back", [&] {
    if (undo.previous) return PutRow(undo.slot, *undo.previous);
    Statement del(db_, "DELETE FROM slots WHERE slot = ?");
    if (!del) return false;
    sqlite3_bind_int(del.stmt, 1, undo.slot);
    return sqlite3_step(del.stmt) == SQLITE_DONE;
  });
}

// Every unusable row becomes nullopt, so callers see it as an empty slot. `logProblems` only
// decides whether the reason is logged; Summary passes false to stay quiet.
std::optional<SaveSlots::Row> SaveSlots::ReadRow(int slot, bool logProblems) {
  if (!IsSlotNumber(slot) || !EnsureOpen()) return std::nullopt;
  bool failed = false;
  const std::optional<StoredRow> stored = ReadStoredRow(slot, failed);
  const std::string where = "Save slot " + std::to_string(slot);
  if (failed && logProblems) {
    Log::Error(where + " cannot be read (" + sqlite3_errmsg(db_) + "); it counts as empty");
  }
  if (!stored) return std::nullopt;
  if (stored->version != kFormatVersion) {
    if (logProblems) {
      Log::Error(where + " was written by another version of the game (format " +
                 std::to_string(stored->version) + "); it counts as empty");
    }
    return std::nullopt;
  }
  Row row;
  row.scene = stored->scene;
  row.savedAt = stored->savedAt;
  // With exceptions off, bad JSON comes back as a discarded value, which the next test catches.
  row.savers = Json::parse(stored->data, nullptr, false);
  if (row.savers.is_discarded() || !row.savers.is_object() || row.scene.empty()) {
    if (logProblems) Log::Error(where + " is damaged; it counts as empty");
    return std::nullopt;
  }
  return row;
}

// A readable row is not enough: its scene must also be among the world's scenes. Summary does not
// ask this, so it can describe a slot that is refused here.
bool SaveSlots::HasSavedGame(int slot) {
  auto row = ReadRow(slot, true);
  return row && world_.scenes().IndexOf(row->scene).has_value();
}

std::optional<SlotSummary> SaveSlots::Summary(int slot) {
  auto row = ReadRow(slot, false);
  if (!row) return std::nullopt;
  return SlotSummary{slot, row->scene, row->savedAt};
}

// Deleting an empty slot succeeds, because a DELETE that matches no row still finishes normally.
bool SaveSlots::Delete(int slot) {
  lastError_.clear();
  if (!IsSlotNumber(slot) || !EnsureOpen()) return false;
  const std::string what = "Deleting slot " + std::to_string(slot);
  if (savingOff()) {
    lastError_ = what + " failed: saving is off (" + savingOffReason_ + ")";
    Log::Error(lastError_);
    return false;
  }
  return WriteTransaction(what, [&] {
    Statement del(db_, "DELETE FROM slots WHERE slot = ?");
    if (!del) return false;
    sqlite3_bind_int(del.stmt, 1, slot);
    return sqlite3_step(del.stmt) == SQLITE_DONE;
  });
}

bool SaveSlots::Load(int slot) {
  auto row = ReadRow(slot, true);
  if (!row) {
    Log::Error("There is no saved game in slot " + std::to_string(slot));
    return false;
  }
  // The slot's scene is built afresh, then every saver gets its state back before Start.
  if (!world_.scenes().LoadScene(row->scene)) return false;
  // Noted only once the scene load was accepted, so a refused load leaves no restore waiting. Only
  // the number is kept; Restore reads the row again.
  pendingRestore_ = slot;
  return true;
}

void SaveSlots::RestoreAfterLoad() {
  if (!pendingRestore_) return;
  const int slot = *pendingRestore_;
  // Cleared before restoring, so a failed restore is not tried again each frame and a Load
  // requested by a saver meanwhile is not lost.
  pendingRestore_.reset();
  Restore(slot);
}

// Savers without an entry keep the scene's state, and entries without a saver are ignored. The
// result is true even when no saver took its state; false means no usable row, no active scene or
// the wrong scene.
bool SaveSlots::Restore(int slot) {
  auto row = ReadRow(slot, true);
  Scene* scene = world_.scenes().activeScene();
  if (!row || !scene) return false;
  if (scene->name() != row->scene) {
    Log::Error("Slot " + std::to_string(slot) + " belongs to scene '" + row->scene + "', not '" +
               scene->name() + "'; nothing restored");
    return false;
  }
  int restored = 0;
  for (SlotSaver* saver : world_.GetService<SlotSavers>().savers.items()) {
    if (saver->gameObject().scene() != scene) continue;
    const std::string key = saver->Key();
    auto it = row->savers.find(key);
    if (it == row->savers.end()) continue;
    // The try sits inside the loop, so one saver's bad state does not stop the ones after it.
    try {
      restored += saver->LoadState(*it) ? 1 : 0;
    } catch (const Json::exception& e) {
      // A game saver that reads its state unchecked must not take the game down with it.
      Log::Error("Saved state of '" + key + "' in slot " + std::to_string(slot) +
                 " is unreadable (" + e.what() + "); it keeps what the scene gave it");
    }
  }
  Log::Info("Restored slot " + std::to_string(slot) + " (" + std::to_string(restored) + " savers)");
  return true;
}

}  // namespace lw
