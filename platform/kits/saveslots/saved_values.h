#pragma once

// Checked reads of values from a save slot's JSON. A slot may have been damaged or edited by
// hand: a value is only taken when it has the kind and the range its reader can use, and the
// caller keeps what it had otherwise. Nothing here throws.

#include <limits>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace lw {

// Coordinates and angles beyond this are no place in a level; they would only break physics.
inline constexpr float kMaxSavedCoordinate = 1.0e6f;

// The member `key` of `object`; null when `object` is no object or lacks it.
const nlohmann::json* SavedField(const nlohmann::json& object, std::string_view key);

// A whole number within [min, max] (3 and 3.0 both count; "3", true, 3.5 and 1e300 do not).
std::optional<int> SavedInt(const nlohmann::json* value, int min = std::numeric_limits<int>::min(),
                            int max = std::numeric_limits<int>::max());
// A finite number within [min, max].
std::optional<float> SavedFloat(const nlohmann::json* value,
                                float min = -std::numeric_limits<float>::max(),
                                float max = std::numeric_limits<float>::max());
std::optional<bool> SavedBool(const nlohmann::json* value);
// Three finite numbers within ±kMaxSavedCoordinate.
std::optional<glm::vec3> SavedVec3(const nlohmann::json* value);

}  // namespace lw
