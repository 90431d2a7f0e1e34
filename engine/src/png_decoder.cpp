#include "engine/png_decoder.h"

#include <png.h>

#include <cstdio>
#include <utility>

#include "engine/texture_cache.h"

namespace engine {

namespace {
// The simplified reader keeps its messages in the image (libpng's default handlers would print
// them on standard error, beside the game's own line).
std::string messageOf(const png_image& image, const char* fallback) {
    return image.message[0] ? std::string(image.message) : std::string(fallback);
}

// Whether a row of `width` B, G, R, A pixels has one with an alpha under 255.
bool rowTransparent(const std::uint8_t* row, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        if (row[x * 4 + 3] != 255) return true;
    return false;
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
        for (png_uint_32 y = 0; hasAlpha && y < image.height && *opaque; ++y)
            *opaque = !rowTransparent(rows + std::ptrdiff_t(y) * stride, image.width);
    }
    return true;
}

}  // namespace engine

// [SECTION] Decoding a band of rows at a time

namespace engine {

namespace {
// Errors jump back into the step that called libpng; their text is not kept (the picture is
// then decoded whole by decodePng, which gives its own line).
void slicedError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void slicedWarning(png_structp, png_const_charp) {}
}  // namespace

SlicedPngDecode::SlicedPngDecode(const std::string& path, PixelAllocator allocate)
    : path_(path), allocate_(std::move(allocate)) {}

SlicedPngDecode::~SlicedPngDecode() {
    giveUp();
}

void SlicedPngDecode::giveUp() {
    if (png_) {
        auto png = static_cast<png_structp>(png_);
        auto info = static_cast<png_infop>(info_);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        png_ = info_ = nullptr;
    }
    if (file_) std::fclose(static_cast<FILE*>(file_));
    file_ = nullptr;
    if (state_ == State::Going) state_ = State::GivenUp;
}

bool SlicedPngDecode::step(int rows) {
    if (state_ != State::Going) return true;
    if (!started_) {
        started_ = true;
        if (!start()) giveUp();
        return finished();
    }
    if (!this->rows(rows)) giveUp();
    return finished();
}

// The header, and the same conversions as the simplified reader's into 8-bit B, G, R, A, for
// the pictures on which they are the same.
bool SlicedPngDecode::start() {
    FILE* file = std::fopen(path_.c_str(), "rb");
    if (!file) return false;
    file_ = file;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, slicedError, slicedWarning);
    if (!png) return false;
    png_ = png;
    png_infop info = png_create_info_struct(png);
    if (!info) return false;
    info_ = info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!TextureCache::sizeRefusal(width, height).empty()) return false;
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    // 16 bits are taken as linear and turned to sRGB by the simplified reader; a gamma of the
    // picture's own, or a colour profile, is applied by it: those are left to decodePng.
    if (depth > 8 || png_get_valid(png, info, PNG_INFO_iCCP)) return false;
    if (png_fixed_point gamma = 0; png_get_gAMA_fixed(png, info, &gamma) && gamma != 45455)
        return false;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    hasAlpha_ = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    png_set_expand(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!hasAlpha_) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    passes_ = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    pixels_ = allocate_(width_, height_, stride_);
    return pixels_ && stride_ >= std::ptrdiff_t(width_) * 4;
}

// Whether row `y` has a pixel with an alpha under 255.
bool SlicedPngDecode::transparent(int y) const {
    return hasAlpha_ && rowTransparent(pixels_ + std::ptrdiff_t(y) * stride_, std::size_t(width_));
}

// The rows in the order the simplified reader reads them: each pass over every row.
bool SlicedPngDecode::rows(int count) {
    auto png = static_cast<png_structp>(png_);
    if (setjmp(png_jmpbuf(png))) return false;
    for (int n = 0; n < count && pass_ < passes_; ++n) {
        png_read_row(png, pixels_ + std::ptrdiff_t(row_) * stride_, nullptr);
        // Opaque or not, worked out on each row while it is fresh (once all passes are done).
        if (pass_ == passes_ - 1) scanned_ = !transparent(row_) && scanned_;
        if (++row_ == height_) {
            row_ = 0;
            ++pass_;
        }
    }
    if (pass_ < passes_) return true;
    opaque_ = scanned_;
    state_ = State::Done;
    auto info = static_cast<png_infop>(info_);
    png_destroy_read_struct(&png, &info, nullptr);
    png_ = info_ = nullptr;
    std::fclose(static_cast<FILE*>(file_));
    file_ = nullptr;
    return true;
}

}  // namespace engine
