#pragma once
// Small fixtures for drawing tests: a temporary folder, pictures made on the spot with SDL, and
// an engine on the SDL backend with no window (headless).

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/game_constants.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/sdl/sdl_backend.h"
#include "tests/support/temp_dir.h"

namespace fixture {

/// Writes a w × h PNG whose pixel (x, y) (from the top-left) is colour(x, y) as RGBA.
inline void writePng(const std::string& path, int w, int h,
                     const std::function<SDL_Color(int, int)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = colour(x, y);
            auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
            reinterpret_cast<Uint32*>(row)[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

inline void solidPng(const std::string& path, int w, int h, SDL_Color c) {
    writePng(path, w, h, [c](int, int) { return c; });
}

/// An engine on the headless SDL backend, finding files in `dir`, its store in memory or in
/// `storePath`.
struct SdlEngine {
    explicit SdlEngine(const std::string& dir, engine::TraceSink* trace = nullptr,
                       std::string storePath = {})
        : backend(engine::sdl::BackendOptions{true}),
          engine(backend, options(dir, trace, std::move(storePath))) {
        engine.sceneManager().setDesignResolution(kDesignSize, engine::ResolutionPolicy::ExactFit);
    }

    static engine::EngineOptions options(const std::string& dir, engine::TraceSink* trace,
                                         std::string storePath = {}) {
        engine::EngineOptions o;
        o.searchPaths = {dir};
        o.storePath = std::move(storePath);
        o.random = engine::makeSeededRandom(7);
        o.trace = trace;
        return o;
    }

    engine::sdl::SdlBackend backend;
    engine::Engine engine;
};

/// Channels within `tolerance` of each other (blending rounds differently per renderer).
inline bool near(SDL_Color c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
           std::abs(c.b - b) <= tolerance;
}

}  // namespace fixture
