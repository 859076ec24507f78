/*
 * Holds the shared seed, which each draw advances before scaling it into 0..n-1; it starts at 0,
 * so unseeded runs repeat the same draws.
 */
#include "converter/effects/random.h"

#include <chrono>

namespace gleam::effects {
namespace {

std::uint32_t random_seed = 0;

}  // namespace

void SeedRandom(std::uint32_t seed) {
  random_seed = seed;
}

void SeedRandomFromClock() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  SeedRandom(static_cast<std::uint32_t>(ticks));
}

std::uint32_t RandomSeed() {
  return random_seed;
}

std::uint32_t RandomBelow(std::uint32_t n) {
  random_seed = random_seed * 134775813u + 1u;
  // n = 50 and seed 2^31 give 25.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(random_seed) * n) >> 32);
}

}  // namespace gleam::effects
