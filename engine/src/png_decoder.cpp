#include "engine/png_decoder.h"

#include <png.h>

#include "engine/texture_cache.h"

namespace engine {

namespace {
// The simplified reader keeps its messages in the image (libpng's default handlers would print
// them on standard error, beside the game's own line).
std::string messageOf(const png_image& image, const char* fallback) {
    return image.message[0] ? std::string(image.message) : std::string(fallback);
}
}  // namespace

bool decodePng(const std::string& path, const PixelAllocator& allocate, std::string& error,
               bool* opaque) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = messageOf(image, "no PNG picture");
        png_image_free(&image);
        return false;
    }
    if (const std::string why = TextureCache::sizeRefusal(image.width, image.height);
        !why.empty()) {
        error = why;
        png_image_free(&image);
        return false;
    }
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;  // a channel or tRNS
    image.format = PNG_FORMAT_BGRA;
    std::ptrdiff_t stride = 0;
    std::uint8_t* rows =
        allocate(static_cast<int>(image.width), static_cast<int>(image.height), stride);
    if (!rows || stride < static_cast<std::ptrdiff_t>(PNG_IMAGE_ROW_STRIDE(image))) {
        error = "no memory for the picture";
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, rows, static_cast<png_int_32>(stride), nullptr)) {
        error = messageOf(image, "the picture's data is broken");
        png_image_free(&image);
        return false;
    }
    if (opaque) {
        *opaque = true;
        for (png_uint_32 y = 0; hasAlpha && y < image.height && *opaque; ++y) {
            const std::uint8_t* row = rows + std::ptrdiff_t(y) * stride;
            for (png_uint_32 x = 0; x < image.width; ++x) {
                if (row[x * 4 + 3] != 255) {
                    *opaque = false;
                    break;
                }
            }
        }
    }
    return true;
}

}  // namespace engine
