// Writes whatever rows the input says into the preference database, as a damaged file or another
// build would, then opens the store and reads every key. Input: one row a line,
// "key<TAB>kind<TAB>whole number<TAB>float<TAB>text"; missing columns are left empty (NULL).
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace {

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw_prefs_fuzz_" + std::to_string(::getpid()));
  static const bool quiet = [] {
    lw::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  std::filesystem::remove_all(dir);
  lw::PreferenceStore::Open(dir).reset();  // creates the database with its tables

  sqlite3* db = nullptr;
  if (sqlite3_open((dir / "prefs.db").c_str(), &db) == SQLITE_OK) {
    std::stringstream rows(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(rows, line);) {
      const auto cols = Split(line, '\t');
      sqlite3_stmt* put = nullptr;
      sqlite3_prepare_v2(db,
                         "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) "
                         "VALUES (?, ?, ?, ?, ?)",
                         -1, &put, nullptr);
      if (!put) break;
      sqlite3_bind_text(put, 1, cols.empty() ? "" : cols[0].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(put, 2, cols.size() > 1 ? std::strtoll(cols[1].c_str(), nullptr, 10) : 0);
      if (cols.size() > 2) sqlite3_bind_int64(put, 3, std::strtoll(cols[2].c_str(), nullptr, 10));
      if (cols.size() > 3) sqlite3_bind_double(put, 4, std::strtod(cols[3].c_str(), nullptr));
      if (cols.size() > 4) sqlite3_bind_text(put, 5, cols[4].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(put);
      sqlite3_finalize(put);
    }
  }
  sqlite3_close(db);

  auto store = lw::PreferenceStore::Open(dir);
  for (const std::string& key : store->Keys()) {
    (void)store->GetInt(key);
    (void)store->GetFloat(key);
    (void)store->GetString(key);
    (void)store->KindOf(key);
  }
  return 0;
}
