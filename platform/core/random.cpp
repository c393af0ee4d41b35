#include "platform/core/random.h"

#include <algorithm>

namespace lw {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Lemire's multiply-and-reject: a draw scaled into the range, redrawn only in the sliver
  // where the scaling would favour some values.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
  std::uint64_t product = static_cast<std::uint64_t>(Next()) * span;
  auto low = static_cast<std::uint32_t>(product);
  if (low < span) {
    const std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      product = static_cast<std::uint64_t>(Next()) * span;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(min) +
                          static_cast<std::int64_t>(product >> 32));
}

float Random::Range(float min, float max) {
  if (min > max) std::swap(min, max);
  if (min == max) return min;
  // 24 bits over [0, 2^24] inclusive, so both ends can come up.
  const std::uint32_t step = Next() % ((1u << 24) + 1u);
  const double t = static_cast<double>(step) / static_cast<double>(1u << 24);
  const double value = static_cast<double>(min) + t * (static_cast<double>(max) - min);
  return std::clamp(static_cast<float>(value), min, max);
}

double Random::Unit() {
  const std::uint64_t high = Next() >> 5;                               // 27 bits
  const std::uint64_t low = Next() >> 6;                                // 26 bits
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;  // 2^53
}

}  // namespace lw
