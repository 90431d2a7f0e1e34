#include "engine/sdl/alpha_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define BT_BLEND_WASM 1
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

// Eight pixels at a time where the processor has AVX2; returns how many it did. The sums are
// blendPixel's: each product's top byte, (x · w) >> 8, is the high half of (x << 8) · w, which
// takes one multiply a lane and no shift. What the source gives them is worked out once and
// kept while the source repeats (a picture's runs of one colour: most of a popup's shade, an
// enlarged row's plain stretches): the source's weighed share and the destination's weights.
__attribute__((target("avx2"))) int blendRowAvx2(const Uint32* src, Uint32* dst, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    // Each pixel's alpha into the 16-bit lanes of its four channels: pixels 0 and 1 of each
    // 128-bit half (the low unpack), then 2 and 3 (the high one).
    const __m256i alphaLow =
        _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                         -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphaHigh =
        _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                         -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    // The source's alpha is weighed by 255, not by itself.
    const __m256i alphaLane =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i low = _mm256_set1_epi16(255);
    enum class Kind { Transparent, Opaque, Blended, Mixed };  // Mixed: some of each
    Kind kind = Kind::Transparent;
    __m256i last = zero, none = zero, full = zero;
    __m256i shareLo = zero, shareHi = zero, weightLo = zero, weightHi = zero;
    bool known = false;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (!known || _mm256_movemask_epi8(_mm256_cmpeq_epi32(s, last)) != -1) {
            known = true;
            last = s;
            const __m256i a = _mm256_and_si256(s, amask);
            none = _mm256_cmpeq_epi32(a, zero);
            full = _mm256_cmpeq_epi32(a, amask);
            const int transparent = _mm256_movemask_epi8(none), opaque = _mm256_movemask_epi8(full);
            if (transparent == -1) {
                kind = Kind::Transparent;
            } else if (opaque == -1) {
                kind = Kind::Opaque;
            } else {
                kind = (transparent | opaque) != 0 ? Kind::Mixed : Kind::Blended;
                const __m256i wl = _mm256_shuffle_epi8(s, alphaLow);
                const __m256i wh = _mm256_shuffle_epi8(s, alphaHigh);
                shareLo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s),
                                             _mm256_or_si256(wl, alphaLane));
                shareHi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s),
                                             _mm256_or_si256(wh, alphaLane));
                weightLo = _mm256_xor_si256(wl, low);
                weightHi = _mm256_xor_si256(wh, low);
            }
        }
        if (kind == Kind::Transparent) continue;  // eight transparent pixels
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        if (kind == Kind::Opaque) {  // eight opaque ones
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo =
            _mm256_add_epi16(shareLo, _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), weightLo));
        const __m256i hi =
            _mm256_add_epi16(shareHi, _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), weightHi));
        __m256i r = _mm256_packus_epi16(lo, hi);
        if (kind == Kind::Mixed) {
            r = _mm256_blendv_epi8(r, s, full);
            r = _mm256_blendv_epi8(r, d, none);
        }
        _mm256_storeu_si256(out, r);
    }
    return i;
}
#endif

}  // namespace

