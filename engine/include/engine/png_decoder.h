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

namespace engine {

/// A PNG picture decoded a band of rows at a time, for builds without threads (decoded between
/// frames). It decodes only pictures it decodes exactly as decodePng does: 8 bits or fewer per
/// channel, no gamma but the standard one; anything else (a 16-bit picture, a gamma of its own,
/// a broken or truncated file, a size over the limits) makes step() give up, and the picture is
/// then left to decodePng, which gives its pixels or its error line.
class SlicedPngDecode {
  public:
    SlicedPngDecode(const std::string& path, PixelAllocator allocate);
    ~SlicedPngDecode();
    SlicedPngDecode(const SlicedPngDecode&) = delete;
    SlicedPngDecode& operator=(const SlicedPngDecode&) = delete;
    /// Decodes up to `rows` more rows (the file's header first). True once finished: decoded
    /// (ok()) or given up.
    bool step(int rows);
    bool finished() const { return state_ != State::Going; }
    bool ok() const { return state_ == State::Done; }
    /// Whether every pixel has an alpha of 255, once ok().
    bool opaque() const { return opaque_; }

  private:
    enum class State { Going, Done, GivenUp };
    bool start();
    bool rows(int count);
    void giveUp();
    bool transparent(int y) const;
    std::string path_;
    PixelAllocator allocate_;
    State state_ = State::Going;
    void* file_ = nullptr;  // FILE*
    void* png_ = nullptr;   // png_structp
    void* info_ = nullptr;  // png_infop
    std::uint8_t* pixels_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0, height_ = 0, passes_ = 0, pass_ = 0, row_ = 0;
    bool started_ = false, hasAlpha_ = false, opaque_ = false, scanned_ = true;
};

}  // namespace engine
