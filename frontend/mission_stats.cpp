/*
 * Turns the downloaded list into MissionStats records, reading members leniently as text so that
 * one odd entry does not lose the rest.
 */
#include "frontend/mission_stats.h"

#include <nlohmann/json.hpp>

namespace lw {

namespace {
std::string Member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // The feed may publish with a boolean; the shown entries compare with the text "True".
  if (it->is_boolean()) return it->get<bool>() ? "True" : "False";
  // Numbers, arrays and objects come back as their JSON text, so the number 12 gives "12".
  return it->dump();
}
}  // namespace

bool ParseMissionStats(const std::string& text, std::vector<MissionStats>& out,
                       std::string& error) {
  out.clear();
  // The false argument turns exceptions off; bad text shows up through is_discarded instead.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = "not JSON";
    return false;
  }
  if (!doc.is_array()) {
    error = "not a JSON array";
    return false;
  }
  for (const nlohmann::json& entry : doc) {
    if (!entry.is_object()) continue;
    // Values are placed by position, so this order must follow the struct's declaration.
    out.push_back({Member(entry, "name"), Member(entry, "status"), Member(entry, "bundle_id"),
                   Member(entry, "thumbnail_url"), Member(entry, "game_link")});
  }
  return true;
}

}  // namespace lw