// [SECTION] WebAssembly SIMD (the browser's module built with -msimd128)
//
// The browser's SDL has no x86 blitters: it blends a pixel-alpha picture with its plain C code,
// whose sums differ from the ones above (each channel moved from the destination towards the
// source by (s − d) · alpha >> 8, red and blue at once in one 32-bit word). These are those very
// sums, four pixels at a time in 16-bit lanes; the same check against SDL as anywhere else takes
// or refuses them.
// The modulated blends and the fills keep their sums above, in 16-bit lanes.
#if defined(BT_BLEND_WASM)
namespace {

// One pixel as the browser's SDL blends it (its C blitter for 32-bit pixels with their alpha).
Uint32 blendPixelPlainC(Uint32 s, Uint32 d) {
    const Uint32 a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const Uint32 rb =
        ((d & 0xff00ffu) + (((s & 0xff00ffu) - (d & 0xff00ffu)) * a >> 8)) & 0xff00ffu;
    const Uint32 g = ((d & 0xff00u) + (((s & 0xff00u) - (d & 0xff00u)) * a >> 8)) & 0xff00u;
    const Uint32 da = a + ((d >> 24) * (a ^ 0xffu) >> 8);
    return rb | g | da << 24;
}

// Each pixel's alpha lane (the fourth of its four 16-bit lanes) in all four.
v128_t alphaEverywhere(v128_t x) {
    return wasm_i8x16_shuffle(x, x, 6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
}

// Four pixels blended as blendPixelPlainC. Its sums, one channel at a time, are
// d + ⌊(s − d) · a / 256⌋ = (d · (256 − a) + s · a) >> 8 (the borrow between red and blue in one
// word reaches neither), and the alpha a + (d · (255 − a) >> 8) = (d · (255 − a) + a · 256) >> 8;
// each sum stays under 65,536, so 16-bit lanes hold them. What the source gives them is worked
// out once and kept while the source repeats (a picture's runs of one colour, an enlarged row's
// repeated pixels): the destination's weights (256 − a, or 255 − a in the alpha lane: one byte
// each) and the source's share, `low` and `high` (s · a, or a · 256 in the alpha lane; the
// first two pixels and the last two).
struct SourceTerms {
    enum class Kind { Transparent, Opaque, Blended, Mixed };  // Mixed: some of each
    Kind kind = Kind::Transparent;
    v128_t weights, low, high, transparent, opaque;

    explicit SourceTerms(v128_t s) {
        const v128_t a = wasm_u32x4_shr(s, 24);
        transparent = wasm_i32x4_eq(a, wasm_i32x4_splat(0));
        opaque = wasm_i32x4_eq(a, wasm_i32x4_splat(255));
        if (wasm_i32x4_all_true(transparent)) return;
        kind = Kind::Opaque;
        if (wasm_i32x4_all_true(opaque)) return;
        kind = wasm_v128_any_true(wasm_v128_or(transparent, opaque)) ? Kind::Mixed : Kind::Blended;
        const v128_t a8 =
            wasm_i8x16_shuffle(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        // 0 − a wraps to 256 − a; alpha 0 (weight 256) is the transparent pixels' own case.
        weights = wasm_i8x16_sub(wasm_i32x4_splat(static_cast<int>(0xff000000u)), a8);
        const v128_t alphaLanes = wasm_i16x8_make(0, 0, 0, -1, 0, 0, 0, -1);
        low = wasm_v128_bitselect(wasm_i16x8_shl(wasm_u16x8_extend_low_u8x16(a8), 8),
                                  wasm_u16x8_extmul_low_u8x16(s, a8), alphaLanes);
        high = wasm_v128_bitselect(wasm_i16x8_shl(wasm_u16x8_extend_high_u8x16(a8), 8),
                                   wasm_u16x8_extmul_high_u8x16(s, a8), alphaLanes);
    }

    // Four destination pixels under the four source pixels `s` these terms were made of.
    v128_t blend(v128_t s, v128_t d) const {
        const v128_t lo = wasm_i16x8_add(wasm_u16x8_extmul_low_u8x16(d, weights), low);
        const v128_t hi = wasm_i16x8_add(wasm_u16x8_extmul_high_u8x16(d, weights), high);
        // Each sum is under 65,536; its top byte is the channel.
        v128_t r =
            wasm_i8x16_shuffle(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        if (kind == Kind::Mixed) {
            r = wasm_v128_bitselect(s, r, opaque);
            r = wasm_v128_bitselect(d, r, transparent);
        }
        return r;
    }
};

void blendRowWasm(const Uint32* src, Uint32* dst, int count) {
    int i = 0;
    if (count >= 4) {
        v128_t last = wasm_v128_load(src);
        SourceTerms terms(last);
        for (; i + 4 <= count; i += 4) {
            // A run of the same four pixels: eight at a time, one test for both.
            while (terms.kind == SourceTerms::Kind::Blended && i + 8 <= count) {
                const v128_t s0 = wasm_v128_load(src + i), s1 = wasm_v128_load(src + i + 4);
                if (!wasm_i32x4_all_true(
                        wasm_v128_and(wasm_i32x4_eq(s0, last), wasm_i32x4_eq(s1, last))))
                    break;
                wasm_v128_store(dst + i, terms.blend(s0, wasm_v128_load(dst + i)));
                wasm_v128_store(dst + i + 4, terms.blend(s1, wasm_v128_load(dst + i + 4)));
                i += 8;
            }
            if (i + 4 > count) break;
            const v128_t s = wasm_v128_load(src + i);
            if (!wasm_i32x4_all_true(wasm_i32x4_eq(s, last))) {
                last = s;
                terms = SourceTerms(s);
            }
            switch (terms.kind) {
                case SourceTerms::Kind::Transparent:
                    break;
                case SourceTerms::Kind::Opaque:
                    wasm_v128_store(dst + i, s);
                    break;
                default:
                    wasm_v128_store(dst + i, terms.blend(s, wasm_v128_load(dst + i)));
            }
        }
    }
    for (; i < count; ++i) dst[i] = blendPixelPlainC(src[i], dst[i]);
}

// x / 255 in each 16-bit lane, for x up to 255 · 255 (as div255 below).
v128_t div255Lanes16(v128_t x) {
    return wasm_u16x8_shr(
        wasm_i16x8_add(wasm_i16x8_add(x, wasm_i16x8_splat(1)), wasm_u16x8_shr(x, 8)), 8);
}

// Two pixels in 16-bit lanes (B, G, R, A each), blended as blendModulatedPixel.
template <bool TargetAlpha>
v128_t blendModulatedLanes(v128_t s16, v128_t d16, v128_t mod) {
    const v128_t alphaLane = wasm_i16x8_make(0, 0, 0, 255, 0, 0, 0, 255);
    const v128_t m = div255Lanes16(wasm_i16x8_mul(s16, mod));  // channels and alpha modulated
    const v128_t a = alphaEverywhere(m);
    const v128_t keep = div255Lanes16(wasm_i16x8_mul(d16, wasm_v128_xor(a, wasm_i16x8_splat(255))));
    if constexpr (TargetAlpha) {
        // The alpha weighed by 255: kept as it is.
        const v128_t w = wasm_v128_or(a, alphaLane);
        return wasm_i16x8_add(div255Lanes16(wasm_i16x8_mul(m, w)), keep);
    } else {
        const v128_t p = div255Lanes16(wasm_i16x8_mul(m, a));
        return wasm_v128_andnot(wasm_i16x8_add(p, keep), alphaLane);
    }
}

// Four pixels at a time; returns how many it did.
template <bool TargetAlpha>
int blendRowModulatedWasm(const Uint32* src, Uint32* dst, int count, SDL_Color m) {
    const v128_t mod = wasm_i16x8_make(m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t s = wasm_v128_load(src + i), d = wasm_v128_load(dst + i);
        const v128_t lo = blendModulatedLanes<TargetAlpha>(wasm_u16x8_extend_low_u8x16(s),
                                                           wasm_u16x8_extend_low_u8x16(d), mod);
        const v128_t hi = blendModulatedLanes<TargetAlpha>(wasm_u16x8_extend_high_u8x16(s),
                                                           wasm_u16x8_extend_high_u8x16(d), mod);
        wasm_v128_store(dst + i, wasm_u8x16_narrow_i16x8(lo, hi));
    }
    return i;
}

// A blended fill's four pixels at a time (as FillWeights::row): each channel weighed by
// `keep` (that of the alpha lane 0 onto a target without alpha) plus the weighed colour; returns
// how many it did.
int fillRowWasm(Uint32* dst, int count, Uint32 keep, Uint32 add, bool targetAlpha) {
    const auto k = static_cast<std::int16_t>(keep),
               ka = static_cast<std::int16_t>(targetAlpha ? keep : 0);
    const v128_t weight = wasm_i16x8_make(k, k, k, ka, k, k, k, ka);
    const v128_t colour = wasm_u16x8_extend_low_u8x16(wasm_i32x4_splat(static_cast<int>(add)));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t d = wasm_v128_load(dst + i);
        const v128_t lo = wasm_i16x8_add(
            div255Lanes16(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(d), weight)), colour);
        const v128_t hi = wasm_i16x8_add(
            div255Lanes16(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(d), weight)), colour);
        wasm_v128_store(dst + i, wasm_u8x16_narrow_i16x8(lo, hi));
    }
    return i;
}

// An enlargement by 3/2 (the step of two pixels in three): where SDL's picks of twelve pixels in
// a row follow 0 0 1 2, 2 3 4 4, 5 6 6 7 from the source pixel of the first, they are three fixed
// shuffles of eight source pixels. Whether they do depends only on the step's fraction at the
// first: the fractions for which each of the twelve falls on its pixel.
constexpr Uint32 kThreeHalves = (2u << 16) / 3;
constexpr int kThreeHalvesPicks[12] = {0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7};
struct Fractions {
    long long low = 0, high = 0x10000;  // [low, high)
};
constexpr Fractions threeHalvesFractions() {
    Fractions f;
    for (int i = 0; i < 12; ++i) {
        const long long at = static_cast<long long>(i) * kThreeHalves;
        f.low = std::max(f.low, kThreeHalvesPicks[i] * 0x10000LL - at);
        f.high = std::min(f.high, (kThreeHalvesPicks[i] + 1) * 0x10000LL - at);
    }
    return f;
}

// Twelve pixels at a time of a row enlarged by 3/2, while the picks follow the pattern; returns
// how many it did.
int stretchThreeHalvesWasm(const Uint32* from, int size, Uint32 pos, int count, Uint32* out) {
    constexpr Fractions kFits = threeHalvesFractions();
    static_assert(kFits.low < kFits.high);
    int i = 0;
    for (; i + 12 <= count; i += 12, pos += 12 * kThreeHalves) {
        const int base = static_cast<int>(pos >> 16);
        const long long fraction = pos & 0xffffu;
        if (fraction < kFits.low || fraction >= kFits.high || base + 8 > size) break;
        const v128_t a = wasm_v128_load(from + base), b = wasm_v128_load(from + base + 4);
        wasm_v128_store(out + i,
                        wasm_i8x16_shuffle(a, a, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
        wasm_v128_store(out + i + 4, wasm_i8x16_shuffle(a, b, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                        18, 19, 16, 17, 18, 19));
        wasm_v128_store(out + i + 8, wasm_i8x16_shuffle(b, b, 4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10,
                                                        11, 12, 13, 14, 15));
    }
    return i;
}

// An enlarged row, four pixels at a time (as stretchRow, for a step of at most one source pixel):
// the four come from four source pixels in a row from `pos`'s, picked byte by byte, after the
// twelve at a time of an enlargement by 3/2; returns how many it did.
int stretchRowWasm(const Uint32* from, int size, Uint32 step, Uint32 pos, int count, Uint32* out) {
    const v128_t steps =
        wasm_i32x4_mul(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(static_cast<int>(step)));
    const v128_t bytes = wasm_i8x16_make(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    int i = 0;
    if (step == kThreeHalves) {
        i = stretchThreeHalvesWasm(from, size, pos, count, out);
        pos += Uint32(i) * step;
    }
    for (; i + 4 <= count; i += 4, pos += 4 * step) {
        const int base = static_cast<int>(pos >> 16);
        if (base + 4 > size) break;  // the rest one at a time, inside the row
        const v128_t at = wasm_i32x4_sub(
            wasm_u32x4_shr(wasm_i32x4_add(wasm_i32x4_splat(static_cast<int>(pos)), steps), 16),
            wasm_i32x4_splat(base));
        const v128_t first = wasm_i32x4_shl(at, 2);  // each pixel's first byte in the four
        const v128_t pick = wasm_i8x16_add(
            wasm_i8x16_shuffle(first, first, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12),
            bytes);
        wasm_v128_store(out + i, wasm_i8x16_swizzle(wasm_v128_load(from + base), pick));
    }
    return i;
}

}  // namespace
#endif

void blendRow(const Uint32* src, Uint32* dst, int count, BlendPath path) {
    (void)path;  // a build without AVX2 (the browser's) has one path
#if defined(BT_BLEND_WASM)
    blendRowWasm(src, dst, count);
    return;
#endif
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

namespace {

// x / 255 for x up to 255 · 255, as SDL's division gives it.
Uint32 div255(Uint32 x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// One pixel as SDL's blitter blends a source with colour and alpha modulation: each channel and
// the alpha modulated (x · m / 255), the channels weighted by the modulated alpha, the target
// weighted by 255 − that alpha. Onto a target without alpha its fourth byte is 0; onto one with
// alpha that alpha is the modulated one plus the target's weighted by 255 − it.
template <bool TargetAlpha>
Uint32 blendModulatedPixel(Uint32 s, Uint32 d, SDL_Color m) {
    const Uint32 a = div255((s >> 24) * m.a);
    const Uint32 mods[3] = {m.b, m.g, m.r};
    Uint32 out = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = c * 8;
        const Uint32 sc = div255(div255(((s >> shift) & 0xff) * mods[c]) * a);
        out |= (sc + div255((255 - a) * ((d >> shift) & 0xff))) << shift;
    }
    if constexpr (TargetAlpha) out |= (a + div255((255 - a) * (d >> 24))) << 24;
    return out;
}

#if defined(BT_BLEND_AVX2)
__attribute__((target("avx2"))) inline __m256i div255Wide(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)),
                             8);
}

// Four pixels in 16-bit lanes (B, G, R, A each), blended as blendModulatedPixel.
template <bool TargetAlpha>
__attribute__((target("avx2"))) inline __m256i blendModulatedWide(__m256i s16, __m256i d16,
                                                                  __m256i mod) {
    const __m256i alphaLane =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i m = div255Wide(_mm256_mullo_epi16(s16, mod));  // channels and alpha modulated
    __m256i a = _mm256_shufflelo_epi16(m, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i keep =
        div255Wide(_mm256_mullo_epi16(d16, _mm256_xor_si256(a, _mm256_set1_epi16(255))));
    // Weighted by the alpha (x · 255 / 255 is x: nothing to tell apart for an opaque pixel);
    // the alpha itself weighed by 255, so kept as it is.
    if constexpr (TargetAlpha) {
        const __m256i w = _mm256_or_si256(a, alphaLane);
        return _mm256_add_epi16(div255Wide(_mm256_mullo_epi16(m, w)), keep);
    } else {
        const __m256i p = div255Wide(_mm256_mullo_epi16(m, a));
        return _mm256_andnot_si256(alphaLane, _mm256_add_epi16(p, keep));
    }
}

template <bool TargetAlpha>
__attribute__((target("avx2"))) int blendRowModulatedAvx2(const Uint32* src, Uint32* dst, int count,
                                                          SDL_Color m) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod = _mm256_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b,
                                         m.a, m.r, m.g, m.b);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo = blendModulatedWide<TargetAlpha>(_mm256_unpacklo_epi8(s, zero),
                                                           _mm256_unpacklo_epi8(d, zero), mod);
        const __m256i hi = blendModulatedWide<TargetAlpha>(_mm256_unpackhi_epi8(s, zero),
                                                           _mm256_unpackhi_epi8(d, zero), mod);
        _mm256_storeu_si256(out, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// A blended fill's eight pixels at a time (as FillWeights::row): each channel weighed by `keep`
// (the alpha lane by 0 onto a target without alpha), plus the weighed colour `add`; returns how
// many it did.
__attribute__((target("avx2"))) int fillRowAvx2(Uint32* dst, int count, Uint32 keep, Uint32 add,
                                                bool targetAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    const auto k = static_cast<short>(keep), ka = static_cast<short>(targetAlpha ? keep : 0);
    const __m256i weight = _mm256_set_epi16(ka, k, k, k, ka, k, k, k, ka, k, k, k, ka, k, k, k);
    const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(add)), zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i lo = _mm256_add_epi16(
            div255Wide(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), weight)), colour);
        const __m256i hi = _mm256_add_epi16(
            div255Wide(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), weight)), colour);
        _mm256_storeu_si256(out, _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

}  // namespace

