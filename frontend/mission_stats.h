#pragma once

// One entry of the downloaded list of more missions, and how the list is read.

#include <string>
#include <vector>

namespace lw {

struct MissionStats {
  std::string name;
  std::string status;  // shown only when exactly "True"
  std::string bundle_id;
  std::string thumbnail_url;
  std::string game_link;
};

// The list as a JSON array of objects. Members are read as text: a boolean as "True"/"False", a
// number as written, a missing or null one as empty. False (with `error`) when the text is not
// an array; elements that are not objects are skipped.
bool ParseMissionStats(const std::string& text, std::vector<MissionStats>& out, std::string& error);

}  // namespace lw
