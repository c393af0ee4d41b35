#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/component_list.h"
#include "platform/prefs/preference_store.h"

struct sqlite3;

namespace lw {

class World;

// A component whose state goes into a save slot. Each saver has a key unique in its scene
// (default: the path of its object from the root); Load gets back what Save gave. Savers list
// themselves with the world's SlotSavers as they are added, so a saver that is switched off, or
// whose object has never been active, is saved too.
class SlotSaver : public Component {
 public:
  std::string saveKey;  // empty: the object's path

  std::string Key() const;
  void OnAttached() override;
  virtual nlohmann::json SaveState() const = 0;
  // Returns false (after logging why) when the saved state does not fit.
  virtual bool LoadState(const nlohmann::json& state) = 0;
};

// Keeps its object's position, rotation and active flag.
class TransformSaver : public SlotSaver {
 public:
  nlohmann::json SaveState() const override;
  bool LoadState(const nlohmann::json& state) override;
};

// Every slot saver of the world, switched off or not, in creation order: the order the save
// walks them in, so of two savers sharing a key the one made first is kept. A world service.
struct SlotSavers {
  explicit SlotSavers(World& world) : savers(world, ComponentOrder::Creation) {}
  ComponentList<SlotSaver> savers;
};

// What one slot holds, as listed on the save and load screens.
struct SlotSummary {
  int slot = 0;
  std::string scene;
  std::string savedAt;  // local time, "YYYY-MM-DD HH:MM"
};

// Numbered save slots (0 to kMaxSlot), one row each in `slots.db` beside the preference store,
// each written in one transaction. A slot that a broken or older build wrote reads as "no saved
// game", with an error in the log, never as a crash. A service of the world:
// world.GetService<SaveSlots>().
//
// Only a damaged `slots.db` (SQLite finds it corrupt or not a database, or its quick_check fails
// on opening) is moved aside. A full disk, an I/O error, a lock, a permission or too few file
// descriptors leave it alone: the slots are read from it as far as possible, saving is off, and
// every Save() says it failed.
class SaveSlots {
 public:
  static constexpr int kFormatVersion = 1;
  static constexpr int kMaxSlot = 999;

  explicit SaveSlots(World& world);
  ~SaveSlots();
  SaveSlots(const SaveSlots&) = delete;
  SaveSlots& operator=(const SaveSlots&) = delete;

  // Where slots live: `dir/slots.db`; an empty path keeps them in memory (tests, scenarios).
  // Until this is called the world's data directory is used, or memory when it has none.
  // StoreAccess::ReadOnly reads the slots and never writes (another copy owns the directory).
  // Returns false when saving is off.
  bool Open(const std::filesystem::path& dir, StoreAccess access = StoreAccess::ReadWrite);

  // Every saver of the active scene records its state into slot `slot` (0 to kMaxSlot). False,
  // with the reason in lastError(), when nothing was written.
  bool Save(int slot);
  // Puts back what the slot of the last successful Save held before it (or empties it), for a
  // save whose other half could not be written.
  bool UndoLastSave();
  // Loads the slot's scene and, once it is built, gives each saver its state back.
  bool Load(int slot);
  bool HasSavedGame(int slot);
  std::optional<SlotSummary> Summary(int slot);
  bool Delete(int slot);

  // Applies a slot's saved states to the savers of the scene now loaded (Load calls it after
  // the scene switch; the loading screen may call it itself).
  bool Restore(int slot);

  static bool IsSlotNumber(int slot) { return slot >= 0 && slot <= kMaxSlot; }

  // True when saves cannot reach the disk this run; savingOffReason() says why, for the player.
  // Slots kept in memory on purpose (Open with an empty path) are not "off".
  bool savingOff() const { return !savingOffReason_.empty(); }
  const std::string& savingOffReason() const { return savingOffReason_; }
  // Why the last Save, UndoLastSave or Delete failed.
  const std::string& lastError() const { return lastError_; }

 private:
  struct Row {
    std::string scene;
    nlohmann::json savers;
    std::string savedAt;
  };
  // A slot's columns as stored, for putting a slot back as it was.
  struct StoredRow {
    std::int64_t version = 0;
    std::string scene, savedAt, data;
  };
  struct Undo {
    int slot = 0;
    std::optional<StoredRow> previous;
  };
  bool EnsureOpen();
  void Close();
  // Opens and checks one database file; returns SQLite's code and, on failure, why.
  int OpenFile(const std::string& file, StoreAccess access, bool immutable, std::string& error);
  int PrepareSchema(StoreAccess access, std::string& error);
  void TurnSavingOff(const std::string& reason);
  // Runs `write` between BEGIN IMMEDIATE and COMMIT, rolling back on failure.
  bool WriteTransaction(const std::string& what, const std::function<bool()>& write);
  std::optional<StoredRow> ReadStoredRow(int slot, bool& failed);
  bool PutRow(int slot, const StoredRow& row);
  std::optional<Row> ReadRow(int slot, bool logProblems);
  void RestoreAfterLoad();

  World& world_;
  sqlite3* db_ = nullptr;
  // The file saves go to; empty while they go to memory.
  std::filesystem::path path_;
  bool opened_ = false;
  std::string savingOffReason_;
  std::string lastError_;
  std::optional<Undo> undo_;
  std::optional<int> pendingRestore_;
  std::uint64_t hook_ = 0;
};

}  // namespace lw
