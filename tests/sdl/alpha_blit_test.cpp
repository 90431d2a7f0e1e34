// The renderer's own per-pixel alpha blend against SDL_BlitSurface: every alpha, source and
// destination channel value, and blits cut by the target's edges and a clip rectangle.

#include "engine/sdl/alpha_blit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Owns one 32-bit SDL surface and frees it at the end of the scope, also when a failed ASSERT
// returns early. Helpers take it by reference so that ownership stays in one place.
struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    // The pitch counts bytes and may exceed the width times four, so the row is found on a byte
    // pointer before the cast and x then steps in whole pixels. The coordinates are not checked
    // against the surface's size.
    Uint32& at(int x, int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
    }
};

// A copy of `target`'s pixels.
std::vector<Uint32> pixels(Surface& target) {
    // Going through at() leaves out any padding at the end of a row, so two results can be
    // compared whole.
    std::vector<Uint32> out;
    for (int y = 0; y < target.s->h; ++y)
        for (int x = 0; x < target.s->w; ++x) out.push_back(target.at(x, y));
    return out;
}

// The parameter is the pixel format of the target. Sources to be blended are ARGB8888 whatever it
// is.
class AlphaBlitTest : public ::testing::TestWithParam<Uint32> {};

TEST_P(AlphaBlitTest, EveryAlphaSourceAndDestinationValueGivesSdlsPixel) {
    // Row a, column s * 256 + d: source channels s (and its mirror), alpha a; destination d.
    constexpr int kWidth = 256 * 256;
    // Each of these surfaces holds 65536 by 256 pixels of four bytes, which is 64 MiB, and three
    // are alive at once.
    Surface source(kWidth, 256, SDL_PIXELFORMAT_ARGB8888);
    Surface sdl(kWidth, 256, GetParam());
    Surface ours(kWidth, 256, GetParam());
    for (Uint32 a = 0; a < 256; ++a)
        for (Uint32 v = 0; v < 256 * 256; ++v) {
            // The column packs both values: v = 0x1280 gives source 0x12 over destination 0x80.
            const Uint32 s = v >> 8, d = v & 0xff;
            const int x = static_cast<int>(v), y = static_cast<int>(a);
            // Green and blue are one-to-one rearrangements of s, so every channel still runs
            // through all 256 values, while red, green and blue differ enough within a pixel for
            // swapped channels to show up.
            source.at(x, y) = a << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x5a);
            sdl.at(x, y) = ours.at(x, y) = d << 24 | (255 - d) << 16 | d << 8 | (d ^ 0xa5);
        }
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, nullptr), 0);
    ASSERT_TRUE(engine::sdl::blendPixelAlpha(source.s, ours.s, {0, 0, kWidth, 256}, nullptr));
    // ASSERT stops at the first wrong pixel; with EXPECT a broken blend could print millions of
    // failures.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(ours.at(x, y), sdl.at(x, y))
                << "alpha " << y << ", source " << (x >> 8) << ", destination " << (x & 0xff);
}