namespace {

// A pixel's four bytes each in a 16-bit lane of 64 bits, so that one multiplication weighs all
// four by one factor (x · 255 fits a lane), and back.
constexpr std::uint64_t kLanesLow = 0x00ff00ff00ff00ffull;

std::uint64_t spread(Uint32 p) {
    std::uint64_t x = p;
    x = (x | (x << 16)) & 0x0000ffff0000ffffull;
    return (x | (x << 8)) & kLanesLow;
}

Uint32 gather(std::uint64_t x) {
    x = (x | (x >> 8)) & 0x0000ffff0000ffffull;
    return static_cast<Uint32>(x | (x >> 16));
}

// div255 in each lane.
std::uint64_t div255Lanes(std::uint64_t x) {
    return ((x + 0x0001000100010001ull + ((x >> 8) & kLanesLow)) >> 8) & kLanesLow;
}

// blendModulatedPixel for a fade alone (the colour unmodulated: x · 255 / 255 is x), the four
// bytes weighed at once; the same sums.
template <bool TargetAlpha>
Uint32 fadePixel(Uint32 s, Uint32 d, Uint32 modA) {
    constexpr std::uint64_t kColour = 0x0000ffffffffffffull;
    const Uint32 a = div255((s >> 24) * modA);
    // The source's alpha lane weighed by 255 gives the alpha itself; without a target alpha, 0.
    const std::uint64_t sl = (spread(s) & kColour) | (TargetAlpha ? 255ull << 48 : 0);
    const std::uint64_t dl = TargetAlpha ? spread(d) : spread(d) & kColour;
    return gather(div255Lanes(sl * a) + div255Lanes(dl * (255 - a)));
}

template <bool TargetAlpha>
void modulatedRow(const Uint32* src, Uint32* dst, int count, SDL_Color mod, BlendPath path) {
    (void)path;  // a build without AVX2 (the browser's) has one path
    int i = 0;
#if defined(BT_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && path == BlendPath::Widest)
        i = blendRowModulatedAvx2<TargetAlpha>(src, dst, count, mod);
#endif
#if defined(BT_BLEND_WASM)
    i = blendRowModulatedWasm<TargetAlpha>(src, dst, count, mod);
#endif
    if (mod.r == 255 && mod.g == 255 && mod.b == 255) {
        for (; i < count; ++i) dst[i] = fadePixel<TargetAlpha>(src[i], dst[i], mod.a);
        return;
    }
    for (; i < count; ++i) dst[i] = blendModulatedPixel<TargetAlpha>(src[i], dst[i], mod);
}

}  // namespace

