// Writes whatever the input says into a save slot's row, as a damaged or foreign file would, then
// reads the slot back the ways the game does. Input: the scene name on the first line, the time
// on the second, the savers' JSON after; a first line starting with '#' stamps a foreign format.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/save_slots.h"

namespace {

std::string NextLine(std::string& rest) {
  const auto end = rest.find('\n');
  std::string line = rest.substr(0, end);
  rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw_slots_fuzz_" + std::to_string(::getpid()));
  static const bool quiet = [] {
    lw::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::string rest(reinterpret_cast<const char*>(data), size);
  std::string scene = NextLine(rest);
  const int version = !scene.empty() && scene[0] == '#' ? 0 : lw::SaveSlots::kFormatVersion;
  const std::string savedAt = NextLine(rest);

  lw::World world;
  world.scenes().SetBuildList({"Level"});
  world.scenes().LoadSceneNow("Level");
  lw::SceneObject* player = world.CreateObject("Player");
  player->AddComponent<lw::TransformSaver>()->saveKey = "Player";

  lw::SaveSlots slots(world);
  if (!slots.Open(dir)) return 0;
  sqlite3* db = nullptr;
  if (sqlite3_open((dir / "slots.db").c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO slots (slot, version, scene, saved_at, data) "
                       "VALUES (1, ?, ?, ?, ?)",
                       -1, &put, nullptr);
    if (put) {
      sqlite3_bind_int(put, 1, version);
      sqlite3_bind_text(put, 2, scene.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(put, 3, savedAt.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(put, 4, rest.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(put);
      sqlite3_finalize(put);
    }
  }
  sqlite3_close(db);

  (void)slots.Summary(1);
  (void)slots.HasSavedGame(1);
  (void)slots.Restore(1);
  return 0;
}
