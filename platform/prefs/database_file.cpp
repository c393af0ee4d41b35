/*
 * Judges the health of SQLite files and sets a damaged one aside. The two query helpers return
 * SQLite result codes, which IsDamagedDatabase can sort into damage and other trouble.
 * MoveDatabaseAside works on file names alone and looks for one free name that the database and
 * its companions can share.
 */
#include "platform/prefs/database_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

namespace lw {
namespace fs = std::filesystem;

namespace {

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

// rename() that fails with EEXIST instead of replacing `to`.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

}  // namespace

bool IsDamagedDatabase(int code) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff gives 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int QuickCheck(sqlite3* db, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  std::vector<std::string> lines;
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      lines.emplace_back(text != nullptr ? text : "");
    }
  }
  if (rc != SQLITE_DONE) {
    // Read before the finalize, which can change the connection's error state.
    rc = sqlite3_extended_errcode(db);
    error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    // A check that did not finish must not come back as SQLITE_OK, even if the connection has no
    // error recorded.
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
  }
  sqlite3_finalize(stmt);
  // A sound file yields exactly one row, "ok"; no rows at all counts as damage too.
  if (lines != std::vector<std::string>{"ok"}) {
    error = "failed its integrity check: " + (lines.empty() ? std::string("?") : lines[0]);
    return SQLITE_CORRUPT;
  }
  return SQLITE_OK;
}

int ReadSchemaStamp(sqlite3* db, std::int64_t& version, std::int64_t& objects) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(
      db,
      "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)",
      -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return sqlite3_extended_errcode(db);
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    version = sqlite3_column_int64(stmt, 0);
    objects = sqlite3_column_int64(stmt, 1);
    rc = SQLITE_OK;
  } else {
    // SQLITE_DONE here means the expected single row never came.
    rc = rc == SQLITE_DONE ? SQLITE_ERROR : sqlite3_extended_errcode(db);
  }
  sqlite3_finalize(stmt);
  return rc;
}

fs::path MoveDatabaseAside(const fs::path& file, std::error_code& ec) {
  const std::string stamp = Timestamp();
  fs::path aside;
  for (int n = 1;; ++n) {
    aside = WithSuffix(file, ".corrupt-" + stamp + (n == 1 ? "" : "-" + std::to_string(n)));
    // A name whose -wal or -shm is taken would make the companions land apart.
    if (fs::exists(WithSuffix(aside, "-wal"), ec) || fs::exists(WithSuffix(aside, "-shm"), ec)) {
      continue;
    }
    // The rename itself settles whether the name is free, so another process taking it in between
    // only leads to the next number.
    if (RenameNoReplace(file, aside) == 0) break;
    if (errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return {};
    }
  }
  ec.clear();
  // A leftover WAL would be replayed into the fresh database, so it goes one way or another.
  for (std::string_view suffix : {"-wal", "-shm"}) {
    // SQLite finds a WAL by the database's name plus -wal, so the companions take the full new
    // name.
    const fs::path from = WithSuffix(file, suffix);
    if (!fs::exists(from, ec)) continue;
    if (RenameNoReplace(from, WithSuffix(aside, suffix)) == 0) continue;
    ec = std::error_code(errno, std::generic_category());
    fs::remove(from, ec);
    if (ec) return {};
  }
  return aside;
}

}  // namespace lw
