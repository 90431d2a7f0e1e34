#pragma once

#include <SDL.h>

namespace engine::sdl {

/// Blends `source` (ARGB8888, its own alpha per pixel, colour and alpha modulated or not) onto
/// `target` (ARGB8888 or RGB888) at `at` (the source's own size), cut by `clip` (null: the whole
/// target), giving the pixels SDL_BlitSurface gives, four or eight pixels at a time. Returns false
/// and draws nothing when it cannot promise SDL's pixels for these surfaces (another format pair, a
/// keyed source, or this SDL blending differently); the caller then blits with SDL.
[[nodiscard]] bool blendPixelAlpha(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                                   const SDL_Rect* clip);

/// Blends `source` (as blendPixelAlpha takes it) stretched to `at`'s size onto `target` at `at`,
/// cut by `clip` (null: the whole target): the pixels of SDL's nearest-pixel scaled copy
/// (SDL_BlitScaled) blitted with SDL_BlitSurface, without making the copy; only the part that
/// shows is read. Returns false and draws nothing when it cannot promise them (another format, a
/// keyed source, a size past 8192 pixels, or this SDL scaling or blending differently).
[[nodiscard]] bool blendScaled(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                               const SDL_Rect* clip);

/// Copies `source` onto `target` at `at` (the source's own size), cut by `clip`, where both have
/// one 32-bit pixel format and the source is neither blended, keyed nor modulated: the pixels
/// SDL_BlitSurface gives, each next row asked of memory while this one is copied. Returns false
/// and draws nothing for anything else.
[[nodiscard]] bool copyOpaque(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                              const SDL_Rect* clip);

/// Blends `color` (its alpha the weight) over `rect` of `target` (ARGB8888 or RGB888), cut by
/// `clip` (null: the whole target), giving the pixels SDL's software renderer gives for
/// SDL_RenderFillRect in SDL_BLENDMODE_BLEND (a screen's fade). Returns false and draws nothing
/// when it cannot promise them (another format, or this SDL blending differently); the caller
/// then fills with SDL.
[[nodiscard]] bool blendFill(SDL_Surface* target, const SDL_Rect& rect, const SDL_Rect* clip,
                             SDL_Color color);

/// A copy through SDL's software renderer (SDL_RenderCopyExF, whole texture, nearest pixel,
/// turned about its centre): where it goes and how it looks.
struct TurnedCopy {
    SDL_FRect dst{};   // the picture's rectangle before turning, output pixels
    double angle = 0;  // degrees clockwise
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

/// Blends `source` (ARGB8888, its own alpha per pixel, modulated only as blendPixelAlpha takes
/// it, already at `copy.dst`'s whole-pixel size) onto `target` (ARGB8888 or RGB888) turned as
/// `copy` says,
/// cut by `clip` (null: the whole target), giving the pixels SDL's software renderer gives for
/// that copy, without its temporary turned surface. Returns false and draws nothing when it
/// cannot promise SDL's pixels (another format, a keyed source, a size that is not
/// the copy's, or this SDL turning or blending differently); the caller then draws with SDL.
[[nodiscard]] bool blendTurned(SDL_Surface* source, SDL_Surface* target, const TurnedCopy& copy,
                               const SDL_Rect* clip);

/// Which of the blends above this SDL lets the engine draw onto `targetFormat` (each asked of
/// SDL once, as when first drawn): a set of the kTakes* bits. For the browser's page and tests.
[[nodiscard]] unsigned blendsTaken(Uint32 targetFormat);
inline constexpr unsigned kTakesPixelAlpha = 1;  // blendPixelAlpha, unmodulated
inline constexpr unsigned kTakesModulated = 2;   // blendPixelAlpha, faded or tinted
inline constexpr unsigned kTakesFills = 4;       // blendFill
inline constexpr unsigned kTakesTurned = 8;      // blendTurned

namespace detail {

/// Which code blends a row: the widest the processor has (AVX2, then SSE2, then one pixel at
/// a time for what is left), or one narrower path alone, so tests reach each on any machine.
enum class BlendPath { Widest, Sse2, OnePixel };

/// The same blend over one row of `count` pixels, `dst` updated in place; for tests.
void blendRow(const Uint32* src, Uint32* dst, int count, BlendPath path = BlendPath::Widest);

/// The blend of a source modulated by `mod` (colour and alpha) onto a target without alpha
/// (RGB888: the fourth byte written 0), as SDL's blitter does it; AVX2 (Widest) or one pixel at
/// a time.
void blendRowModulated(const Uint32* src, Uint32* dst, int count, SDL_Color mod,
                       BlendPath path = BlendPath::Widest);

/// The same onto a target with alpha (ARGB8888): the result's alpha is the modulated source's
/// plus the target's weighted by 255 − it, as SDL's blitter gives it.
void blendRowModulatedAlpha(const Uint32* src, Uint32* dst, int count, SDL_Color mod,
                            BlendPath path = BlendPath::Widest);

/// A row of `count` pixels under a blended fill of `color`, as SDL's software renderer gives it:
/// each channel x · (255 − alpha) / 255 plus the colour's channel · alpha / 255; onto a target
/// with alpha (ARGB8888) the alpha likewise plus the colour's alpha, without (RGB888) 0.
void blendFillRow(Uint32* dst, int count, SDL_Color color, bool targetAlpha);

/// The same, its weights worked out once for the rows of one fill: each channel value's weight
/// under the fill looked up, plus the colour weighed by its alpha (SDL's premultiplied colour).
struct FillWeights {
    FillWeights(SDL_Color color, bool targetAlpha);
    void row(Uint32* dst, int count) const;
    Uint32 kept[256];  // v · (255 − alpha) / 255, for every channel value v
    Uint32 add = 0;    // the weighed colour, one byte a channel
    bool alpha;        // the target has alpha (ARGB8888)
};

}  // namespace detail

}  // namespace engine::sdl