FillWeights::FillWeights(SDL_Color color, bool targetAlpha) : alpha(targetAlpha) {
    const Uint32 a = color.a, keep = 255 - a;
    for (Uint32 v = 0; v < 256; ++v) kept[v] = div255(v * keep);
    add = (targetAlpha ? a << 24 : 0) | div255(color.r * a) << 16 | div255(color.g * a) << 8 |
          div255(color.b * a);
}

void FillWeights::row(Uint32* dst, int count) const {
    int i = 0;
#if defined(BT_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = fillRowAvx2(dst, count, kept[255], add, alpha);  // kept[255] is 255 − alpha
#endif
#if defined(BT_BLEND_WASM)
    i = fillRowWasm(dst, count, kept[255], add, alpha);  // kept[255] is 255 − alpha itself
#endif
    // Each channel's sum is at most 255, so the four are added at once.
    for (; i < count; ++i) {
        const Uint32 d = dst[i];
        const Uint32 a = alpha ? kept[d >> 24] << 24 : 0;
        dst[i] =
            (a | kept[(d >> 16) & 0xff] << 16 | kept[(d >> 8) & 0xff] << 8 | kept[d & 0xff]) + add;
    }
}

void blendFillRow(Uint32* dst, int count, SDL_Color color, bool targetAlpha) {
    FillWeights(color, targetAlpha).row(dst, count);
}

void blendRowModulated(const Uint32* src, Uint32* dst, int count, SDL_Color mod, BlendPath path) {
    modulatedRow<false>(src, dst, count, mod, path);
}

void blendRowModulatedAlpha(const Uint32* src, Uint32* dst, int count, SDL_Color mod,
                            BlendPath path) {
    modulatedRow<true>(src, dst, count, mod, path);
}

}  // namespace detail

namespace {

// A source with its own alpha, blended, neither keyed nor run-length coded; its modulation in
// `mod`.
bool pixelAlpha(SDL_Surface* source, SDL_Color& mod) {
    SDL_BlendMode blend{};
    return source->format->format == SDL_PIXELFORMAT_ARGB8888 &&
           SDL_GetSurfaceBlendMode(source, &blend) == 0 && blend == SDL_BLENDMODE_BLEND &&
           SDL_GetSurfaceColorMod(source, &mod.r, &mod.g, &mod.b) == 0 &&
           SDL_GetSurfaceAlphaMod(source, &mod.a) == 0 && !SDL_HasColorKey(source) &&
           !SDL_HasSurfaceRLE(source) && !SDL_MUSTLOCK(source);
}

// The numbers the checks against SDL fill their surfaces with: one sequence from each seed.
class Draws {
  public:
    explicit Draws(std::uint32_t seed) : seed_(seed) {}
    std::uint32_t operator()() { return seed_ = seed_ * 1664525u + 1013904223u; }

  private:
    std::uint32_t seed_;
};

// Sets every pixel of `s` (32 bits each), row by row, to pixel(x, y).
template <class Pixel>
void fillPixels(SDL_Surface* s, Pixel pixel) {
    for (int y = 0; y < s->h; ++y) {
        auto* r = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) r[x] = pixel(x, y);
    }
}

// A target's pixels before a check draws on it: every value of every channel somewhere.
Uint32 checkBackground(int x, int y) {
    return static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
}

// Whether `a` and `b` (32 bits a pixel, of one size) hold the same pixels.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        const auto* ra =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) + y * b->pitch);
        if (!std::equal(ra, ra + a->w, rb)) return false;
    }
    return true;
}

// The part of `rect` on `target`, inside `clip` where there is one; false when none shows.
bool cutOf(const SDL_Surface* target, const SDL_Rect& rect, const SDL_Rect* clip, SDL_Rect& cut) {
    SDL_Rect area{0, 0, target->w, target->h};
    if (clip && !SDL_IntersectRect(&area, clip, &area)) return false;
    return SDL_IntersectRect(&area, &rect, &cut);
}

constexpr SDL_Color kUnmodulated{255, 255, 255, 255};

bool unmodulated(SDL_Color mod) {
    return mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
}

// Whether the first `rows` rows of `d` hold `expected` (rows of `side` pixels).
bool rowsHold(const SDL_Surface* d, const std::vector<Uint32>& expected, int side, int rows) {
    for (int y = 0; y < rows; ++y) {
        const auto* dr =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(d->pixels) + y * d->pitch);
        if (!std::equal(dr, dr + side, expected.data() + static_cast<std::size_t>(y) * side))
            return false;
    }
    return true;
}

// `check(format)` for the two target formats the blends know, asked once each (SDL's own
// blitter does not change while the game runs); false for any other format.
template <bool (*check)(Uint32)>
bool askedOnce(Uint32 format) {
    if (format == SDL_PIXELFORMAT_ARGB8888) {
        static const bool argb = check(SDL_PIXELFORMAT_ARGB8888);
        return argb;
    }
    if (format == SDL_PIXELFORMAT_RGB888) {
        static const bool rgb = check(SDL_PIXELFORMAT_RGB888);
        return rgb;
    }
    return false;
}

