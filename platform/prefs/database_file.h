#pragma once

// What the preference store and the save slots share about their SQLite files: telling a
// damaged file from one that merely cannot be used right now, checking a file before the first
// write, and moving a damaged one out of the way without ever replacing an earlier copy.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

struct sqlite3;

namespace lw {

// True only for SQLite's own verdict that the file is not a sound database (SQLITE_CORRUPT,
// SQLITE_NOTADB). Everything else (a full disk, an I/O error, a lock, a missing permission, too
// few file descriptors) says nothing about the file, and such a file must be left where it is.
bool IsDamagedDatabase(int code);

// Runs `PRAGMA quick_check`. Returns SQLITE_OK for a sound file, SQLITE_CORRUPT when the check
// found damage, and SQLite's code when the check could not run; `error` says why.
int QuickCheck(sqlite3* db, std::string& error);

// The schema version (user_version) and the number of schema objects, read in one statement so
// that both come from the same moment even while another copy is creating the schema.
int ReadSchemaStamp(sqlite3* db, std::int64_t& version, std::int64_t& objects);

// Renames `file` with its `-wal` and `-shm` files to `<file>.corrupt-<UTC time>`, adding `-2`,
// `-3`, ... when that name is taken, and never replacing an existing file. Returns the new name
// of the database, or an empty path with `ec` set (the files then stay where they were, except
// that a `-wal` or `-shm` that could not be moved is removed so that it cannot be replayed into
// a fresh database).
std::filesystem::path MoveDatabaseAside(const std::filesystem::path& file, std::error_code& ec);

}  // namespace lw
