#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

enum class LogLevel { Info, Warning, Error };

// How big the log file grows before it rotates: at `maxBytes` it becomes `<name>.1<ext>`, the
// older ones move up one, and the oldest beyond `files` in all is deleted.
struct LogFileLimits {
  std::size_t maxBytes = 5 * 1024 * 1024;
  std::size_t files = 3;  // the current file included
};

struct LogRecord {
  LogLevel level;
  std::string message;
};

std::string_view ToString(LogLevel level);

// The debug log. Safe to call from any thread; every line reaches every sink in order. Nothing
// here throws: a sink that cannot write (a full disk) is reported on standard error and the game
// goes on.
class Log {
 public:
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // The console sink writes to standard error; the lowest level it shows.
  static void SetConsoleLevel(LogLevel level);
  static void SetConsoleEnabled(bool enabled);
  // Adds a file sink (appending, rotating at `limits`). Returns false and logs a warning when the
  // file cannot be opened. Something that is not a plain file (a device) is written without
  // rotation, so nothing renames it.
  static bool OpenFile(const std::filesystem::path& path, LogFileLimits limits = {});
  // Flushes and drops the file sink; a flush that fails is reported, not thrown.
  static void CloseFile();
};

// Records every log line written while it is alive. For tests and the scenario runner.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const;
  // True when a captured line contains `text` (at `level` or any level when not given).
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  std::size_t Count(LogLevel level) const;
  std::size_t CountContaining(std::string_view text) const;
  void Clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace lw
