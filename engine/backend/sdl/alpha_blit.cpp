#include "engine/sdl/alpha_blit.h"

#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdl {

namespace detail {

namespace {

// One pixel as SDL's 32-bit per-pixel alpha blit computes it: each channel of source and
// destination weighted by alpha and 255 − alpha, each product cut to its top byte, then
// added; the result's alpha weighs the source's by 255. Alpha 0 keeps the destination and
// alpha 255 takes the source as it is.
Uint32 blendPixel(Uint32 s, Uint32 d) {
    const Uint32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const Uint32 na = 255 - a;
    Uint32 out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const Uint32 sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        out |= (((sc * a) >> 8) + ((dc * na) >> 8)) << shift;
    }
    const Uint32 da = d >> 24;
    return out | ((((a * 255) >> 8) + ((da * na) >> 8)) << 24);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define BT_BLEND_AVX2 1

// Four pixels widened to 16-bit lanes (B, G, R, A each), blended; the same sums as blendPixel.
__attribute__((target("avx2"))) inline __m256i blendWide(__m256i s16, __m256i d16) {
    const __m256i alphaLane =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    __m256i w = _mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
    w = _mm256_shufflehi_epi16(w, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i ws = _mm256_or_si256(w, alphaLane);
    const __m256i wd = _mm256_xor_si256(w, _mm256_set1_epi16(255));
    const __m256i ps = _mm256_srli_epi16(_mm256_mullo_epi16(s16, ws), 8);
    const __m256i pd = _mm256_srli_epi16(_mm256_mullo_epi16(d16, wd), 8);
    return _mm256_add_epi16(ps, pd);
}

// Eight pixels at a time where the processor has AVX2; returns how many it did.
__attribute__((target("avx2"))) int blendRowAvx2(const Uint32* src, Uint32* dst, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i a = _mm256_and_si256(s, amask);
        const __m256i none = _mm256_cmpeq_epi32(a, zero);
        if (_mm256_movemask_epi8(none) == -1) continue;  // eight transparent pixels
        const __m256i full = _mm256_cmpeq_epi32(a, amask);
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        if (_mm256_movemask_epi8(full) == -1) {  // eight opaque ones
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        // Within each 128-bit half: pixels 0 and 1 low, 2 and 3 high, packed back in order.
        const __m256i lo = blendWide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = blendWide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        __m256i r = _mm256_packus_epi16(lo, hi);
        r = _mm256_blendv_epi8(r, s, full);
        r = _mm256_blendv_epi8(r, d, none);
        _mm256_storeu_si256(out, r);
    }
    return i;
}
#endif

}  // namespace

void blendRow(const Uint32* src, Uint32* dst, int count, BlendPath path) {
    (void)path;  // a build without AVX2 (the browser's) has one path
    int i = 0;
#if defined(BT_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && path == BlendPath::Widest) i = blendRowAvx2(src, dst, count);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    // 255 in each pixel's alpha lane of a row of 16-bit lanes (B, G, R, A, B, G, R, A).
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i low = _mm_set1_epi16(255);
    const int fours = path == BlendPath::OnePixel ? 0 : count;
    for (; i + 4 <= fours; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_and_si128(s, amask);
        const __m128i none = _mm_cmpeq_epi32(a, zero);
        if (_mm_movemask_epi8(none) == 0xffff) continue;  // four transparent pixels
        const __m128i full = _mm_cmpeq_epi32(a, amask);
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(full) == 0xffff) {  // four opaque ones
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        auto half = [&](__m128i s16, __m128i d16) {
            __m128i w = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            w = _mm_shufflehi_epi16(w, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i ws = _mm_or_si128(w, alphaLane);
            const __m128i wd = _mm_xor_si128(w, low);
            const __m128i ps = _mm_srli_epi16(_mm_mullo_epi16(s16, ws), 8);
            const __m128i pd = _mm_srli_epi16(_mm_mullo_epi16(d16, wd), 8);
            return _mm_add_epi16(ps, pd);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        __m128i r = _mm_packus_epi16(lo, hi);
        r = _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, r));
        r = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, r));
        _mm_storeu_si128(out, r);
    }
#endif
    for (; i < count; ++i) dst[i] = blendPixel(src[i], dst[i]);
}

}  // namespace detail

namespace {

bool plainPixelAlpha(SDL_Surface* source) {
    SDL_BlendMode blend{};
    Uint8 r = 0, g = 0, b = 0, a = 0;
    return source->format->format == SDL_PIXELFORMAT_ARGB8888 &&
           SDL_GetSurfaceBlendMode(source, &blend) == 0 && blend == SDL_BLENDMODE_BLEND &&
           SDL_GetSurfaceColorMod(source, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255 &&
           SDL_GetSurfaceAlphaMod(source, &a) == 0 && a == 255 && !SDL_HasColorKey(source) &&
           !SDL_HasSurfaceRLE(source) && !SDL_MUSTLOCK(source);
}

// Whether this SDL blends these formats as blendRow does: a table of sources (every alpha,
// many colours) over a table of destinations, once each way, compared pixel for pixel.
bool sameAsSdl(Uint32 targetFormat) {
    constexpr int kSide = 256;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, targetFormat);
    bool same = s && d;
    if (same) {
        std::uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed;
        };
        for (int y = 0; y < kSide; ++y) {
            auto* sr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            auto* dr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            for (int x = 0; x < kSide; ++x) {
                sr[x] = (static_cast<Uint32>(x) << 24) | (next() & 0xffffff);
                dr[x] = next();
            }
        }
        std::vector<Uint32> expected(static_cast<std::size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y) {
            const auto* sr =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            const auto* dr =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            Uint32* e = expected.data() + y * kSide;
            for (int x = 0; x < kSide; ++x) e[x] = dr[x];
            detail::blendRow(sr, e, kSide);
        }
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        same = SDL_BlitSurface(s, nullptr, d, nullptr) == 0;
        for (int y = 0; y < kSide && same; ++y) {
            const auto* dr =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            for (int x = 0; x < kSide && same; ++x) same = dr[x] == expected[y * kSide + x];
        }
    }
    if (s) SDL_FreeSurface(s);
    if (d) SDL_FreeSurface(d);
    return same;
}

bool targetTaken(Uint32 format) {
    // Asked once per format: SDL's own blitter does not change while the game runs.
    static const bool argb = sameAsSdl(SDL_PIXELFORMAT_ARGB8888);
    static const bool rgb = sameAsSdl(SDL_PIXELFORMAT_RGB888);
    if (format == SDL_PIXELFORMAT_ARGB8888) return argb;
    if (format == SDL_PIXELFORMAT_RGB888) return rgb;
    return false;
}

}  // namespace

bool blendPixelAlpha(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                     const SDL_Rect* clip) {
    if (!source || !target || at.w != source->w || at.h != source->h) return false;
    if (!plainPixelAlpha(source) || !targetTaken(target->format->format)) return false;
    SDL_Rect area{0, 0, target->w, target->h};
    if (clip && !SDL_IntersectRect(&area, clip, &area)) return true;
    SDL_Rect cut{};
    if (!SDL_IntersectRect(&area, &at, &cut)) return true;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source->pixels) +
                                                        (y - at.y) * source->pitch) +
                        (cut.x - at.x);
        auto* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) +
            cut.x;
        detail::blendRow(s, d, cut.w);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

}  // namespace engine::sdl
