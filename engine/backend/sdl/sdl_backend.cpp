#include "engine/sdl/sdl_backend.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/png_decoder.h"
#include "engine/texture_cache.h"

namespace engine::sdl {

// [SECTION] Pictures

bool SdlImageLoader::load(const std::string& path, Texture& out, std::string& error) {
    SDL_Surface* surface = nullptr;
    auto allocate = [&](int w, int h, std::ptrdiff_t& stride) -> std::uint8_t* {
        // B, G, R, A in memory: the surface format the software renderer blends fastest on the
        // machines the game runs on, and one every renderer takes.
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_BGRA32);
        if (!surface) return nullptr;
        stride = surface->pitch;
        return static_cast<std::uint8_t*>(surface->pixels);
    };
    if (!decodePng(path, allocate, error)) {
        if (surface) SDL_FreeSurface(surface);
        error = "cannot decode the picture " + path + ": " + error;
        return false;
    }
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!converted) {
            error = "cannot convert the picture " + path + ": " + SDL_GetError();
            return false;
        }
        surface = converted;
    }
    out.width = surface->w;
    out.height = surface->h;
    out.image = std::shared_ptr<void>(
        surface, [](void* s) { SDL_FreeSurface(static_cast<SDL_Surface*>(s)); });
    return true;
}

// [SECTION] Platform

bool SdlPlatform::openLink(const std::string& text) {
    if (headless_) return true;
    // SDL starts the desktop's URL opener directly, with no shell in between.
    return SDL_OpenURL(text.c_str()) == 0;
}

void SdlPlatform::debugLog(const std::string& tag, const std::string& text) {
    static const bool enabled = std::getenv("BT_DEBUG_LOG") != nullptr;
    if (enabled) std::fprintf(stderr, "D/%s: %s\n", tag.c_str(), text.c_str());
}

// [SECTION] Backend

SdlBackend::SdlBackend(BackendOptions options) : options_(options), platform_(options.headless) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

SdlBackend::~SdlBackend() {
    mixer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    IMG_Quit();
}

SoundPlayer& SdlBackend::sound() {
    if (mixer_ && mixer_->isOpen()) return *mixer_;
    return silent_;
}

SilentSoundPlayer* SdlBackend::silentSound() {
    return (mixer_ && mixer_->isOpen()) ? nullptr : &silent_;
}

void SdlBackend::setErrorSink(std::function<void(const std::string&)> sink) {
    fonts_.setErrorSink(sink);
    if (mixer_) mixer_->setErrorSink(sink);
}

void SdlBackend::fittingWindowSize(Size design, int& width, int& height) {
    float scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
        // Leave room for the window's title bar.
        const float h = static_cast<float>(usable.h) - 48;
        scale = std::min({1.0f, h / design.height, static_cast<float>(usable.w) / design.width});
        scale = std::max(scale, 0.25f);
    }
    width = static_cast<int>(std::lround(design.width * scale));
    height = static_cast<int>(std::lround(design.height * scale));
}

bool SdlBackend::openDisplay(std::string& error) {
    if (options_.headless) return true;
    if (window_) return true;
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return false;
        }
        videoStarted_ = true;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        error = "no video display";
        return false;
    }
    int w = options_.windowWidth, h = options_.windowHeight;
    if (w <= 0 || h <= 0) fittingWindowSize(options_.design, w, h);
    window_ = SDL_CreateWindow("Bramble Tots", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    mixer_ = std::make_unique<MixerSoundPlayer>();
    std::string soundError;
    if (!mixer_->open(soundError))
        std::fprintf(stderr, "bramble-tots: no sound device (%s); carrying on silently\n",
                     soundError.c_str());
    return true;
}

bool SdlBackend::createView(const std::string& title) {
    title_ = title;
    if (!options_.headless) {
        std::string error;
        if (!openDisplay(error)) {
            std::fprintf(stderr, "bramble-tots: cannot open the window: %s\n", error.c_str());
            return false;
        }
        SDL_SetWindowTitle(window_, title.c_str());
        SDL_ShowWindow(window_);
    }
    view_ = true;
    return true;
}

}  // namespace engine::sdl