// Each path alone over every alpha, source and destination value: on a machine with AVX2 the
// whole-surface blend reaches the SSE2 path only at a row's last four to seven pixels. Alpha
// runs along each row here, so transparent and opaque pixels share groups with blended ones.
TEST_P(AlphaBlitTest, EachBlendPathOnItsOwnGivesSdlsPixels) {
    using engine::sdl::detail::BlendPath;
    constexpr int kWidth = 256 * 256;
    Surface source(kWidth, 256, SDL_PIXELFORMAT_ARGB8888);
    Surface sdl(kWidth, 256, GetParam());
    // One row of destinations serves all 256 alpha rows and both paths, since a destination
    // depends only on its column.
    std::vector<Uint32> start(kWidth);
    for (Uint32 v = 0; v < 256 * 256; ++v) {
        const Uint32 d = v & 0xff;
        start[v] = d << 24 | (255 - d) << 16 | d << 8 | (d ^ 0xa5);
    }
    for (Uint32 a = 0; a < 256; ++a)
        for (Uint32 v = 0; v < 256 * 256; ++v) {
            const Uint32 s = v >> 8;
            const int x = static_cast<int>(v), y = static_cast<int>(a);
            // For a fixed column, a + v takes each alpha once as the row goes from 0 to 255, so
            // every triple of alpha, source and destination still occurs. For example v = 0x0105
            // in row 0xfe gets (0xfe + 0x105) & 0xff = 0x03. Along a row the alpha rises by one
            // per pixel, which puts 255 right beside 0.
            source.at(x, y) = ((a + v) & 0xff) << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x5a);
            sdl.at(x, y) = start[v];
        }
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, nullptr), 0);
    // SDL's answer is worked out once above and both paths are held to it, so the order of the
    // paths does not matter.
    for (BlendPath path : {BlendPath::Sse2, BlendPath::OnePixel}) {
        SCOPED_TRACE(path == BlendPath::Sse2 ? "SSE2" : "one pixel at a time");
        for (int y = 0; y < 256; ++y) {
            // blendRow writes its result over the destination, so every row needs a fresh copy of
            // the starting pixels.
            std::vector<Uint32> row = start;
            engine::sdl::detail::blendRow(&source.at(0, y), row.data(), kWidth, path);
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(row[static_cast<std::size_t>(x)], sdl.at(x, y))
                    << "alpha " << ((y + x) & 0xff) << ", source " << (x >> 8) << ", destination "
                    << (x & 0xff);
        }
    }
}

// A source that repeats (a picture's runs of one colour, most of a popup's shade) is blended
// from terms worked out once for the run: runs of each kind and length, eight pixels of one
// group repeated, one group mixing transparent, opaque and blended pixels, each over
// destinations that change from pixel to pixel.
TEST_P(AlphaBlitTest, RunsOfOneSourceGiveSdlsPixels) {
    constexpr int kWidth = 1024;
    // The size of a list also selects how it is laid out below: a list of eight is treated as the
    // mixed group, so another list of that length would not be spread into runs.
    const std::vector<std::vector<Uint32>> kRuns = {
        {0x5f3c141eu},                            // one blended colour (a shade's)
        {0x00123456u, 0xff654321u, 0x80ffffffu},  // transparent, opaque, blended
        {0x00000000u, 0xff102030u, 0x5f3c141eu, 0x01fefefeu, 0xfe010101u, 0x5f3c141eu, 0x00abcdefu,
         0xff000000u},  // a group mixing every kind
    };
    // Lengths just below, at and just above eight put the run boundaries on and off the edges of
    // an eight-pixel group.
    const int kLengths[] = {1, 7, 8, 9, 16, 23, 64, 200};
    std::vector<Uint32> start(kWidth);
    // The multiplier is odd, so the product modulo 2^32 differs for every x and no two
    // destinations in the row are equal.
    for (int x = 0; x < kWidth; ++x) start[x] = static_cast<Uint32>(x) * 2654435761u;
    int row = 0;
    for (const auto& colours : kRuns)
        for (int length : kLengths) {
            SCOPED_TRACE("row " + std::to_string(row++) + ", runs of " + std::to_string(length));
            Surface source(kWidth, 1, SDL_PIXELFORMAT_ARGB8888);
            Surface sdl(kWidth, 1, GetParam());
            Surface ours(kWidth, 1, GetParam());
            // Runs of one colour, or (the mixed group) the group repeated run after run.
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t n = colours.size();
                // For the lists that form runs, x / length numbers the run: with three colours and
                // length 7, pixel 20 lies in run 2 and takes the third colour. For the group of
                // eight, length only shifts the starting point, so 1 and 9 start at the second
                // colour, 7 and 23 at the last, and the multiples of eight at the first.
                source.at(x, 0) = n == 8 ? colours[static_cast<std::size_t>((x + length) % 8)]
                                         : colours[static_cast<std::size_t>(x / length) % n];
                sdl.at(x, 0) = ours.at(x, 0) = start[static_cast<std::size_t>(x)];
            }
            SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
            ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, nullptr), 0);
            ASSERT_TRUE(engine::sdl::blendPixelAlpha(source.s, ours.s, {0, 0, kWidth, 1}, nullptr));
            // EXPECT lets the remaining rows run after a mismatch, and the trace above names the
            // row and run length that failed.
            EXPECT_EQ(pixels(ours), pixels(sdl));
        }
}