// Whether this SDL blends these formats as blendRow does: a table of sources (every alpha,
// many colours) over a table of destinations, once each way, compared pixel for pixel.
bool sameAsSdl(Uint32 targetFormat) {
    // Every alpha along a row; the tests compare every value of every channel. The last rows
    // repeat each source pixel sixteen times (a picture's runs of one colour) over destinations
    // that do not repeat, every alpha again.
    constexpr int kSide = 256, kRows = 32, kRunRows = 16, kRun = 16;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kRows, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, kSide, kRows, 32, targetFormat);
    bool same = s && d;
    if (same) {
        Draws next(12345);
        for (int y = 0; y < kRows; ++y) {
            auto* sr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            auto* dr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            for (int x = 0; x < kSide; ++x) {
                if (y < kRows - kRunRows)
                    sr[x] = (static_cast<Uint32>(x) << 24) | (next() & 0xffffff);
                else if (x % kRun == 0)
                    sr[x] = (static_cast<Uint32>(x / kRun + kSide / kRun * (y - (kRows - kRunRows)))
                             << 24) |
                            (next() & 0xffffff);
                else
                    sr[x] = sr[x - 1];
                dr[x] = next();
            }
        }
        std::vector<Uint32> expected(static_cast<std::size_t>(kSide) * kRows);
        for (int y = 0; y < kRows; ++y) {
            const auto* sr =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            const auto* dr =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            Uint32* e = expected.data() + y * kSide;
            for (int x = 0; x < kSide; ++x) e[x] = dr[x];
            detail::blendRow(sr, e, kSide);
        }
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        same = SDL_BlitSurface(s, nullptr, d, nullptr) == 0 && rowsHold(d, expected, kSide, kRows);
    }
    if (s) SDL_FreeSurface(s);
    if (d) SDL_FreeSurface(d);
    return same;
}

// Asked once per format, when first drawn into.
bool targetTaken(Uint32 format) {
    return askedOnce<sameAsSdl>(format);
}

}  // namespace

namespace {

void modulatedAnyRow(const Uint32* src, Uint32* dst, int count, SDL_Color mod, Uint32 format) {
    if (format == SDL_PIXELFORMAT_ARGB8888)
        detail::blendRowModulatedAlpha(src, dst, count, mod);
    else
        detail::blendRowModulated(src, dst, count, mod);
}

// Whether this SDL blends a modulated source onto `targetFormat` as blendRowModulated (or, onto
// ARGB8888, blendRowModulatedAlpha) does: every alpha under modulations of every kind over
// targets of every alpha, compared pixel for pixel.
bool modulatesAsSdl(Uint32 targetFormat) {
    constexpr int kSide = 256, kRows = 8;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kRows, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, kSide, kRows, 32, targetFormat);
    const Uint32 keep = targetFormat == SDL_PIXELFORMAT_ARGB8888 ? 0xffffffffu : 0xffffffu;
    bool same = s && d;
    static constexpr SDL_Color kMods[] = {
        {255, 255, 255, 128}, {0, 0, 0, 150}, {200, 100, 50, 255}, {17, 254, 1, 3}};
    Draws next(4242);
    std::vector<Uint32> expected(static_cast<std::size_t>(kSide) * kRows);
    for (const SDL_Color& mod : kMods) {
        if (!same) break;
        for (int y = 0; y < kRows; ++y) {
            auto* sr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            auto* dr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            Uint32* e = expected.data() + y * kSide;
            for (int x = 0; x < kSide; ++x) {
                sr[x] = (static_cast<Uint32>(x) << 24) | (next() & 0xffffff);
                dr[x] = e[x] = next() & keep;
            }
            modulatedAnyRow(sr, e, kSide, mod, targetFormat);
        }
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(s, mod.r, mod.g, mod.b);
        SDL_SetSurfaceAlphaMod(s, mod.a);
        same = SDL_BlitSurface(s, nullptr, d, nullptr) == 0 && rowsHold(d, expected, kSide, kRows);
    }
    if (s) SDL_FreeSurface(s);
    if (d) SDL_FreeSurface(d);
    return same;
}

// How a row of `source` (its modulation in `mod`) is blended onto `target`'s format: false when
// not as SDL would.
bool rowTaken(SDL_Surface* source, Uint32 format, SDL_Color& mod) {
    if (!pixelAlpha(source, mod)) return false;
    if (unmodulated(mod)) return targetTaken(format);
    return askedOnce<modulatesAsSdl>(format);
}

void blendAnyRow(const Uint32* src, Uint32* dst, int count, SDL_Color mod, Uint32 format) {
    if (unmodulated(mod))
        detail::blendRow(src, dst, count);
    else
        modulatedAnyRow(src, dst, count, mod, format);
}

}  // namespace

bool blendPixelAlpha(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                     const SDL_Rect* clip) {
    if (!source || !target || at.w != source->w || at.h != source->h) return false;
    SDL_Color mod{};
    if (!rowTaken(source, target->format->format, mod)) return false;
    SDL_Rect cut{};
    if (!cutOf(target, at, clip, cut)) return true;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        const auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source->pixels) +
                                                        (y - at.y) * source->pitch) +
                        (cut.x - at.x);
        auto* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) +
            cut.x;
        blendAnyRow(s, d, cut.w, mod, target->format->format);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// [SECTION] Blended fills

namespace {

// Whether this SDL's software renderer fills onto `targetFormat` as blendFillRow does: colours
// of every kind at many alphas over targets of every value, compared pixel for pixel.
bool fillsAsSdl(Uint32 targetFormat) {
    constexpr int kSide = 256, kRows = 4;
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, kSide, kRows, 32, targetFormat);
    SDL_Renderer* r = d ? SDL_CreateSoftwareRenderer(d) : nullptr;
    bool same = r != nullptr;
    static constexpr SDL_Color kColors[] = {
        {0, 0, 0, 1}, {0, 0, 0, 128}, {255, 255, 255, 254}, {200, 100, 50, 77}, {17, 254, 1, 3}};
    Draws next(777);
    std::vector<Uint32> expected(static_cast<std::size_t>(kSide) * kRows);
    for (const SDL_Color& c : kColors) {
        if (!same) break;
        for (int y = 0; y < kRows; ++y) {
            auto* dr = reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch);
            Uint32* e = expected.data() + y * kSide;
            for (int x = 0; x < kSide; ++x) dr[x] = e[x] = next();
            detail::blendFillRow(e, kSide, c, targetFormat == SDL_PIXELFORMAT_ARGB8888);
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        same = SDL_RenderFillRect(r, nullptr) == 0;
        SDL_RenderFlush(r);
        same = same && rowsHold(d, expected, kSide, kRows);
    }
    if (r) SDL_DestroyRenderer(r);
    if (d) SDL_FreeSurface(d);
    return same;
}

}  // namespace

bool blendFill(SDL_Surface* target, const SDL_Rect& rect, const SDL_Rect* clip, SDL_Color color) {
    if (!target || !askedOnce<fillsAsSdl>(target->format->format)) return false;
    SDL_Rect cut{};
    if (!cutOf(target, rect, clip, cut)) return true;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    const detail::FillWeights weights(color, target->format->format == SDL_PIXELFORMAT_ARGB8888);
    for (int y = cut.y; y < cut.y + cut.h; ++y)
        weights.row(
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) +
                cut.x,
            cut.w);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// [SECTION] Opaque copies

