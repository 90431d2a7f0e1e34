// Drawing and headless speed of the SDL backend:
// - 1,000 alpha-blended 64 × 64 quads from four textures into a 768 × 1024 software-rendered
//   surface, once through the engine (scene graph → SdlRenderer) and once as the plainest direct
//   SDL calls that give the same picture (one SDL_RenderCopyEx per quad). Goal: the engine
//   within 1.3× of the direct time, both measured in this run. Half the quads are turned, so
//   both paths pay for rotation alike.
// - A headless scripted run of the game on its main screen: virtual seconds per real second
//   (goal: at least 50).
// - The popup's two whole-screen shades blended over a screen (BM_PopupShades).

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/script.h"
#include "engine/sdl/alpha_blit.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/script_runner.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace {

using namespace engine;

constexpr int kQuads = 1000;
constexpr int kSide = 64;
constexpr int kTextures = 4;

/// Where quad i sits (its centre, in design units, y up), its turn in degrees and its opacity.
struct QuadPlace {
    float x, y, degrees;
    std::uint8_t opacity;
};

QuadPlace place(int i) {
    return {float(32 + (i * 37) % 704), float(32 + (i * 53) % 960),
            (i % 2) ? float((i * 7) % 360) : 0.f, std::uint8_t(120 + i % 120)};
}

