#pragma once

#include <cstdint>

namespace gleam::effects {

// The process-wide pseudo-random generator: a 32-bit linear congruential generator,
// seed <- seed * 134775813 + 1 (mod 2^32). A draw in 0..n-1 first advances the seed and
// then takes the high 32 bits of the 64-bit product seed * n. Used by the Noise effect;
// seeded by the main window when it is first shown. Not thread-safe: everything that
// draws runs on one thread.

// Sets the seed.
void SeedRandom(std::uint32_t seed);

// Seeds from the low 32 bits of a high-resolution monotonic clock, so that the draws
// differ from run to run.
void SeedRandomFromClock();

// The current seed (the value the next draw advances from).
std::uint32_t RandomSeed();

// A draw uniform in 0..n-1 (0 when n is 0).
std::uint32_t RandomBelow(std::uint32_t n);

}  // namespace gleam::effects
