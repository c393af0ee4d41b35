#include "platform/kits/saveslots/save_slots.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

using Json = nlohmann::json;

Json Vec(const glm::vec3& v) {
  return Json::array({v.x, v.y, v.z});
}

bool ReadVec(const Json& in, glm::vec3& out) {
  if (!in.is_array() || in.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!in[i].is_number()) return false;
    out[static_cast<int>(i)] = in[i].get<float>();
  }
  return true;
}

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
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  explicit operator bool() const { return stmt != nullptr; }
};

bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS slots (slot INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
    "scene TEXT NOT NULL, saved_at TEXT NOT NULL, data TEXT NOT NULL)";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Savers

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

bool TransformSaver::LoadState(const Json& state) {
  glm::vec3 position(0.0f);
  glm::vec3 rotation(0.0f);
  if (!state.is_object() || !ReadVec(state.value("position", Json()), position) ||
      !ReadVec(state.value("rotation", Json()), rotation)) {
    Log::Error("Saved placement of '" + Key() + "' is unreadable; it stays where the scene put it");
    return false;
  }
  transform().SetPosition(position);
  transform().SetEulerAngles(rotation);
  if (state.contains("active") && state["active"].is_boolean()) {
    gameObject().SetActive(state["active"].get<bool>());
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Slots

SaveSlots::SaveSlots(World& world) : world_(world) {
  hook_ = world_.AddHook(FramePhase::EndOfFrame, [this] { RestoreAfterLoad(); });
}

SaveSlots::~SaveSlots() {
  world_.RemoveHook(hook_);
  if (db_) sqlite3_close(db_);
}

bool SaveSlots::Open(const std::filesystem::path& dir) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  opened_ = true;
  std::string file = ":memory:";
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    file = (dir / "slots.db").string();
  }
  std::string error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (sqlite3_open(file.c_str(), &db_) == SQLITE_OK && Exec(db_, "PRAGMA journal_mode=WAL") &&
        Exec(db_, kSchema, &error)) {
      return true;
    }
    if (db_) error = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    if (file == ":memory:" || attempt == 1) break;
    // Unreadable: keep the file for inspection and start afresh, as the preference store does.
    const std::string aside = file + ".corrupt-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    Log::Error("Save slots in " + file + " cannot be read (" + error + "); moved to " + aside);
  }
  Log::Error("Save slots cannot be opened (" + error + "); saving is kept in memory this run");
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK || !Exec(db_, kSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return false;
}

bool SaveSlots::EnsureOpen() {
  if (!opened_) Open(world_.app().dataDirectory());
  return db_ != nullptr;
}

bool SaveSlots::Save(int slot) {
  if (slot < 1) {
    Log::Error("Save slot numbers start at 1, got " + std::to_string(slot));
    return false;
  }
  Scene* scene = world_.scenes().activeScene();
  if (!scene || !EnsureOpen()) return false;
  Json savers = Json::object();
  for (SlotSaver* saver : world_.FindAll<SlotSaver>(true)) {
    if (saver->gameObject().scene() != scene) continue;
    const std::string key = saver->Key();
    if (savers.contains(key)) {
      Log::Warning("Two savers share the key '" + key + "'; only the first is saved");
      continue;
    }
    savers[key] = saver->SaveState();
  }
  const std::string data = savers.dump();
  const std::string savedAt = LocalTime();
  Exec(db_, "BEGIN IMMEDIATE");
  Statement put(db_,
                "INSERT OR REPLACE INTO slots (slot, version, scene, saved_at, data) "
                "VALUES (?, ?, ?, ?, ?)");
  bool ok = static_cast<bool>(put);
  if (ok) {
    sqlite3_bind_int(put.stmt, 1, slot);
    sqlite3_bind_int(put.stmt, 2, kFormatVersion);
    sqlite3_bind_text(put.stmt, 3, scene->name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(put.stmt, 4, savedAt.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(put.stmt, 5, data.c_str(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(put.stmt) == SQLITE_DONE;
  }
  if (!ok || !Exec(db_, "COMMIT")) {
    Log::Error("Saving slot " + std::to_string(slot) + " failed: " + sqlite3_errmsg(db_));
    Exec(db_, "ROLLBACK");
    return false;
  }
  Log::Info("Saved slot " + std::to_string(slot) + " (" + scene->name() + ", " +
            std::to_string(savers.size()) + " savers)");
  return true;
}

std::optional<SaveSlots::Row> SaveSlots::ReadRow(int slot, bool logProblems) {
  if (slot < 1 || !EnsureOpen()) return std::nullopt;
  Statement get(db_, "SELECT version, scene, saved_at, data FROM slots WHERE slot = ?");
  if (!get) return std::nullopt;
  sqlite3_bind_int(get.stmt, 1, slot);
  if (sqlite3_step(get.stmt) != SQLITE_ROW) return std::nullopt;
  auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(get.stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  const int version = sqlite3_column_int(get.stmt, 0);
  const std::string where = "Save slot " + std::to_string(slot);
  if (version != kFormatVersion) {
    if (logProblems) {
      Log::Error(where + " was written by another version of the game (format " +
                 std::to_string(version) + "); it counts as empty");
    }
    return std::nullopt;
  }
  Row row;
  row.scene = text(1);
  row.savedAt = text(2);
  row.savers = Json::parse(text(3), nullptr, false);
  if (row.savers.is_discarded() || !row.savers.is_object() || row.scene.empty()) {
    if (logProblems) Log::Error(where + " is damaged; it counts as empty");
    return std::nullopt;
  }
  return row;
}

bool SaveSlots::HasSavedGame(int slot) {
  auto row = ReadRow(slot, true);
  return row && world_.scenes().IndexOf(row->scene).has_value();
}

std::optional<SlotSummary> SaveSlots::Summary(int slot) {
  auto row = ReadRow(slot, false);
  if (!row) return std::nullopt;
  return SlotSummary{slot, row->scene, row->savedAt};
}

bool SaveSlots::Delete(int slot) {
  if (!EnsureOpen()) return false;
  Statement del(db_, "DELETE FROM slots WHERE slot = ?");
  if (!del) return false;
  sqlite3_bind_int(del.stmt, 1, slot);
  return sqlite3_step(del.stmt) == SQLITE_DONE;
}

bool SaveSlots::Load(int slot) {
  auto row = ReadRow(slot, true);
  if (!row) {
    Log::Error("There is no saved game in slot " + std::to_string(slot));
    return false;
  }
  // The slot's scene is built afresh, then every saver gets its state back before Start.
  if (!world_.scenes().LoadScene(row->scene)) return false;
  pendingRestore_ = slot;
  return true;
}

void SaveSlots::RestoreAfterLoad() {
  if (!pendingRestore_) return;
  const int slot = *pendingRestore_;
  pendingRestore_.reset();
  Restore(slot);
}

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
  for (SlotSaver* saver : world_.FindAll<SlotSaver>(true)) {
    if (saver->gameObject().scene() != scene) continue;
    const std::string key = saver->Key();
    if (!row->savers.contains(key)) continue;
    restored += saver->LoadState(row->savers[key]) ? 1 : 0;
  }
  Log::Info("Restored slot " + std::to_string(slot) + " (" + std::to_string(restored) + " savers)");
  return true;
}

}  // namespace lw
