/*
 * Supplies 32-bit random numbers behind one interface, either from std::random_device or from a
 * 64-bit seed whose sequence repeats when the same seed is given again.
 */
#include "engine/platform.h"

#include <random>

namespace engine {

namespace {
class PlatformRandom : public RandomSource {
  public:
    std::uint32_t next() override { return device_(); }

  private:
    std::random_device device_;
};

// splitmix64: small, fast and reproducible; the upper half of each output is used.
class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() override {
        // The step is odd and the sum wraps at 2^64, so the state passes through each 64-bit value
        // before repeating, even from seed 0.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return std::uint32_t(z >> 32);
    }

  private:
    std::uint64_t state_;
};
}  // namespace

std::unique_ptr<RandomSource> makePlatformRandom() {
    return std::make_unique<PlatformRandom>();
}
std::unique_ptr<RandomSource> makeSeededRandom(std::uint64_t seed) {
    return std::make_unique<SeededRandom>(seed);
}

}  // namespace engine
