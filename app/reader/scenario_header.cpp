#include "app/reader/scenario_header.h"

#include <algorithm>
#include <vector>

#include "platform/data/content.h"

namespace lw {

// The scenario's own keys: how the game starts. False with the reason when one is missing, of the
// wrong kind or unknown; `options` is then partly written and not to be used.
bool ReadScenarioHeader(const nlohmann::json& d, LaunchOptions& options, std::string& problem) {
  static const std::vector<std::string> kKeys = {"name",  "prefs",      "online",   "start",
                                                 "steps", "frame_time", "data_dir", "window"};
  if (!d.is_object() || !d.contains("steps") || !d["steps"].is_array()) {
    problem = "expected an object with a \"steps\" list";
    return false;
  }
  for (const auto& item : d.items()) {
    if (std::find(kKeys.begin(), kKeys.end(), item.key()) == kKeys.end()) {
      problem = "unknown key \"" + item.key() + "\"";
      return false;
    }
  }
  for (const char* key : {"name", "start"}) {
    if (d.contains(key) && !d[key].is_string()) {
      problem = std::string(key) + " must be text, got " + d[key].dump();
      return false;
    }
  }
  if (d.contains("data_dir") &&
      (!d["data_dir"].is_string() || d["data_dir"].get<std::string>().empty())) {
    problem = "\"data_dir\" must name a folder (text), got " + d["data_dir"].dump();
    return false;
  }
  for (const char* key : {"online", "window"}) {
    if (d.contains(key) && !d[key].is_boolean()) {
      problem = "\"" + std::string(key) + "\" must be true or false, got " + d[key].dump();
      return false;
    }
  }
  // A scenario asks for a window to take pictures; the runner falls back to headless without a
  // display.
  options.headless = !d.value("window", false);
  options.seconds.reset();
  options.scene = d.contains("start") ? d["start"].get<std::string>() : "";
  options.inMemoryPrefs = !d.contains("data_dir");
  if (d.contains("data_dir")) options.dataDir = d["data_dir"].get<std::string>();
  if (d.contains("online")) options.offline = !d["online"].get<bool>();
  if (d.contains("frame_time")) {
    const nlohmann::json& t = d["frame_time"];
    // A frame of more than an hour is a typing slip, and would not fit a float anyway.
    if (!t.is_number() || !(t.get<double>() > 0.0) || t.get<double>() > 3600.0) {
      problem = "frame_time must be a positive number of seconds";
      return false;
    }
    options.frameTime = t.get<float>();
  }
  return true;
}

bool ReadScenarioText(std::string_view text, const std::string& label, nlohmann::json& doc,
                      LaunchOptions& options, std::string& problem) {
  std::vector<ContentError> errors;
  const auto parsed = ParseJsonText(text, label, errors);
  if (!parsed) {
    problem = errors.empty() ? "the file cannot be read" : errors.front().ToString();
    return false;
  }
  doc = *parsed;
  return ReadScenarioHeader(doc, options, problem);
}

}  // namespace lw
