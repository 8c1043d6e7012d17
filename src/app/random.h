#pragma once
// The engine's random generator: a 32-bit linear congruential sequence. The frame loop draws one
// number every idle pass, so the sequence moves with the time spent idle; the headless runner
// seeds it with a fixed number so that runs repeat exactly.
#include <cstdint>

namespace glomix {

class RandomGenerator {
 public:
  void Seed(uint32_t seed) { seed_ = seed; }
  uint32_t SeedValue() const { return seed_; }
  // A number in [0, range); 0 when range is 0 or negative.
  int32_t Next(int32_t range) {
    seed_ = seed_ * 134775813u + 1u;
    if (range <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(seed_) * static_cast<uint32_t>(range)) >> 32);
  }

 private:
  uint32_t seed_ = 0;
};

}  // namespace glomix
