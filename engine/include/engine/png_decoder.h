#pragma once
// Decoding PNG pictures through libpng: the size is checked before any pixel memory is taken,
// and libpng's own messages come back as the error text instead of going to standard error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

/// Where the rows of a decoded picture go: called once with the picture's size, after the size
/// has passed the texture cache's limits. Returns the first row and sets `stride` to the bytes
/// from one row to the next, or returns null to give up.
using PixelAllocator = std::function<std::uint8_t*(int width, int height, std::ptrdiff_t& stride)>;

/// Decodes the PNG file at `path` into 8-bit B, G, R, A pixels (not premultiplied), rows top
/// down. Returns false with `error` set to one line when the file is no PNG, declares a size
/// over the limits, or is broken. With `opaque` given, sets it to whether every pixel has an
/// alpha of 255 (worked out while the rows are fresh, so a renderer need not scan them).
[[nodiscard]] bool decodePng(const std::string& path, const PixelAllocator& allocate,
                             std::string& error, bool* opaque = nullptr);

}  // namespace engine
