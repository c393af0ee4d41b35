#pragma once

#include <cstdint>
#include <random>

namespace lw {

// Uniform random numbers from a seeded generator, so a seeded run repeats exactly, on any
// standard library: the generator's output is fixed by the standard, but the library's
// distributions are not (each library maps the same draws to different numbers), so the
// ranges below are our own arithmetic over the raw 32-bit draws.
class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}
  void Seed(std::uint32_t seed) { engine_.seed(seed); }

  // A whole number in [min, max); min when the range is empty. Unbiased.
  int Range(int min, int maxExclusive);
  // A float in the closed range [min, max] (either order).
  float Range(float min, float max);
  // A float in [0, 1].
  float value() { return Range(0.0f, 1.0f); }
  // A double in [0, 1), 53 bits of it.
  double Unit();

  // The next raw draw, for code that needs bits.
  std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

}  // namespace lw
