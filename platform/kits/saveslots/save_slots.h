#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"

struct sqlite3;

namespace lw {

class World;

// A component whose state goes into a save slot. Each saver has a key unique in its scene
// (default: the path of its object from the root); Load gets back what Save gave.
class SlotSaver : public Component {
 public:
  std::string saveKey;  // empty: the object's path

  std::string Key() const;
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

// What one slot holds, as listed on the save and load screens.
struct SlotSummary {
  int slot = 0;
  std::string scene;
  std::string savedAt;  // local time, "YYYY-MM-DD HH:MM"
};

// Numbered save slots, one row each in `slots.db` beside the preference store, each written in
// one transaction. A slot that a broken or older build wrote reads as "no saved game", with an
// error in the log, never as a crash. A service of the world: world.GetService<SaveSlots>().
class SaveSlots {
 public:
  static constexpr int kFormatVersion = 1;

  explicit SaveSlots(World& world);
  ~SaveSlots();
  SaveSlots(const SaveSlots&) = delete;
  SaveSlots& operator=(const SaveSlots&) = delete;

  // Where slots live: `dir/slots.db`; an empty path keeps them in memory (tests, scenarios).
  // Until this is called the world's data directory is used, or memory when it has none.
  bool Open(const std::filesystem::path& dir);

  // Every saver of the active scene records its state into slot `slot` (1 and up).
  bool Save(int slot);
  // Loads the slot's scene and, once it is built, gives each saver its state back.
  bool Load(int slot);
  bool HasSavedGame(int slot);
  std::optional<SlotSummary> Summary(int slot);
  bool Delete(int slot);

  // Applies a slot's saved states to the savers of the scene now loaded (Load calls it after
  // the scene switch; the loading screen may call it itself).
  bool Restore(int slot);

 private:
  struct Row {
    std::string scene;
    nlohmann::json savers;
    std::string savedAt;
  };
  bool EnsureOpen();
  std::optional<Row> ReadRow(int slot, bool logProblems);
  void RestoreAfterLoad();

  World& world_;
  sqlite3* db_ = nullptr;
  bool opened_ = false;
  std::optional<int> pendingRestore_;
  std::uint64_t hook_ = 0;
};

}  // namespace lw
