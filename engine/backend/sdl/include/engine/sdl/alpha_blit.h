#pragma once

#include <SDL.h>

namespace engine::sdl {

/// Blends `source` (ARGB8888, its own alpha per pixel, no colour or alpha modulation) onto
/// `target` (ARGB8888 or RGB888) at `at` (the source's own size), cut by `clip` (null: the
/// whole target), giving the pixels SDL_BlitSurface gives, four or eight pixels at a time.
/// Returns false and draws nothing when it cannot promise SDL's pixels for these surfaces
/// (another format pair, a modulated or keyed source, or this SDL blending differently);
/// the caller then blits with SDL.
[[nodiscard]] bool blendPixelAlpha(SDL_Surface* source, SDL_Surface* target, const SDL_Rect& at,
                                   const SDL_Rect* clip);

namespace detail {

/// The same blend over one row of `count` pixels, `dst` updated in place; for tests.
void blendRow(const Uint32* src, Uint32* dst, int count);

}  // namespace detail

}  // namespace engine::sdl
