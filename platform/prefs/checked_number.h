#pragma once

// Checked conversions for numbers read back from saved data (save slots, preferences). A file
// may have been damaged or edited by hand, so a value is only taken when it has the right kind
// and fits the range its reader can use; converting a double such as 1e300 or NaN straight to
// int or float is undefined behaviour.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace lw {

// `value` as an integer of type `To` within [min, max]; nothing when it is not a whole number,
// not finite or out of range.
template <std::integral To>
std::optional<To> CheckedInteger(double value, To min = std::numeric_limits<To>::min(),
                                 To max = std::numeric_limits<To>::max()) {
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  // Compared as doubles: min and max of any integer type up to 32 bits are exact there.
  if (value < static_cast<double>(min) || value > static_cast<double>(max)) return std::nullopt;
  return static_cast<To>(value);
}

template <std::integral To, std::integral From>
std::optional<To> CheckedInteger(From value, To min = std::numeric_limits<To>::min(),
                                 To max = std::numeric_limits<To>::max()) {
  if (std::cmp_less(value, min) || std::cmp_greater(value, max)) return std::nullopt;
  return static_cast<To>(value);
}

// `value` as a finite float within [min, max]; nothing for NaN, infinities and out of range.
inline std::optional<float> CheckedFloat(double value,
                                         float min = -std::numeric_limits<float>::max(),
                                         float max = std::numeric_limits<float>::max()) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value < static_cast<double>(min) || value > static_cast<double>(max)) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace lw
