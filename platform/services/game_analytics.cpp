/*
 * Turns analytics calls into JSON objects and appends them to a file, one event per line. The Add
 * methods build the object for their category and pass it to Write, which checks for
 * initialization, adds the time stamp and does the output. Initialize must come first, because
 * earlier events are dropped with a warning. mutex_ is held through the whole of Write, so events
 * from several threads do not mix within a line.
 */
#include "platform/services/game_analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/core/log.h"

namespace lw::services {
namespace {

// Gives UTC with milliseconds. The milliseconds are the remainder of the whole count: 61005 ms
// after the epoch leaves 5, so the time part reads 00:01:01.005Z. tm_year counts from 1900 and
// tm_mon from 0, hence the two additions.
std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

const char* Name(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "start";
}

const char* Name(AdAction action) {
  switch (action) {
    case AdAction::Clicked:
      return "clicked";
    case AdAction::Show:
      return "show";
    case AdAction::FailedShow:
      return "failedShow";
    case AdAction::RewardReceived:
      return "rewardReceived";
    case AdAction::Request:
      return "request";
    case AdAction::Loaded:
      return "loaded";
  }
  return "show";
}

const char* Name(AdType type) {
  switch (type) {
    case AdType::Video:
      return "video";
    case AdType::RewardedVideo:
      return "rewardedVideo";
    case AdType::Playable:
      return "playable";
    case AdType::Interstitial:
      return "interstitial";
    case AdType::OfferWall:
      return "offerWall";
    case AdType::Banner:
      return "banner";
    case AdType::AppOpen:
      return "appOpen";
  }
  return "video";
}

}  // namespace

SimulatedGameAnalytics::SimulatedGameAnalytics(std::filesystem::path dataDirectory)
    : directory_(std::move(dataDirectory)) {}

void SimulatedGameAnalytics::Initialize() {
  std::error_code error;
  // The error_code overload reports a failure without throwing. With an empty path nothing is
  // created and error stays clear, so the message below is skipped.
  if (!directory_.empty()) std::filesystem::create_directories(directory_, error);
  if (error) {
    Log::Error("[Analytics] cannot create " + directory_.string() + ": " + error.message());
  }
  {
    // Set even if the directory could not be created: events are then accepted, and Write tries to
    // open the file again for each one.
    std::lock_guard lock(mutex_);
    initialized_ = true;
  }
  Log::Info(directory_.empty()
                ? std::string("[Analytics] initialized; no data directory, so nothing is written")
                : "[Analytics] initialized, writing " + filePath().string());
}

bool SimulatedGameAnalytics::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void SimulatedGameAnalytics::AddDesignEvent(const std::string& eventId,
                                            std::optional<double> value) {
  nlohmann::json event = {{"category", "design"}, {"eventId", eventId}};
  // The key is left out when there is no value, so a reader can tell a recorded 0 from an event
  // without a value.
  if (value) event["value"] = *value;
  Write(std::move(event));
}

void SimulatedGameAnalytics::AddProgressionEvent(ProgressionStatus status,
                                                 const std::string& progression01,
                                                 const std::string& progression02,
                                                 const std::string& progression03,
                                                 std::optional<int> score) {
  nlohmann::json event = {
      {"category", "progression"}, {"status", Name(status)}, {"progression01", progression01}};
  // Empty levels are left out, each tested on its own, so a third level given without a second is
  // still written.
  if (!progression02.empty()) event["progression02"] = progression02;
  if (!progression03.empty()) event["progression03"] = progression03;
  if (score) event["score"] = *score;
  Write(std::move(event));
}

void SimulatedGameAnalytics::AddBusinessEvent(const std::string& currency, int amount,
                                              const std::string& itemType,
                                              const std::string& itemId,
                                              const std::string& cartType) {
  // The JSON library turns a braced list of pairs into an object when each pair starts with a
  // string, so this builds one object and not an array.
  Write({{"category", "business"},
         {"currency", currency},
         {"amount", amount},
         {"itemType", itemType},
         {"itemId", itemId},
         {"cartType", cartType}});
}

void SimulatedGameAnalytics::AddAdEvent(AdAction action, AdType type, const std::string& sdkName,
                                        const std::string& placement) {
  Write({{"category", "ads"},
         {"action", Name(action)},
         {"adType", Name(type)},
         {"sdkName", sdkName},
         {"placement", placement}});
}

// Takes the event by value so that it can add the time stamp. The text is dumped without
// indentation and line breaks inside strings are escaped, which keeps each event on one line.
void SimulatedGameAnalytics::Write(nlohmann::json event) {
  // std::mutex is not recursive, so nothing called from here may lock mutex_ again, initialized()
  // included.
  std::lock_guard lock(mutex_);
  if (!initialized_) {
    Log::Warning("[Analytics] event dropped before Initialize: " + event.value("category", ""));
    return;
  }
  event["ts"] = Timestamp();
  // dump() replaces bad UTF-8 instead of throwing: a stray byte must not cost the event.
  const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A run without a data directory (tests, in-memory scenarios) keeps no analytics file rather
  // than dropping one into whatever folder it was started from.
  if (directory_.empty()) return;
  // Opened for appending on each event and closed on return, so earlier lines are kept and a file
  // that could not be opened before gets a new try.
  std::ofstream out(filePath(), std::ios::app | std::ios::binary);
  if (out) out << line << '\n';
  if (!out) {
    // failing_ limits the log to one error per run of failures: three failed events in a row log
    // one line, and the next success logs "writing again" once.
    if (!failing_) Log::Error("[Analytics] cannot write " + filePath().string());
    failing_ = true;
    return;
  }
  if (failing_) Log::Info("[Analytics] writing again");
  failing_ = false;
}

}  // namespace lw::services