TEST_P(AlphaBlitTest, BlitsCutByEdgesAndClipLandWhereSdlsDo) {
    Surface source(37, 23, SDL_PIXELFORMAT_ARGB8888);
    // The position gives the alpha byte, and the scrambled product is shifted right by eight so
    // that it fills only the 24 colour bits below. Neighbouring pixels differ, so a blit that
    // lands one pixel off is noticed.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.at(x, y) = static_cast<Uint32>((x * 7 + y * 31) % 256) << 24 |
                              static_cast<Uint32>(x * 977 + y * 131) * 2654435761u >> 8;
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    struct Case {
        SDL_Rect at;
        bool clipped;
        SDL_Rect clip;
    };
    // On the 61 by 43 target the first blit fits, the second is cut at the left and top, and the
    // third at the right and bottom. The clip of 3 by 3 leaves one column of two pixels, and the
    // last clip misses the blit and itself hangs over the target's corner.
    const Case cases[] = {
        {{5, 3, 37, 23}, false, {}},          {{-11, -7, 37, 23}, false, {}},
        {{40, 30, 37, 23}, false, {}},        {{2, 1, 37, 23}, true, {9, 4, 13, 9}},
        {{2, 1, 37, 23}, true, {0, 0, 3, 3}}, {{2, 1, 37, 23}, true, {60, 40, 5, 5}},
    };
    for (const Case& c : cases) {
        Surface sdl(61, 43, GetParam()), ours(61, 43, GetParam());
        for (int y = 0; y < 43; ++y)
            for (int x = 0; x < 61; ++x)
                sdl.at(x, y) = ours.at(x, y) =
                    static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
        // SDL keeps the clip in its target surface, while blendPixelAlpha receives it as an
        // argument; the clip of ours is left alone.
        SDL_SetClipRect(sdl.s, c.clipped ? &c.clip : nullptr);
        // SDL_BlitSurface writes the clipped rectangle back through this pointer, so it gets a
        // copy and c.at stays whole for the second blend.
        SDL_Rect d = c.at;
        ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, &d), 0);
        ASSERT_TRUE(
            engine::sdl::blendPixelAlpha(source.s, ours.s, c.at, c.clipped ? &c.clip : nullptr));
        EXPECT_EQ(pixels(ours), pixels(sdl)) << "at " << c.at.x << ", " << c.at.y;
    }
}

