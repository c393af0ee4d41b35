#pragma once

#include <cstdint>
#include <random>

namespace lw {

// Uniform random numbers from a seeded generator, so a seeded run repeats exactly.
class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}
  void Seed(std::uint32_t seed) { engine_.seed(seed); }

  // A whole number in [min, max); min when the range is empty.
  int Range(int min, int maxExclusive);
  // A float in the closed range [min, max] (either order).
  float Range(float min, float max);
  // A float in [0, 1].
  float value() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937 engine_;
};

}  // namespace lw