/// Four 64 × 64 half-transparent pictures, written where the engine can find them.
struct Pictures {
    Pictures() {
        dir = std::filesystem::temp_directory_path() /
              ("bt-bench-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (int t = 0; t < kTextures; ++t) {
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                        SDL_MapRGBA(s->format, Uint8(60 * t + x), Uint8(200 - y), Uint8(40 * t),
                                    Uint8(128 + x));
            names.push_back("quad_" + std::to_string(t) + ".png");
            IMG_SavePNG(s, (dir / names.back()).c_str());
            surfaces.push_back(s);
        }
    }
    ~Pictures() {
        for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::vector<std::string> names;
    std::vector<SDL_Surface*> surfaces;
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void BM_DrawThroughEngine(benchmark::State& state) {
    sdl::SdlBackend backend(sdl::BackendOptions{true});
    EngineOptions o;
    o.searchPaths = {pictures().dir.string()};
    o.random = makeSeededRandom(1);
    std::vector<std::string> errors;
    o.errorCapture = &errors;
    Engine engine(backend, std::move(o));
    engine.sceneManager().setDesignResolution(kDesignSize, ResolutionPolicy::ExactFit);
    auto scene = Scene::create();
    auto layer = std::make_unique<Layer>();
    layer->init();
    Layer* root = scene->add(std::move(layer));
    for (int i = 0; i < kQuads; ++i) {
        Sprite* s = root->add(Sprite::create(pictures().names[std::size_t(i % kTextures)]));
        const QuadPlace q = place(i);
        s->setPosition(q.x, q.y);
        s->setRotation(q.degrees);
        s->setOpacity(q.opacity);
    }
    engine.sceneManager().runWithScene(std::move(scene));
    engine.step(1.0 / 60.0);

    sdl::Offscreen off(768, 1024, nullptr, kDesignSize);
    if (!off.ok() || !errors.empty()) {
        state.SkipWithError("no software renderer, or the pictures did not load");
        return;
    }
    for (auto _ : state) {
        engine.drawFrame(off.renderer());
    }
    state.counters["quads"] = off.renderer().quadsDrawn();
}
BENCHMARK(BM_DrawThroughEngine)->Unit(benchmark::kMicrosecond);

void BM_DrawDirectSdl(benchmark::State& state) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 768, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    std::vector<SDL_Texture*> textures;
    for (SDL_Surface* s : pictures().surfaces) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        textures.push_back(t);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kQuads; ++i) {
            const QuadPlace q = place(i);
            SDL_Texture* t = textures[std::size_t(i % kTextures)];
            SDL_SetTextureAlphaMod(t, q.opacity);
            // Design y up, window y down; the turn is clockwise in both.
            const SDL_FRect dst{q.x - kSide / 2.f, 1024 - q.y - kSide / 2.f, float(kSide),
                                float(kSide)};
            SDL_RenderCopyExF(r, t, nullptr, &dst, q.degrees, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(r);
    }
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawDirectSdl)->Unit(benchmark::kMicrosecond);

// One picture turned a little further each time, as the sun behind a card's animal turns: a
// 170 × 170 picture drawn 162 × 162 into a window-sized RGB888 surface, through SDL's software
// renderer (range 0) or the engine's own turn (range 1; the picture kept at its drawn size, as
// the renderer keeps it).
void BM_TurnedPicture(benchmark::State& state) {
    const bool own = state.range(0) == 1;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 732, 976, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormat(0, 170, 170, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 170; ++y)
        for (int x = 0; x < 170; ++x) {
            const int dx = x - 85, dy = y - 85;
            const Uint32 a = dx * dx + dy * dy < 80 * 80 ? 255u : 0u;
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) +
                                      y * picture->pitch)[x] =
                a << 24 | static_cast<Uint32>(x * 977 + y * 131) * 2654435761u >> 8;
        }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(r, picture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, 162, 162, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(picture, nullptr, sized, nullptr);
    SDL_SetSurfaceBlendMode(sized, SDL_BLENDMODE_BLEND);
    const SDL_FRect dst{144, 133, 162, 162};
    double angle = 0;
    for (auto _ : state) {
        angle += 0.75;
        if (own) {
            if (!sdl::blendTurned(sized, target, {dst, angle, SDL_FLIP_NONE}, nullptr))
                state.SkipWithError("the engine's turn is not taken here");
        } else {
            SDL_RenderCopyExF(r, texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
            SDL_RenderFlush(r);
        }
    }
    SDL_FreeSurface(sized);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(picture);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_TurnedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The main screen's board as a resting window draws it at each step: the board's picture (76 %
// of its pixels partly transparent) at its size in a 732 × 976 window, blended over the
// background's rows there, which are copied in first. Counter: nanoseconds a pixel of the board.
void BM_BoardOverBackground(benchmark::State& state) {
    SDL_Surface* board = IMG_Load(BT_ASSETS_DIR "/main_board.png");
    SDL_Surface* background = IMG_Load(BT_ASSETS_DIR "/main_bg_ipad.png");
    if (!board || !background) {
        state.SkipWithError("the main screen's pictures are missing");
        return;
    }
    auto sized = [](SDL_Surface* from, int w, int h) {
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(from, nullptr, to, nullptr);
        return to;
    };
    SDL_Surface* picture = sized(board, 602, 202);
    SDL_Surface* under = sized(background, 732, 976);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 732, 976, 32, SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
    const SDL_Rect at{53, 40, 602, 202};
    for (auto _ : state) {
        for (int y = at.y; y < at.y + at.h; ++y)
            std::memcpy(static_cast<Uint8*>(target->pixels) + y * target->pitch + at.x * 4,
                        static_cast<Uint8*>(under->pixels) + y * under->pitch + at.x * 4,
                        static_cast<std::size_t>(at.w) * 4);
        if (!sdl::blendPixelAlpha(picture, target, at, nullptr))
            state.SkipWithError("the engine's blend is not taken here");
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(at.w) * at.h,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (SDL_Surface* s : {board, background, picture, under, target}) SDL_FreeSurface(s);
}
BENCHMARK(BM_BoardOverBackground)->Unit(benchmark::kMicrosecond);

// The exit popup's two shades (its 768 x 1024 picture, most of it one translucent colour) over a
// 768 x 1024 screen: at its size, then at 1.5 times past every edge, as the popup draws them,
// over the screen's rows copied in first. Counter: nanoseconds a pixel of the screen, both shades.
void BM_PopupShades(benchmark::State& state) {
    SDL_Surface* loaded = IMG_Load(BT_ASSETS_DIR "/Loading_Potrait_bachkground.png");
    SDL_Surface* background = IMG_Load(BT_ASSETS_DIR "/main_bg_ipad.png");
    if (!loaded || !background) {
        state.SkipWithError("the popup's pictures are missing");
        return;
    }
    SDL_Surface* shade = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, 768, 1024, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 768, 1024, 32, SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(background, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(background, nullptr, under, nullptr);
    SDL_SetSurfaceBlendMode(shade, SDL_BLENDMODE_BLEND);
    const SDL_Rect screen{0, 0, 768, 1024}, enlarged{-192, -256, 1152, 1536};
    for (auto _ : state) {
        std::memcpy(target->pixels, under->pixels, static_cast<std::size_t>(under->pitch) * 1024);
        if (!sdl::blendPixelAlpha(shade, target, screen, nullptr) ||
            !sdl::blendScaled(shade, target, enlarged, nullptr))
            state.SkipWithError("the engine's blend is not taken here");
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(
        768.0 * 1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (SDL_Surface* s : {loaded, background, shade, under, target}) SDL_FreeSurface(s);
}
BENCHMARK(BM_PopupShades)->Unit(benchmark::kMicrosecond);

// The game on its main screen for 60 virtual seconds, headless, as `--headless --script` runs it.
void BM_HeadlessRunOfTheMainScreen(benchmark::State& state) {
    std::string error;
    auto script = script::parse("at 59 quit\n", error);
    double virtualSeconds = 0, realSeconds = 0;
    for (auto _ : state) {
        resetSharedState();
        sdl::SdlBackend backend(sdl::BackendOptions{true});
        EngineOptions o;
        o.searchPaths = {BT_ASSETS_DIR};
        o.random = makeSeededRandom(5);
        Engine engine(backend, std::move(o));
        std::unique_ptr<GameApplication> app(gameStartHook());
        const auto start = std::chrono::steady_clock::now();
        app->applicationDidFinishLaunching();
        sdl::ScriptPlayer player(engine, backend.fontLibrary(), *script, {}, {});
        const sdl::RunResult result = player.runHeadless();
        realSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        virtualSeconds += result.seconds;
    }
    state.counters["virtual_per_real"] = realSeconds > 0 ? virtualSeconds / realSeconds : 0;
}
BENCHMARK(BM_HeadlessRunOfTheMainScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
