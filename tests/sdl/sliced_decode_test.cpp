// Decoding a band of rows at a time between frames (the browser's decoding ahead) against a
// decode at the moment a picture is asked for: the same pixels, the same error lines.

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/png_decoder.h"
#include "engine/resources.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture_cache.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using fixture::TempDir;

namespace {

struct Pixels {
    bool ok = false, opaque = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    std::string error;
    PixelAllocator allocator() {
        return [this](int w, int h, std::ptrdiff_t& stride) {
            width = w;
            height = h;
            stride = std::ptrdiff_t(w) * 4 + 8;  // a pitch wider than the row, as surfaces have
            bytes.assign(std::size_t(stride) * std::size_t(h), 0xAB);
            return bytes.data();
        };
    }
};

Pixels wholeDecode(const std::string& path) {
    Pixels p;
    p.ok = decodePng(path, p.allocator(), p.error, &p.opaque);
    return p;
}

// Sliced in bands of `band` rows; `steps` counts them.
Pixels slicedDecode(const std::string& path, int band, int& steps) {
    Pixels p;
    SlicedPngDecode decode(path, p.allocator());
    steps = 0;
    while (!decode.step(band)) ++steps;
    p.ok = decode.ok();
    p.opaque = decode.opaque();
    return p;
}

struct Kind {
    const char* name;
    int colour, depth;
    bool interlaced = false, trns = false;
    double gamma = 0;  // 0: no gAMA chunk
    bool slices = true;
};

// A seeded picture of 37 x 29 pixels of that kind, written with libpng's own writer.
void writeKind(const std::string& path, const Kind& k) {
    const int w = 37, h = 29;
    std::mt19937 rng(11);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, k.depth, k.colour,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (k.colour == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(std::size_t(1) << k.depth);
        for (auto& c : palette) c = {png_byte(rng()), png_byte(rng()), png_byte(rng())};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    if (k.trns) {
        if (k.colour == PNG_COLOR_TYPE_PALETTE) {
            png_byte alpha[3] = {0, 90, 200};
            png_set_tRNS(png, info, alpha, 3, nullptr);
        } else {
            png_color_16 key{};
            key.gray = 1;
            key.red = key.green = key.blue = 1;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (k.gamma > 0) png_set_gAMA(png, info, k.gamma);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    std::vector<png_byte> row(std::size_t(w) * std::size_t(channels) * 2);
    const int passes = png_set_interlace_handling(png);
    std::vector<std::vector<png_byte>> rows(h, row);
    for (auto& r : rows) {
        // Any byte is a valid value, packed or not (the palettes have 2^depth colours).
        for (auto& v : r) v = png_byte(rng());
        // Some pixels of the key colour, so tRNS takes effect.
        if (k.trns && k.colour != PNG_COLOR_TYPE_PALETTE && k.depth == 8)
            for (std::size_t i = 0; i < r.size(); i += 5 * std::size_t(channels))
                for (int c = 0; c < channels; ++c) r[i + std::size_t(c)] = 1;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (auto& r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void expectSame(const Pixels& sliced, const Pixels& whole, const std::string& what) {
    ASSERT_TRUE(whole.ok) << what << ": " << whole.error;
    EXPECT_EQ(sliced.width, whole.width) << what;
    EXPECT_EQ(sliced.height, whole.height) << what;
    EXPECT_EQ(sliced.opaque, whole.opaque) << what;
    EXPECT_TRUE(sliced.bytes == whole.bytes) << what << ": other pixels";
}

}  // namespace

TEST(SlicedPngDecode, GivesTheWholeDecodesPixelsOrGivesUp) {
    // Palette, grey and low depths, tRNS, interlacing, the standard gamma: decoded in bands of
    // three rows, the same bytes as the simplified reader's. 16 bits and a gamma of its own are
    // given up (the simplified reader converts them), and so are broken and truncated files.
    const std::vector<Kind> kinds = {
        {"rgba", PNG_COLOR_TYPE_RGBA, 8},
        {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"rgba interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
        {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"palette 4 tRNS interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 4 interlaced", PNG_COLOR_TYPE_GRAY, 4, true},
        {"grey tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"rgb tRNS", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"rgb standard gamma", PNG_COLOR_TYPE_RGB, 8, false, false, 0.45455},
        {"rgba 16", PNG_COLOR_TYPE_RGBA, 16, false, false, 0, false},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, 0, false},
        {"rgb gamma 1.0", PNG_COLOR_TYPE_RGB, 8, false, false, 1.0, false},
    };
    TempDir dir;
    for (const Kind& k : kinds) {
        const std::string path = dir.file(std::string(k.name) + ".png");
        writeKind(path, k);
        int steps = 0;
        const Pixels sliced = slicedDecode(path, 3, steps);
        const Pixels whole = wholeDecode(path);
        ASSERT_TRUE(whole.ok) << k.name << ": " << whole.error;
        EXPECT_EQ(sliced.ok, k.slices) << k.name;
        if (!sliced.ok) continue;
        expectSame(sliced, whole, k.name);
        EXPECT_GE(steps, 29 / 3) << k.name << ": decoded in bands";
    }

    const std::string good = bt_test::readFile(dir.file("rgba.png"));
    std::string broken = good;
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
    std::string header = good.substr(0, 8);
    header += std::string("\0\0\0\rIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0", 21);  // no CRC
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"broken", broken},
        {"truncated", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 40)},
        {"no PNG", "GIF89a not a picture"},
        {"bad header", header},
    };
    for (const auto& [name, bytes] : bad) {
        const std::string path = dir.file(std::string(name) + ".png");
        writeAll(path, bytes);
        int steps = 0;
        EXPECT_FALSE(slicedDecode(path, 3, steps).ok) << name;
        EXPECT_FALSE(wholeDecode(path).ok) << name;
    }
    int steps = 0;
    EXPECT_FALSE(slicedDecode(dir.file("missing.png"), 3, steps).ok);
}

TEST(SlicedPngDecode, EveryPictureOfTheGameAndItsPacksSlicesToTheSamePixels) {
    int pictures = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(BT_ASSETS_DIR)) {
        if (e.path().extension() != ".png") continue;
        ++pictures;
        int steps = 0;
        const Pixels sliced = slicedDecode(e.path().string(), 64, steps);
        ASSERT_TRUE(sliced.ok) << e.path() << " is not decoded ahead in the browser";
        expectSame(sliced, wholeDecode(e.path().string()), e.path().string());
        if (HasFailure()) return;
    }
    EXPECT_GT(pictures, 0);
}

TEST(SlicedPngDecode, TheCacheDecodingBetweenFramesGivesWhatADecodeWhenAskedForGives) {
    // The page's decoding ahead driven on the desktop: pictures decoded between frames, one
    // asked for half decoded, one the bands give up (16 bits), a torn one, a missing one.
    TempDir dir;
    writeKind(dir.file("a.png"), {"", PNG_COLOR_TYPE_RGBA, 8});
    writeKind(dir.file("b.png"), {"", PNG_COLOR_TYPE_PALETTE, 8, true, true});
    writeKind(dir.file("deep.png"), {"", PNG_COLOR_TYPE_RGBA, 16});
    const std::string good = bt_test::readFile(dir.file("a.png"));
    writeAll(dir.file("torn.png"), good.substr(0, good.size() - 40));
    const std::vector<std::string> names = {"a.png", "torn.png", "deep.png", "missing.png",
                                            "b.png"};

    sdl::SdlImageLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    struct Run {
        std::vector<std::string> lines;
        Log log;
        std::vector<std::shared_ptr<const Texture>> got;
    };
    auto pixelsOf = [](const Texture& t) {
        std::vector<std::uint8_t> out;
        if (!t.image) return out;
        auto* s = static_cast<SDL_Surface*>(t.image.get());
        for (int y = 0; y < s->h; ++y) {
            auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
            out.insert(out.end(), row, row + s->w * 4);
        }
        return out;
    };

    Run here;  // decoded when asked for
    here.log.setCapture(&here.lines);
    TextureCache plain(loader, path, here.log);
    plain.setDecodeBetweenFrames(true);  // nothing queued: nothing done between frames
    for (const auto& n : names) here.got.push_back(plain.get(n));

    Run ahead;
    ahead.log.setCapture(&ahead.lines);
    TextureCache cache(loader, path, ahead.log);
    cache.setDecodeBetweenFrames(true);
    cache.decodeAhead(names);
    EXPECT_EQ(cache.aheadCount(), 4u) << "all but the missing one";
    // Two bands a frame: a.png (29 rows) is decoded over several frames.
    auto frame = [&cache] {
        int bands = 2;
        return cache.decodeBetweenFrames([&bands] { return bands-- > 0; });
    };
    int frames = 0;
    while (cache.aheadCount() == 4u && frame()) ++frames;
    EXPECT_GE(frames, 3) << "a.png is decoded a band at a time";
    EXPECT_TRUE(ahead.lines.empty()) << "nothing is reported before it is asked for";
    for (int i = 0; i < 3; ++i) frame();  // b.png is half decoded
    EXPECT_EQ(cache.aheadCount(), 2u) << "a.png decoded, b.png under way; the others given up";
    for (const auto& n : {"b.png", "a.png", "torn.png", "deep.png", "missing.png"})
        ahead.got.push_back(cache.get(n));
    EXPECT_EQ(cache.aheadCount(), 0u);
    EXPECT_FALSE(frame()) << "nothing left";

    // In the order asked for above: b, a, torn, deep, missing.
    const std::vector<std::size_t> order = {4, 0, 1, 2, 3};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Texture& a = *ahead.got[i];
        const Texture& h = *here.got[order[i]];
        EXPECT_EQ(a.placeholder, h.placeholder) << names[order[i]];
        EXPECT_EQ(a.width, h.width) << names[order[i]];
        EXPECT_EQ(a.opaque, h.opaque) << names[order[i]];
        EXPECT_EQ(a.opaqueKnown, h.opaqueKnown) << names[order[i]];
        EXPECT_TRUE(pixelsOf(a) == pixelsOf(h)) << names[order[i]];
    }
    EXPECT_EQ(ahead.lines, (std::vector<std::string>{here.lines[0], here.lines[1]}))
        << "torn, then missing";
    EXPECT_EQ(here.lines.size(), 2u);
    EXPECT_EQ(cache.decodeCount(), plain.decodeCount());

    // The budget holds as for the thread: none, nothing between frames.
    TextureCache none(loader, path, ahead.log);
    none.setDecodeBetweenFrames(true);
    none.setAheadBudget(0);
    none.decodeAhead(names);
    EXPECT_FALSE(none.decodeBetweenFrames([] { return true; }));
    EXPECT_EQ(none.aheadCount(), 0u);
}
