/*
 * Reads typed values out of saved JSON in two steps: SavedField finds a member or gives null, and
 * the readers turn that null into nullopt. A lookup can therefore go straight into a reader with
 * no test between them.
 */
#include "platform/kits/saveslots/saved_values.h"

#include "platform/prefs/checked_number.h"

namespace lw {

using Json = nlohmann::json;

const Json* SavedField(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<int> SavedInt(const Json* value, int min, int max) {
  if (value == nullptr) return std::nullopt;
  // The library counts unsigned values as integers too, so they are kept out of this branch:
  // 18446744073709551615 read as int64 would become -1 and could pass the range check.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return CheckedInteger<int>(value->get<std::int64_t>(), min, max);
  }
  if (value->is_number_unsigned())
    return CheckedInteger<int>(value->get<std::uint64_t>(), min, max);
  if (value->is_number_float()) return CheckedInteger<int>(value->get<double>(), min, max);
  return std::nullopt;
}

std::optional<float> SavedFloat(const Json* value, float min, float max) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return CheckedFloat(value->get<double>(), min, max);
}

std::optional<bool> SavedBool(const Json* value) {
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<glm::vec3> SavedVec3(const Json* value) {
  if (value == nullptr || !value->is_array() || value->size() != 3) return std::nullopt;
  glm::vec3 out(0.0f);
  for (int i = 0; i < 3; ++i) {
    std::optional<float> part = SavedFloat(&(*value)[static_cast<std::size_t>(i)],
                                           -kMaxSavedCoordinate, kMaxSavedCoordinate);
    // One bad element rejects the whole vector, so no half-read position gets out.
    if (!part) return std::nullopt;
    out[i] = *part;
  }
  return out;
}

}  // namespace lw
