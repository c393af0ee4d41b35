/*
 * Passes lines from the static Log functions through one spdlog logger to a fan-out sink, which
 * hands them to the console, an optional file and each live LogCapture. The logger lets every
 * level through, so filtering is done per sink: quietening the console leaves the file and the
 * captures complete. Sinks come and go at run time while the logger stays the same. Write failures
 * end in ReportSinkFailure, which prints straight to standard error instead of logging, so a
 * broken sink cannot set off more log calls.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace lw {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

// Levels that spdlog has and LogLevel lacks are folded in: critical counts as Error, trace and
// debug as Info.
LogLevel FromSpd(spdlog::level::level_enum level) {
  if (level >= spdlog::level::err) return LogLevel::Error;
  if (level == spdlog::level::warn) return LogLevel::Warning;
  return LogLevel::Info;
}

// A sink that cannot write (a full disk, a file gone) must never take the game down: the failure
// goes to standard error, the 1st, 10th, 100th... time so a full disk does not flood it.
void ReportSinkFailure(const char* what) noexcept {
  static std::atomic<std::uint64_t> failures{0};
  const std::uint64_t n = ++failures;
  // Finds the first power of ten not below n: for 10 it stops at 10 and prints, for 11 it stops at
  // 100 and stays silent. The division keeps the multiplication from wrapping.
  std::uint64_t shown = 1;
  while (shown < n && shown <= UINT64_MAX / 10) shown *= 10;
  if (shown != n) return;
  std::fprintf(stderr, "[log] cannot write the log (failure %llu): %s\n",
               static_cast<unsigned long long>(n), what);
}

struct Logger {
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console =
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  std::shared_ptr<spdlog::sinks::sink> file;
  std::unique_ptr<spdlog::logger> logger;
  std::mutex mutex;  // guards `file` swaps

  Logger() {
    console->set_pattern("[%l] %v");
    sinks->add_sink(console);
    logger = std::make_unique<spdlog::logger>("longwatch", sinks);
    logger->set_level(spdlog::level::trace);
    // Info lines may sit in the file's buffer until a warning, an error or CloseFile flushes them.
    logger->flush_on(spdlog::level::warn);
    logger->set_error_handler(
        [](const std::string& message) { ReportSinkFailure(message.c_str()); });
  }
};

// Built on first use, so code that runs during static initialisation can log too; the language
// makes that first call thread-safe.
Logger& TheLogger() {
  static Logger instance;
  return instance;
}

}  // namespace

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::Info(std::string_view message) {
  Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
  Write(LogLevel::Error, message);
}

void Log::Write(LogLevel level, std::string_view message) {
  // spdlog hands sink failures to the error handler; anything else (no memory) stops here too.
  try {
    // The message is an argument, not the format string, so braces in it, as in "{x}", are printed
    // as they stand.
    TheLogger().logger->log(ToSpd(level), "{}", message);
  } catch (const std::exception& e) {
    ReportSinkFailure(e.what());
  } catch (...) {
    ReportSinkFailure("unknown failure");
  }
}

void Log::SetConsoleLevel(LogLevel level) {
  TheLogger().console->set_level(ToSpd(level));
}

void Log::SetConsoleEnabled(bool enabled) {
  TheLogger().console->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

bool Log::OpenFile(const std::filesystem::path& path, LogFileLimits limits) {
  Logger& l = TheLogger();
  std::shared_ptr<spdlog::sinks::sink> sink;
  std::error_code ec;
  // The error code overload does not throw. A path that does not exist yet counts as plain, so a
  // new log gets rotation.
  const auto status = std::filesystem::status(path, ec);
  const bool plainFile =
      !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
  try {
    // spdlog counts only the rotated files, hence one less: with files at 3 it keeps the current
    // log plus two older ones. A zero in either limit turns rotation off, which also keeps files -
    // 1 from wrapping.
    if (plainFile && limits.maxBytes > 0 && limits.files > 0) {
      // A log that is never cleaned up must not fill the player's disk.
      sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), limits.maxBytes,
                                                                    limits.files - 1, false);
    } else {
      sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
    }
  } catch (const std::exception& e) {
    Warning("Cannot open the log file " + path.string() + ": " + e.what());
    return false;
  }
  sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
  std::lock_guard lock(l.mutex);
  // The old file is dropped only now that the new one is open, so a failed open leaves the current
  // log in use.
  if (l.file) l.sinks->remove_sink(l.file);
  l.file = sink;
  l.sinks->add_sink(sink);
  return true;
}

void Log::CloseFile() {
  Logger& l = TheLogger();
  std::lock_guard lock(l.mutex);
  if (l.file) {
    // Called from destructors on the way out: a flush that fails (disk full) is reported, never
    // thrown.
    try {
      l.file->flush();
    } catch (const std::exception& e) {
      ReportSinkFailure(e.what());
    }
    l.sinks->remove_sink(l.file);
    l.file.reset();
  }
}

// base_sink already holds mutex_ when it calls sink_it_, so that override must not lock it again;
// Snapshot and Reset are called from outside and take it themselves.
struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogRecord> records;

  std::vector<LogRecord> Snapshot() {
    std::lock_guard lock(mutex_);
    return records;
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    records.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    records.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  TheLogger().sinks->add_sink(sink_);
}

LogCapture::~LogCapture() {
  // The fan-out sink shares ownership of this one, so without the removal it would go on recording
  // after the capture is gone.
  TheLogger().sinks->remove_sink(sink_);
}

std::vector<LogRecord> LogCapture::Records() const {
  return sink_->Snapshot();
}

bool LogCapture::Contains(std::string_view text) const {
  return CountContaining(text) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const LogRecord& r : Records()) {
    if (r.level == level && r.message.find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::size_t n = 0;
  for (const LogRecord& r : Records()) n += r.level == level ? 1 : 0;
  return n;
}

std::size_t LogCapture::CountContaining(std::string_view text) const {
  std::size_t n = 0;
  for (const LogRecord& r : Records()) n += r.message.find(text) != std::string::npos ? 1 : 0;
  return n;
}

void LogCapture::Clear() {
  sink_->Reset();
}

}  // namespace lw