bool copyOpaque(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                const SDL_Rect* clip) {
    if (!source || !target || at.w != source->w || at.h != source->h) return false;
    SDL_BlendMode blend{};
    Uint8 r = 0, g = 0, b = 0, a = 0;
    const bool plain =
        source->format->format == target->format->format && source->format->BytesPerPixel == 4 &&
        SDL_GetSurfaceBlendMode(source, &blend) == 0 && blend == SDL_BLENDMODE_NONE &&
        SDL_GetSurfaceColorMod(source, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255 &&
        SDL_GetSurfaceAlphaMod(source, &a) == 0 && a == 255 && !SDL_HasColorKey(source) &&
        !SDL_HasSurfaceRLE(source) && !SDL_MUSTLOCK(source);
    if (!plain) return false;
    SDL_Rect cut{};
    if (!cutOf(target, at, clip, cut)) return true;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    const auto bytes = static_cast<std::size_t>(cut.w) * 4;
    auto sourceRow = [&](int y) {
        return static_cast<const Uint8*>(source->pixels) + (y - at.y) * source->pitch +
               static_cast<std::ptrdiff_t>(cut.x - at.x) * 4;
    };
    // Rows a picture's width apart defeat the processor's own guess of what comes next.
    constexpr int kAhead = 4;
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        if (y + kAhead < cut.y + cut.h) {
            const Uint8* next = sourceRow(y + kAhead);
            for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(next + i);
        }
        std::memcpy(static_cast<Uint8*>(target->pixels) + y * target->pitch +
                        static_cast<std::ptrdiff_t>(cut.x) * 4,
                    sourceRow(y), bytes);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// [SECTION] Scaled blends

namespace {

// The source pixels of `count` pixels of a row of `from` stretched over `scaled` pixels, from
// pixel `first` of the stretched row on, as SDL's nearest-pixel stretch picks them: 16.16 steps
// of `size` / `scaled` from half a step in.
#if defined(BT_BLEND_AVX2)
// Eight pixels at a time of an enlarged row (a step under one pixel: eight of them fall on eight
// source pixels or fewer), each group picked from the eight source pixels under it; returns
// how many it did.
__attribute__((target("avx2"))) int stretchRowAvx2(const Uint32* from, int size, Uint32 step,
                                                   Uint32 pos, int count, Uint32* out) {
    const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                             _mm256_set1_epi32(static_cast<int>(step)));
    int i = 0;
    for (; i + 8 <= count; i += 8, pos += 8 * step) {
        const int base = static_cast<int>(pos >> 16);
        if (base + 8 > size) break;  // the rest one at a time, inside the row
        const __m256i at = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos)), steps), 16);
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + base));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i),
            _mm256_permutevar8x32_epi32(source, _mm256_sub_epi32(at, _mm256_set1_epi32(base))));
    }
    return i;
}
#endif

void stretchRow(const Uint32* from, int size, int scaled, int first, int count, Uint32* out) {
    const Uint32 step = (Uint32(size) << 16) / Uint32(scaled);
    Uint32 pos = step / 2 + Uint32(first) * step;
    int i = 0;
#if defined(BT_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && step <= 0x10000u) {
        i = stretchRowAvx2(from, size, step, pos, count, out);
        pos += Uint32(i) * step;
    }
#endif
#if defined(BT_BLEND_WASM)
    if (step <= 0x10000u) {
        i = detail::stretchRowWasm(from, size, step, pos, count, out);
        pos += Uint32(i) * step;
    }
#endif
    for (; i < count; ++i, pos += step) out[i] = from[pos >> 16];
}

bool scalable(const SDL_Surface* source, const SDL_Rect& at) {
    constexpr int kLargest = 8192;  // keeps the 16.16 steps inside 32 bits
    return at.w > 0 && at.h > 0 && at.w <= kLargest && at.h <= kLargest && source->w <= kLargest &&
           source->h <= kLargest;
}

void drawScaled(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at, const SDL_Rect* clip,
                SDL_Color mod) {
    SDL_Rect cut{};
    if (!cutOf(target, at, clip, cut)) return;
    const Uint32 step = (Uint32(source->h) << 16) / Uint32(at.h);
    std::vector<Uint32> row(static_cast<std::size_t>(cut.w));
    int made = -1;  // the source row `row` holds
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        const int sy = static_cast<int>((step / 2 + Uint32(y - at.y) * step) >> 16);
        // An enlarged picture takes some source rows twice: the row stretched is used again.
        if (sy != made) {
            const auto* from = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(source->pixels) + std::ptrdiff_t(sy) * source->pitch);
            stretchRow(from, source->w, at.w, cut.x - at.x, cut.w, row.data());
            made = sy;
        }
        auto* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) +
            cut.x;
        blendAnyRow(row.data(), d, cut.w, mod, target->format->format);
    }
}

// Whether SDL's scaled copy (SDL_BlitScaled, nearest pixel), then blended (SDL_BlitSurface),
// gives drawScaled's pixels on `targetFormat`: a picture with every alpha enlarged, shrunk, each
// axis on its own, past the target's edges and cut by a clip, compared pixel for pixel.
bool scalesAsSdl(Uint32 targetFormat) {
    constexpr int kSide = 96;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 29, 23, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, targetFormat);
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, targetFormat);
    bool same = picture && theirs && ours;
    if (same) {
        Draws next(31337);
        fillPixels(picture, [&](int, int) { return next(); });
    }
    static constexpr SDL_Rect kCases[] = {
        {10, 12, 44, 35}, {-7, -5, 44, 35}, {50, 60, 17, 11}, {3, 40, 60, 23},
        {70, -9, 29, 70}, {20, 20, 1, 1},   {5, 5, 87, 69},
    };
    const SDL_Rect clip{25, 28, 31, 27};
    for (const SDL_Rect& at : kCases) {
        for (int clipped = 0; clipped < 2 && same; ++clipped) {
            for (SDL_Surface* s : {theirs, ours}) fillPixels(s, checkBackground);
            SDL_Surface* sized =
                SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, 32, SDL_PIXELFORMAT_ARGB8888);
            same = sized != nullptr;
            if (same) {
                SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
                same = SDL_BlitScaled(picture, nullptr, sized, nullptr) == 0;
                SDL_SetSurfaceBlendMode(sized, SDL_BLENDMODE_BLEND);
                SDL_SetClipRect(theirs, clipped ? &clip : nullptr);
                SDL_Rect d = at;
                same = same && SDL_BlitSurface(sized, nullptr, theirs, &d) == 0;
                SDL_FreeSurface(sized);
            }
            if (same) drawScaled(picture, ours, at, clipped ? &clip : nullptr, kUnmodulated);
            same = same && samePixels(theirs, ours);
        }
    }
    for (SDL_Surface* s : {picture, theirs, ours})
        if (s) SDL_FreeSurface(s);
    return same;
}

}  // namespace

