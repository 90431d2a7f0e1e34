#pragma once
// Services of the platform the game runs on: links, the debug log, random numbers.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

/// A source of uniformly distributed unsigned 32-bit values.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual std::uint32_t next() = 0;
};
/// The platform's own source, unseeded (product default).
std::unique_ptr<RandomSource> makePlatformRandom();
/// A seeded, reproducible source (tests and scripted runs).
std::unique_ptr<RandomSource> makeSeededRandom(std::uint64_t seed);

/// Implemented by the backends (and by tests).
class Platform {
  public:
    virtual ~Platform() = default;
    /// The application's open-link operation. Returns whether something was opened.
    virtual bool openLink(const std::string& text) = 0;
    /// A debug-level line of the platform log under `tag`.
    virtual void debugLog(const std::string& tag, const std::string& text) = 0;
};

}  // namespace engine