// A false return means the pair is not handled here. Each call breaks a condition of its own: the
// target's format, a colour key, the source's format, and a rectangle of another size than the
// source.
TEST(AlphaBlit, LeavesKeyedSourcesAndOtherFormatsToSdl) {
    Surface target(8, 8, SDL_PIXELFORMAT_ARGB8888);
    Surface source(8, 8, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(source.s, 128);
    Surface otherTarget(8, 8, SDL_PIXELFORMAT_ABGR8888);
    EXPECT_FALSE(engine::sdl::blendPixelAlpha(source.s, otherTarget.s, {0, 0, 8, 8}, nullptr));
    // Modulation goes back to neutral so that the colour key is the only thing left for the next
    // call to refuse.
    SDL_SetSurfaceAlphaMod(source.s, 255);
    SDL_SetColorKey(source.s, SDL_TRUE, 0);
    EXPECT_FALSE(engine::sdl::blendPixelAlpha(source.s, target.s, {0, 0, 8, 8}, nullptr));
    SDL_SetColorKey(source.s, SDL_FALSE, 0);
    Surface other(8, 8, SDL_PIXELFORMAT_ABGR8888);
    SDL_SetSurfaceBlendMode(other.s, SDL_BLENDMODE_BLEND);
    EXPECT_FALSE(engine::sdl::blendPixelAlpha(other.s, target.s, {0, 0, 8, 8}, nullptr));
    Surface scaled(8, 8, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(scaled.s, SDL_BLENDMODE_BLEND);
    // An 8 by 8 source into a 16 by 16 rectangle would need scaling, which is the work of
    // blendScaled.
    EXPECT_FALSE(engine::sdl::blendPixelAlpha(scaled.s, target.s, {0, 0, 16, 16}, nullptr));
}

// An opaque copy (the screens' backgrounds) against SDL_BlitSurface, every byte of each pixel
// kept: inside, past each edge, cut by a clip, and one wholly outside; anything blended, modulated
// or of another format is left to SDL.
TEST_P(AlphaBlitTest, OpaqueCopiesGiveSdlsPixelsAndLeaveTheRestToSdl) {
    // The source shares the target's format, because copyOpaque moves pixels without converting
    // them; the refusal of other at the end checks that.
    Surface source(37, 23, GetParam());
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            source.at(x, y) = static_cast<Uint32>(x * 977 + y * 131) * 2654435761u;
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_NONE);
    struct Case {
        SDL_Rect at;
        bool clipped;
    };
    // The last place lies wholly beyond the 61 by 43 target. copyOpaque must still return true
    // there, since nothing to draw counts as handled, and leave every pixel as it was.
    const Case cases[] = {{{5, 3, 37, 23}, false},
                          {{-11, -7, 37, 23}, false},
                          {{40, 30, 37, 23}, false},
                          {{2, 1, 37, 23}, true},
                          {{70, 50, 37, 23}, false}};
    const SDL_Rect clip{9, 4, 13, 9};
    for (const Case& c : cases) {
        Surface sdl(61, 43, GetParam()), ours(61, 43, GetParam());
        for (int y = 0; y < 43; ++y)
            for (int x = 0; x < 61; ++x)
                sdl.at(x, y) = ours.at(x, y) =
                    static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
        SDL_SetClipRect(sdl.s, c.clipped ? &clip : nullptr);
        SDL_Rect d = c.at;
        ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, &d), 0);
        ASSERT_TRUE(engine::sdl::copyOpaque(source.s, ours.s, c.at, c.clipped ? &clip : nullptr));
        EXPECT_EQ(pixels(ours), pixels(sdl)) << "at " << c.at.x << ", " << c.at.y;
    }
    // From here each call is refused for one reason: alpha modulation, then blending, then a
    // source whose format differs from the target's. Modulation is reset in between so that the
    // reasons do not overlap.
    Surface target(8, 8, GetParam());
    SDL_SetSurfaceAlphaMod(source.s, 128);
    EXPECT_FALSE(engine::sdl::copyOpaque(source.s, target.s, {0, 0, 37, 23}, nullptr));
    SDL_SetSurfaceAlphaMod(source.s, 255);
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    EXPECT_FALSE(engine::sdl::copyOpaque(source.s, target.s, {0, 0, 37, 23}, nullptr));
    // Picks whichever of the two tested formats the target does not have, so the formats differ
    // under both parameters.
    Surface other(
        37, 23,
        GetParam() == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(other.s, SDL_BLENDMODE_NONE);
    EXPECT_FALSE(engine::sdl::copyOpaque(other.s, target.s, {0, 0, 37, 23}, nullptr));
}

