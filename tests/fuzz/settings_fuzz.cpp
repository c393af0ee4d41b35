// Feeds any bytes to the simulated ad networks' settings reader: bad settings are reported and
// the defaults stay, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/simulation_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    lw::Log::SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  std::vector<std::string> errors;
  auto settings = lw::services::SimulationSettings::FromText(
      std::string_view(reinterpret_cast<const char*>(data), size), errors);
  (void)settings.ToJson().dump();
  return 0;
}
