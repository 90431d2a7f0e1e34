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

bool decodePng(const std::string& path, const PixelAllocator& allocate, std::string& error) {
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
    return true;
}

}  // namespace engine
