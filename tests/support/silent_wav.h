#pragma once
// A sound file made on the spot, for tests that play or refuse one.

#include <cstdint>
#include <string>

namespace bt_test {

/// A silent 8 kHz, 8-bit mono WAV of `seconds`.
inline std::string silentWav(int seconds) {
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::uint32_t n = 8000u * std::uint32_t(seconds);
    return "RIFF" + le(36 + n, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(n, 4) + std::string(n, '\x80');
}

}  // namespace bt_test