bool blendScaled(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                 const SDL_Rect* clip) {
    SDL_Color mod{};
    if (!source || !target || !scalable(source, at) ||
        !rowTaken(source, target->format->format, mod) ||
        !askedOnce<scalesAsSdl>(target->format->format))
        return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    drawScaled(source, target, at, clip, mod);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// [SECTION] Turned copies

namespace {

// Where a turned copy lands and how each of its pixels finds its source pixel, worked out as
// SDL's software renderer does: the picture's pixel centres turned about its centre give the
// box of whole pixels it covers; each pixel of the box, turned back, falls on a source pixel
// (16.16 fixed point, stepping along a row), or outside the picture (transparent).
struct TurnPlan {
    SDL_Rect box{};    // in the target
    SDL_Rect local{};  // the box relative to the copy's corner
    int quarter = -1;  // 0 to 3 for a whole number of quarter turns, else -1
    int isin = 0, icos = 0;
    float centerX = 0, centerY = 0;
    bool flipX = false, flipY = false;
    int w = 0, h = 0;  // the source's size
};

TurnPlan planTurn(const TurnedCopy& copy, int w, int h) {
    TurnPlan p;
    p.w = w;
    p.h = h;
    p.flipX = (copy.flip & SDL_FLIP_HORIZONTAL) != 0;
    p.flipY = (copy.flip & SDL_FLIP_VERTICAL) != 0;
    p.centerX = copy.dst.w / 2.0f;
    p.centerY = copy.dst.h / 2.0f;
    const double radians = copy.angle * (3.141592653589793238462643383279502884 / 180.0);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    auto turn = [&](double x, double y, double& ox, double& oy) {
        x -= p.centerX;
        y -= p.centerY;
        ox = cosine * x - sine * y + p.centerX;
        oy = sine * x + cosine * y + p.centerY;
    };
    double x[4], y[4];
    turn(0.5, 0.5, x[0], y[0]);
    turn(w - 0.5, 0.5, x[1], y[1]);
    turn(0.5, h - 0.5, x[2], y[2]);
    turn(w - 0.5, h - 0.5, x[3], y[3]);
    const int minX =
        static_cast<int>(std::floor(std::min(std::min(x[0], x[1]), std::min(x[2], x[3]))));
    const int maxX =
        static_cast<int>(std::ceil(std::max(std::max(x[0], x[1]), std::max(x[2], x[3]))));
    const int minY =
        static_cast<int>(std::floor(std::min(std::min(y[0], y[1]), std::min(y[2], y[3]))));
    const int maxY =
        static_cast<int>(std::ceil(std::max(std::max(y[0], y[1]), std::max(y[2], y[3]))));
    p.local = {minX, minY, maxX - minX, maxY - minY};
    // Turned clockwise on screen: the way back to the source turns the other way.
    double sangle = -sine, cangle = cosine;
    const int quarters = static_cast<int>(copy.angle / 90);
    if (quarters == copy.angle / 90) {
        p.quarter = ((quarters % 4) + 4) % 4;
        p.local.w = (p.quarter & 1) ? h : w;
        p.local.h = (p.quarter & 1) ? w : h;
        sangle = cangle = 0;
    }
    p.isin = static_cast<int>(sangle * 65536.0);
    p.icos = static_cast<int>(cangle * 65536.0);
    p.box = {static_cast<int>(copy.dst.x) + p.local.x, static_cast<int>(copy.dst.y) + p.local.y,
             p.local.w, p.local.h};
    return p;
}

#if defined(BT_BLEND_AVX2)
// Eight source pixels at a time of a row that is not a whole quarter turn (as gatherRow);
// returns how many it did.
__attribute__((target("avx2"))) int gatherRowAvx2(const TurnPlan& p, const SDL_Surface* source,
                                                  int sdx, int sdy, int count, Uint32* out) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(sdx),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(p.icos)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(sdy),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(p.isin)));
    const __m256i stepX = _mm256_set1_epi32(p.icos * 8), stepY = _mm256_set1_epi32(p.isin * 8);
    const __m256i zero = _mm256_setzero_si256(), minus = _mm256_set1_epi32(-1);
    const __m256i w = _mm256_set1_epi32(p.w), h = _mm256_set1_epi32(p.h);
    const __m256i lastX = _mm256_set1_epi32(p.w - 1), lastY = _mm256_set1_epi32(p.h - 1);
    const __m256i rowPixels = _mm256_set1_epi32(source->pitch / 4);
    const auto* base = static_cast<const int*>(source->pixels);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i dx = _mm256_srai_epi32(vx, 16), dy = _mm256_srai_epi32(vy, 16);
        const __m256i in = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(dx, minus), _mm256_cmpgt_epi32(w, dx)),
            _mm256_and_si256(_mm256_cmpgt_epi32(dy, minus), _mm256_cmpgt_epi32(h, dy)));
        if (p.flipX) dx = _mm256_sub_epi32(lastX, dx);
        if (p.flipY) dy = _mm256_sub_epi32(lastY, dy);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(dy, rowPixels), dx);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_mask_i32gather_epi32(zero, base, index, in, 4));
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
    }
    return i;
}
#endif

long long floorDiv(long long n, long long d) {
    const long long q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// The steps k in [first, last) for which start + k · step, in 16.16, falls on 0 to size − 1.
void narrow(long long start, long long step, int size, long long& first, long long& last) {
    const long long top = (static_cast<long long>(size) << 16) - 1 - start;
    if (step == 0) {
        if (start < 0 || top < 0) last = first;
        return;
    }
    const long long a = step > 0 ? -floorDiv(start, step) : -floorDiv(top, -step);
    const long long b = step > 0 ? floorDiv(top, step) : floorDiv(start, -step);
    first = std::max(first, a);
    last = std::min(last, b + 1);
}

// The source pixels under `count` pixels of row `row` of the box from column `column` on:
// those that fall on the picture, [first, last), into `out` (all else is transparent).
void gatherRow(const TurnPlan& p, const SDL_Surface* source, int row, int column, int count,
               Uint32* out, int& first, int& last) {
    first = 0;
    last = count;
    const auto* pixels = static_cast<const Uint8*>(source->pixels);
    auto at = [&](int sx, int sy) {
        if (p.flipX) sx = p.w - 1 - sx;
        if (p.flipY) sy = p.h - 1 - sy;
        return reinterpret_cast<const Uint32*>(pixels + sy * source->pitch)[sx];
    };
    if (p.quarter >= 0) {
        for (int i = 0; i < count; ++i) {
            const int x = column + i;
            switch (p.quarter) {
                case 0:
                    out[i] = at(x, row);
                    break;
                case 1:
                    out[i] = at(row, p.h - 1 - x);
                    break;
                case 2:
                    out[i] = at(p.w - 1 - x, p.h - 1 - row);
                    break;
                default:
                    out[i] = at(p.w - 1 - row, x);
                    break;
            }
        }
        return;
    }
    constexpr int kHalf = 1 << 15;
    const int cx = static_cast<int>(p.centerX * 65536.0);
    const int cy = static_cast<int>(p.centerY * 65536.0);
    const double fromX = static_cast<double>(p.local.x) + 0.5 - p.centerX;
    const double fromY = static_cast<double>(p.local.y) + row + 0.5 - p.centerY;
    int sdx = static_cast<int>((p.icos * fromX - p.isin * fromY) + cx - kHalf) + column * p.icos;
    int sdy = static_cast<int>((p.isin * fromX + p.icos * fromY) + cy - kHalf) + column * p.isin;
    long long from = 0, to = count;
    narrow(sdx, p.icos, p.w, from, to);
    narrow(sdy, p.isin, p.h, from, to);
    if (from >= to) {
        last = first;
        return;
    }
    first = static_cast<int>(from);
    last = static_cast<int>(to);
    out += first;
    count = last - first;
    sdx += first * p.icos;
    sdy += first * p.isin;
    int i = 0;
#if defined(BT_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        i = gatherRowAvx2(p, source, sdx, sdy, count, out);
        sdx += i * p.icos;
        sdy += i * p.isin;
    }
#endif
    for (; i < count; ++i, sdx += p.icos, sdy += p.isin) {
        const int dx = sdx >> 16, dy = sdy >> 16;
        out[i] = static_cast<unsigned>(dx) < static_cast<unsigned>(p.w) &&
                         static_cast<unsigned>(dy) < static_cast<unsigned>(p.h)
                     ? at(dx, dy)
                     : 0;
    }
}

