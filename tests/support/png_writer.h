/*
 * Builds the whole picture in memory and writes it in one go: the rows are wrapped in a zlib
 * stream, which becomes the body of IDAT between IHDR and IEND. Each chunk is framed with a
 * big-endian length and a CRC, whose table is the only state kept between calls.
 */
#pragma once
// Writes a plain grey PNG of a given size (stored, uncompressed deflate), so a test can give the
// game a picture of a size the bundled pack does not have.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testpng {

// The inversions on entry and exit cancel between calls, so passing an earlier result as `crc`
// continues that checksum; n = 0 returns `crc` unchanged.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

inline void putBE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type,
                  const std::vector<std::uint8_t>& body) {
    // The length counts the body alone, while the CRC below covers the four type letters as well.
    putBE(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBE(out, crc32(typed.data(), typed.size()));
}

/// Writes an 8-bit greyscale picture of width × height pixels to `path`; returns success.
inline bool writeGrey(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), static_cast<std::size_t>(width), 0x80);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // Adler-32 of the bytes before they are split into blocks, so the block headers must stay out
    // of it.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, hence the cap: 300 × 300 pixels give 301 * 300 = 90300
    // bytes, split into 65535 and 24765. The `off == 0` case still emits one final block when
    // there are no rows.
    for (std::size_t off = 0; off < raw.size() || off == 0;) {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - off);
        const bool last = off + len == raw.size();
        z.push_back(last ? 1 : 0);
        // Length, then its ones' complement, both low byte first, unlike PNG's own big-endian
        // numbers.
        z.push_back(static_cast<std::uint8_t>(len));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        z.push_back(static_cast<std::uint8_t>(~len));
        z.push_back(static_cast<std::uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(off),
                 raw.begin() + static_cast<std::ptrdiff_t>(off + len));
        off += len;
        if (last) break;
    }
    putBE(z, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    putBE(ihdr, static_cast<std::uint32_t>(width));
    putBE(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

}  // namespace testpng
