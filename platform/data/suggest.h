#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw {

// The candidate closest to a misspelt `name` (edit distance, ignoring case), or empty when none
// is close enough to be what was meant. Ties go to the earlier candidate.
std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates);

// " (did you mean X?)" for the closest candidate, or empty: for the end of an error message.
std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace lw