bool turnable(SDL_Surface* source, const TurnedCopy& copy) {
    constexpr int kLargest = 8192;  // keeps the 16.16 steps inside an int
    const int w = static_cast<int>(copy.dst.w), h = static_cast<int>(copy.dst.h);
    return std::isfinite(copy.angle) && std::isfinite(copy.dst.x) && std::isfinite(copy.dst.y) &&
           std::fabs(copy.dst.x) < kLargest && std::fabs(copy.dst.y) < kLargest && w > 0 && h > 0 &&
           w <= kLargest && h <= kLargest && source->w == w && source->h == h;
}

void drawTurned(SDL_Surface* source, SDL_Surface* target, const TurnedCopy& copy,
                const SDL_Rect* clip, SDL_Color mod) {
    const TurnPlan p = planTurn(copy, source->w, source->h);
    SDL_Rect cut{};
    if (!cutOf(target, p.box, clip, cut)) return;
    // A turned row reads across many source rows: brought in order first, the picture is
    // read from the cache (a frame apart, it has usually left it).
    for (int y = 0; y < source->h; ++y) {
        const auto* r = static_cast<const Uint8*>(source->pixels) + y * source->pitch;
        for (int x = 0; x < source->w * 4; x += 64) __builtin_prefetch(r + x);
    }
    std::vector<Uint32> row(static_cast<std::size_t>(cut.w));
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        int first = 0, last = 0;
        gatherRow(p, source, y - p.box.y, cut.x - p.box.x, cut.w, row.data(), first, last);
        if (!unmodulated(mod)) {
            // SDL's modulated blend writes every pixel of the box, clear ones too (their
            // fourth byte): the whole row goes through it.
            std::fill(row.begin(), row.begin() + std::max(first, 0), 0u);
            std::fill(row.begin() + std::max(first, last), row.end(), 0u);
            first = 0;
            last = cut.w;
        }
        if (first >= last) continue;
        auto* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) +
            cut.x;
        blendAnyRow(row.data() + first, d + first, last - first, mod, target->format->format);
    }
}

// Whether this SDL's software renderer turns and blends as drawTurned does: a picture with
// every alpha, turned at angles of every kind (whole quarter turns among them), mirrored,
// scaled, at whole and fractional places, cut by a clip, compared pixel for pixel.
bool turnsAsSdl(Uint32 targetFormat) {
    constexpr int kSide = 96;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 29, 23, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, targetFormat);
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, targetFormat);
    SDL_Renderer* renderer = theirs ? SDL_CreateSoftwareRenderer(theirs) : nullptr;
    SDL_Texture* texture = nullptr;
    bool same = picture && ours && renderer;
    if (same) {
        Draws next(777);
        fillPixels(picture, [&](int, int) { return next(); });
        texture = SDL_CreateTextureFromSurface(renderer, picture);
        same = texture != nullptr;
    }
    struct Case {
        SDL_FRect dst;
        double angle;
        SDL_RendererFlip flip;
    };
    static constexpr Case kCases[] = {
        {{20, 30, 29, 23}, 33.3, SDL_FLIP_NONE},
        {{20.7f, 30.2f, 29, 23}, -151.25, SDL_FLIP_NONE},
        {{11, 9, 45.5f, 31.25f}, 77.0, SDL_FLIP_VERTICAL},
        {{40, 20, 17, 40}, 200.5, SDL_FLIP_HORIZONTAL},
        {{-9, -5, 40, 30}, 12.0, SDL_FLIP_NONE},
        {{30, 30, 29, 23}, 90.0, SDL_FLIP_NONE},
        {{30, 30, 29, 23}, 180.0, SDL_FLIP_VERTICAL},
        {{30, 30, 33, 21}, -90.0, SDL_FLIP_HORIZONTAL},
        {{30.5f, 31.5f, 29, 23}, 0.0, SDL_FLIP_VERTICAL},
        {{70, 60, 50, 50}, 359.9, SDL_FLIP_NONE},
    };
    for (const Case& c : kCases) {
        if (!same) break;
        for (int clipped = 0; clipped < 2 && same; ++clipped) {
            const SDL_Rect clip{25, 28, 31, 27};
            for (SDL_Surface* s : {theirs, ours}) fillPixels(s, checkBackground);
            SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            same = SDL_RenderCopyExF(renderer, texture, nullptr, &c.dst, c.angle, nullptr,
                                     c.flip) == 0;
            SDL_RenderFlush(renderer);
            const int w = static_cast<int>(c.dst.w), h = static_cast<int>(c.dst.h);
            SDL_Surface* sized =
                SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            same = same && sized;
            if (same) {
                SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
                same = SDL_BlitScaled(picture, nullptr, sized, nullptr) == 0;
                SDL_SetSurfaceBlendMode(sized, SDL_BLENDMODE_BLEND);
                const TurnedCopy copy{c.dst, c.angle, c.flip};
                same = same && turnable(sized, copy);
                if (same) drawTurned(sized, ours, copy, clipped ? &clip : nullptr, kUnmodulated);
            }
            if (sized) SDL_FreeSurface(sized);
            same = same && samePixels(theirs, ours);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    for (SDL_Surface* s : {picture, theirs, ours})
        if (s) SDL_FreeSurface(s);
    return same;
}

bool turnsAndBlendsAsSdl(Uint32 format) {
    return targetTaken(format) && turnsAsSdl(format);
}

bool turnTaken(Uint32 format) {
    return askedOnce<turnsAndBlendsAsSdl>(format);
}

}  // namespace

bool blendTurned(SDL_Surface* source, SDL_Surface* target, const TurnedCopy& copy,
                 const SDL_Rect* clip) {
    SDL_Color mod{};
    if (!source || !target || !turnable(source, copy) ||
        !rowTaken(source, target->format->format, mod) || !turnTaken(target->format->format))
        return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    drawTurned(source, target, copy, clip, mod);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

// [SECTION] Which blends are taken

unsigned blendsTaken(Uint32 targetFormat) {
    return (targetTaken(targetFormat) ? kTakesPixelAlpha : 0u) |
           (askedOnce<modulatesAsSdl>(targetFormat) ? kTakesModulated : 0u) |
           (askedOnce<fillsAsSdl>(targetFormat) ? kTakesFills : 0u) |
           (turnTaken(targetFormat) ? kTakesTurned : 0u);
}

}  // namespace engine::sdl