// A faded or tinted picture onto the window's format (no alpha) and onto one with alpha (the
// browser's and the headless screen's) against SDL's blit, each path on its own: every alpha and
// source value of every channel over a spread of destinations (their alphas too), under
// modulations of every kind (alpha only, colour only, black, both, the extremes).
TEST_P(AlphaBlitTest, ModulatedBlendsGiveSdlsPixels) {
    using engine::sdl::detail::BlendPath;
    constexpr int kWidth = 256 * 32;
    const bool withAlpha = GetParam() == SDL_PIXELFORMAT_ARGB8888;
    Surface source(kWidth, 256, SDL_PIXELFORMAT_ARGB8888);
    Surface start(kWidth, 256, GetParam());
    for (Uint32 a = 0; a < 256; ++a)
        for (Uint32 v = 0; v < static_cast<Uint32>(kWidth); ++v) {
            // The low five bits of v choose one of 32 destinations eight apart, and the row fills
            // the gaps, so eight neighbouring rows cover 0 to 255. For example v = 69 in row 3
            // gives source 2 and destination 5 * 8 + 3 = 43.
            const Uint32 s = v >> 5, d = (v & 31) * 8 + (a & 7);
            const int x = static_cast<int>(v), y = static_cast<int>(a);
            source.at(x, y) = ((a + v) & 0xff) << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x5a);
            // 97 is odd, so a * 97 & 0xff takes each of the 256 destination alphas once over the
            // rows, in an order unlike that of the other channels.
            start.at(x, y) = (a * 97 & 0xff) << 24 | d << 16 | (255 - d) << 8 | (d ^ 0xa5);
        }
    // The last entry is neutral, which checks that the surface call still matches SDL after the
    // source has carried other modulations.
    const SDL_Color mods[] = {{255, 255, 255, 128}, {255, 255, 255, 0}, {0, 0, 0, 150},
                              {200, 100, 50, 255},  {1, 254, 0, 1},     {255, 255, 255, 255}};
    SDL_SetSurfaceBlendMode(source.s, SDL_BLENDMODE_BLEND);
    for (const SDL_Color& m : mods) {
        SCOPED_TRACE(testing::Message() << "modulation " << int(m.r) << " " << int(m.g) << " "
                                        << int(m.b) << " " << int(m.a));
        Surface sdl(kWidth, 256, GetParam()), ours(kWidth, 256, GetParam());
        // With blending off, the starting pixels are copied with their alpha; blending them onto
        // the new surfaces would change both the colours and the alpha under test.
        SDL_SetSurfaceBlendMode(start.s, SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_BlitSurface(start.s, nullptr, sdl.s, nullptr), 0);
        ASSERT_EQ(SDL_BlitSurface(start.s, nullptr, ours.s, nullptr), 0);
        // The modulation is state on the source surface. SDL's blit and blendPixelAlpha both read
        // it from there, while the row functions below take it as an argument.
        SDL_SetSurfaceColorMod(source.s, m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(source.s, m.a);
        ASSERT_EQ(SDL_BlitSurface(source.s, nullptr, sdl.s, nullptr), 0);
        ASSERT_TRUE(engine::sdl::blendPixelAlpha(source.s, ours.s, {0, 0, kWidth, 256}, nullptr));
        ASSERT_EQ(pixels(ours), pixels(sdl));
        // The neutral case ends here: its pixel-by-pixel path is already covered by the test of
        // each blend path, and the modulated row functions are called only with a real modulation.
        if (m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255) continue;
        for (int y = 0; y < 256; ++y) {
            std::vector<Uint32> row(kWidth);
            // The row starts from the untouched destinations rather than from ours, which the
            // surface blend has already changed.
            for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x)] = start.at(x, y);
            // The two kinds of target have separate row functions, because a destination alpha has
            // to be blended along with the colours.
            if (withAlpha)
                engine::sdl::detail::blendRowModulatedAlpha(&source.at(0, y), row.data(), kWidth, m,
                                                            BlendPath::OnePixel);
            else
                engine::sdl::detail::blendRowModulated(&source.at(0, y), row.data(), kWidth, m,
                                                       BlendPath::OnePixel);
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(row[static_cast<std::size_t>(x)], sdl.at(x, y))
                    << "one pixel at a time, alpha " << ((y + x) & 0xff) << ", source " << (x >> 5);
        }
    }
}

