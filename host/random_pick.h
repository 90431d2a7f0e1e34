#pragma once
// Draws of the host's overlays from the engine's random source (the gate's digits and keys, the
// parade's animals): seeded in scripted runs and tests like every other draw of the game.

#include <cstdint>

#include "engine/platform.h"

namespace host {

/// A uniform draw from 0 to n - 1 (n from 1); rejection keeps it free of the modulo's bias.
inline int randomBelow(engine::RandomSource& random, int n) {
    const auto range = static_cast<std::uint32_t>(n);
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % range;
    std::uint32_t v = random.next();
    while (v >= limit) v = random.next();
    return static_cast<int>(v % range);
}

}  // namespace host
