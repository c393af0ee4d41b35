#include "platform/core/random.h"

#include <algorithm>
#include <cmath>

namespace lw {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(engine_);
}

float Random::Range(float min, float max) {
  if (min > max) std::swap(min, max);
  if (min == max) return min;
  // Draw from [min, nextafter(max)) so that max itself can come up.
  std::uniform_real_distribution<float> d(min, std::nextafter(max, max + 1.0f));
  return std::min(d(engine_), max);
}

}  // namespace lw
