#pragma once

// Reading a scenario file's own keys, apart from running it: the fuzzers read files with this
// without the game behind it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/launch_options.h"

namespace lw {

// How the game starts for a scenario: "name", "start", "data_dir", "online", "frame_time",
// "prefs" and "steps" (a list) are the keys it may have. False with the reason when one is
// missing, of the wrong kind or unknown; `options` is then partly written and not to be used.
bool ReadScenarioHeader(const nlohmann::json& d, LaunchOptions& options, std::string& problem);

// Parses a scenario file's text and reads its header; false with the reason (the file's own
// problems, with line and column, or the header's).
bool ReadScenarioText(std::string_view text, const std::string& label, nlohmann::json& doc,
                      LaunchOptions& options, std::string& problem);

}  // namespace lw