// Turned copies against SDL's software renderer drawing the same copy: every kind of angle
// (seeded draws, whole quarter turns, just off them), both mirrors, scaled up and down, at
// fractional places, reaching past the target's edges, cut by a clip.
TEST_P(AlphaBlitTest, TurnedCopiesGiveSdlsPixels) {
    constexpr int kSide = 160;
    Surface picture(41, 27, SDL_PIXELFORMAT_ARGB8888);
    // A fixed seed makes every run draw the same picture and the same cases. The generator relies
    // on unsigned arithmetic wrapping at 32 bits.
    std::uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Each draw fills all 32 bits, so the alphas vary as much as the colours.
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 41; ++x) picture.at(x, y) = next();
    Surface theirs(kSide, kSide, GetParam()), ours(kSide, kSide, GetParam());
    // The renderer draws straight into the pixels of theirs, so that surface has to outlive it.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs.s);
    ASSERT_NE(renderer, nullptr);
    // The texture takes its own copy of the pixels, so the blend modes set on picture later do not
    // reach it.
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture.s);
    ASSERT_NE(texture, nullptr);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    struct Case {
        SDL_FRect dst;
        double angle;
        SDL_RendererFlip flip;
        bool clipped;
        SDL_Color mod = {255, 255, 255, 255};  // faded or tinted
    };
    // These places are written out because random draws would hardly hit them: exact quarter
    // turns, angles a thousandth of a degree off, a single pixel, and a faded quarter turn.
    std::vector<Case> cases = {
        {{50, 60, 41, 27}, 90, SDL_FLIP_NONE, false},
        {{50, 60, 41, 27}, -270, SDL_FLIP_VERTICAL, false},
        {{50, 60, 41, 27}, 180, SDL_FLIP_HORIZONTAL, true},
        {{50.5f, 60.9f, 37, 30}, 0, SDL_FLIP_VERTICAL, false},
        {{50, 60, 41, 27}, 89.999, SDL_FLIP_NONE, false},
        {{50, 60, 41, 27}, 0.001, SDL_FLIP_NONE, true},
        {{-20.5f, -15.25f, 80, 60}, 45, SDL_FLIP_NONE, false},
        {{130, 140, 64, 50}, -30, SDL_FLIP_VERTICAL, false},
        {{60, 60, 1, 1}, 17, SDL_FLIP_NONE, false},
        {{40, 50, 41, 27}, 33, SDL_FLIP_NONE, true, {255, 255, 255, 128}},
        {{40, 50, 60, 40}, 90, SDL_FLIP_NONE, false, {0, 0, 0, 150}},
    };
    for (int i = 0; i < 60; ++i) {
        // Sizes run from 2 to 91.99; a draw of 4550 gives 47.5. The added 2 keeps the whole-pixel
        // size used further down from reaching zero.
        const float w = 2 + static_cast<float>(next() % 9000) / 100,
                    h = 2 + static_cast<float>(next() % 9000) / 100;
        // The draws place the middle of the copy between 0 and 159.99, and half the size is then
        // taken off, so a copy can overhang any edge while its centre stays on the target. Angles
        // span -360 to just under 360, and the four flip values are none, horizontal, vertical and
        // both. Braced initialisers are evaluated left to right, so each draw always lands in the
        // same field.
        cases.push_back({{static_cast<float>(next() % 16000) / 100 - w / 2,
                          static_cast<float>(next() % 16000) / 100 - h / 2, w, h},
                         static_cast<double>(next() % 720000) / 1000 - 360,
                         static_cast<SDL_RendererFlip>(next() % 4),
                         next() % 2 == 0});
        // Every third random case, 20 of the 60, also takes one draw split into four bytes of
        // colour and alpha modulation.
        if (i % 3 == 0) {
            const Uint32 m = next();
            cases.back().mod = {static_cast<Uint8>(m), static_cast<Uint8>(m >> 8),
                                static_cast<Uint8>(m >> 16), static_cast<Uint8>(m >> 24)};
        }
    }
    const SDL_Rect clip{40, 50, 70, 45};
    for (const Case& c : cases) {
        // Both targets are repainted for each case, since the renderer and the texture stay the
        // same and the previous copy is still in the pixels.
        for (Surface* s : {&theirs, &ours})
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    s->at(x, y) = static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
        SDL_RenderSetClipRect(renderer, c.clipped ? &clip : nullptr);
        SDL_SetTextureColorMod(texture, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetTextureAlphaMod(texture, c.mod.a);
        // The null centre turns the copy about the middle of its rectangle, and the null source
        // takes the whole picture.
        ASSERT_EQ(SDL_RenderCopyExF(renderer, texture, nullptr, &c.dst, c.angle, nullptr, c.flip),
                  0);
        // SDL may queue draw commands, so theirs is sure to hold the copy only after the flush.
        SDL_RenderFlush(renderer);
        // The picture at the copy's whole-pixel size, as the renderer keeps it for a scaled copy.
        Surface sized(static_cast<int>(c.dst.w), static_cast<int>(c.dst.h),
                      SDL_PIXELFORMAT_ARGB8888);
        // Blending is off while scaling so that sized receives the picture's own pixels, alpha
        // included. It is switched on for sized afterwards, for the turned blend.
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_BlitScaled(picture.s, nullptr, sized.s, nullptr), 0);
        SDL_SetSurfaceBlendMode(sized.s, SDL_BLENDMODE_BLEND);
        // The modulation goes on sized and not on picture, so it is applied once, in the blend.
        SDL_SetSurfaceColorMod(sized.s, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetSurfaceAlphaMod(sized.s, c.mod.a);
        // blendTurned gets the unrounded rectangle although sized has whole-pixel dimensions,
        // because the fractions still affect where the turned copy lands.
        ASSERT_TRUE(engine::sdl::blendTurned(sized.s, ours.s, {c.dst, c.angle, c.flip},
                                             c.clipped ? &clip : nullptr));
        ASSERT_EQ(pixels(ours), pixels(theirs))
            << "at " << c.dst.x << ", " << c.dst.y << " size " << c.dst.w << " x " << c.dst.h
            << ", " << c.angle << " degrees, flip " << c.flip << (c.clipped ? ", clipped" : "");
    }
    // The texture goes first, since destroying a renderer also frees the textures that belong to
    // it.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
}

