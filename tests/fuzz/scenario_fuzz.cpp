// Feeds any bytes to the scenario file reader: a file that cannot be run is refused with a
// reason, never a crash; one that can has a header the game can start from and a list of steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/reader/scenario_header.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    lw::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  nlohmann::json doc;
  lw::LaunchOptions options;
  std::string problem;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!lw::ReadScenarioText(text, "fuzz.json", doc, options, problem)) {
    if (problem.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (!doc.is_object() || !doc["steps"].is_array() || !(options.frameTime > 0.0f)) std::abort();
  (void)doc.dump();
  return 0;
}