// Scaled blends against SDL's scaled copy (SDL_BlitScaled, nearest pixel) blitted with
// SDL_BlitSurface: enlarged (the popup's shade at 1.5 times, past every edge), shrunk, each axis
// on its own, to one pixel, faded and tinted, cut by a clip, and wholly outside.
TEST_P(AlphaBlitTest, ScaledBlendsGiveSdlsPixels) {
    constexpr int kSide = 120;
    Surface picture(41, 27, SDL_PIXELFORMAT_ARGB8888);
    std::uint32_t seed = 99;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 41; ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.at(x, y) = seed;
        }
    struct Case {
        SDL_Rect at;
        bool clipped;
        SDL_Color mod = {255, 255, 255, 255};
    };
    // The first case covers x from -31 to 150 and overhangs all four edges of the 120 pixel
    // target. 62 by 41 is about 1.5 times the picture, 40 by 81 shrinks one axis while tripling
    // the other, 113 by 27 stretches only the width, and the last starts at x = 130, outside the
    // target.
    const Case cases[] = {
        {{-31, -20, 182, 161}, false},
        {{5, 7, 62, 41}, false},
        {{5, 7, 62, 41}, true},
        {{90, 100, 62, 41}, false, {255, 255, 255, 128}},
        {{10, 20, 17, 11}, false},
        {{10, 20, 40, 81}, true, {0, 0, 0, 150}},
        {{-7, 3, 113, 27}, false, {200, 100, 50, 255}},
        {{60, 60, 1, 1}, false},
        {{130, 10, 50, 50}, false},
    };
    const SDL_Rect clip{30, 25, 47, 38};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.y << " size " << c.at.w
                                        << " x " << c.at.h << (c.clipped ? ", clipped" : ""));
        Surface sdl(kSide, kSide, GetParam()), ours(kSide, kSide, GetParam());
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                sdl.at(x, y) = ours.at(x, y) =
                    static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
        Surface sized(c.at.w, c.at.h, SDL_PIXELFORMAT_ARGB8888);
        // The end of the previous round left picture blending and modulated. Without this reset
        // the reference would be tinted while scaling and once more when sized is blitted.
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_NONE);
        SDL_SetSurfaceColorMod(picture.s, 255, 255, 255);
        SDL_SetSurfaceAlphaMod(picture.s, 255);
        ASSERT_EQ(SDL_BlitScaled(picture.s, nullptr, sized.s, nullptr), 0);
        SDL_SetSurfaceBlendMode(sized.s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(sized.s, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetSurfaceAlphaMod(sized.s, c.mod.a);
        SDL_SetClipRect(sdl.s, c.clipped ? &clip : nullptr);
        SDL_Rect d = c.at;
        ASSERT_EQ(SDL_BlitSurface(sized.s, nullptr, sdl.s, &d), 0);
        // blendScaled reads the unscaled picture and its state directly, so the blend mode and
        // modulation that sized carried for SDL are now set on picture itself.
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(picture.s, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetSurfaceAlphaMod(picture.s, c.mod.a);
        ASSERT_TRUE(engine::sdl::blendScaled(picture.s, ours.s, c.at, c.clipped ? &clip : nullptr));
        ASSERT_EQ(pixels(ours), pixels(sdl));
    }
    // The last case left picture blending without modulation, so the colour key is what makes
    // blendScaled refuse.
    SDL_SetColorKey(picture.s, SDL_TRUE, 0);
    Surface target(8, 8, GetParam());
    EXPECT_FALSE(engine::sdl::blendScaled(picture.s, target.s, {0, 0, 16, 16}, nullptr));
}

// Blended fills (a screen's fade) against SDL's software renderer filling the same rectangle:
// every alpha, each with a colour of its own, over every value of every channel (the target's
// alpha too); rectangles reaching past the target's edges and cut by a clip.
TEST_P(AlphaBlitTest, BlendedFillsGiveSdlsPixels) {
    constexpr int kSide = 256;
    Surface start(kSide, kSide, GetParam());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const auto d = static_cast<Uint32>(x), e = static_cast<Uint32>(y);
            // Colour follows the column, and the alpha d ^ e takes every value once along each row
            // and each column, so each channel value meets each target alpha. At x = 3, y = 5 the
            // alpha is 6, red 3, green 252 and blue 0xa6.
            start.at(x, y) = (d ^ e) << 24 | d << 16 | (255 - d) << 8 | (d ^ 0xa5);
        }
    struct Case {
        SDL_Color color;
        SDL_Rect rect;
        bool clipped;
    };
    std::vector<Case> cases;
    // The fill's alpha is the counter itself and the colour is derived from it: a = 40 gives red
    // 280 - 256 = 24, green 215 and blue 32.
    for (int a = 0; a < 256; ++a)
        cases.push_back({{static_cast<Uint8>(a * 7), static_cast<Uint8>(255 - a),
                          static_cast<Uint8>(a & 0xf0), static_cast<Uint8>(a)},
                         {0, 0, kSide, kSide},
                         false});
    // This rectangle overhangs the left, top and right edges but ends at row 235, so the last 20
    // rows must stay unchanged.
    cases.push_back({{0, 0, 0, 128}, {-10, -20, kSide + 30, kSide}, false});
    // Rectangle and clip overlap only in part: what may change is 83 by 90 pixels, from x = 31, y
    // = 41.
    cases.push_back({{200, 100, 50, 77}, {13, 7, 101, 203}, true});
    cases.push_back({{17, 254, 1, 3}, {0, 0, kSide, kSide}, true});
    const SDL_Rect clip{31, 41, 150, 90};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "colour " << int(k.color.r) << " " << int(k.color.g) << " "
                     << int(k.color.b) << " " << int(k.color.a) << (k.clipped ? ", clipped" : ""));
        Surface sdl(kSide, kSide, GetParam()), ours(kSide, kSide, GetParam());
        // Blending is off so that both targets start as exact copies of start, including its
        // alpha.
        SDL_SetSurfaceBlendMode(start.s, SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_BlitSurface(start.s, nullptr, sdl.s, nullptr), 0);
        ASSERT_EQ(SDL_BlitSurface(start.s, nullptr, ours.s, nullptr), 0);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.s);
        ASSERT_NE(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, k.clipped ? &clip : nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, k.color.r, k.color.g, k.color.b, k.color.a);
        // The result is kept and checked only after the renderer is destroyed, because a failing
        // ASSERT returns from the test at once and would leak it.
        const int filled = SDL_RenderFillRect(renderer, &k.rect);
        SDL_RenderFlush(renderer);
        SDL_DestroyRenderer(renderer);
        ASSERT_EQ(filled, 0);
        ASSERT_TRUE(engine::sdl::blendFill(ours.s, k.rect, k.clipped ? &clip : nullptr, k.color));
        ASSERT_EQ(pixels(ours), pixels(sdl));
    }
}

// Runs each parameterised test once on a target with alpha and once on one without.
INSTANTIATE_TEST_SUITE_P(Targets, AlphaBlitTest,
                         ::testing::Values(SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888));

}  // namespace
