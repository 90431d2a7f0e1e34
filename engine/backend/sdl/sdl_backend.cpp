#include "engine/sdl/sdl_backend.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "engine/png_decoder.h"
#include "engine/sdl/window_guard.h"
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
    bool opaque = false;
    if (!decodePng(path, allocate, error, &opaque)) {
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
    out.opaqueKnown = true;  // a conversion keeps the alpha
    out.opaque = opaque;
    out.image = std::shared_ptr<void>(
        surface, [](void* s) { SDL_FreeSurface(static_cast<SDL_Surface*>(s)); });
    return true;
}

namespace {
// A picture decoded a band of rows at a time into the surface load() would give.
class SlicedSurface : public SlicedImage {
  public:
    explicit SlicedSurface(const std::string& path)
        : decode_(path, [this](int w, int h, std::ptrdiff_t& stride) -> std::uint8_t* {
              surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_BGRA32);
              if (!surface_) return nullptr;
              stride = surface_->pitch;
              return static_cast<std::uint8_t*>(surface_->pixels);
          }) {}
    ~SlicedSurface() override {
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool step(int rows) override { return decode_.step(rows); }
    bool take(Texture& out) override {
        if (!decode_.ok() || !surface_) return false;
        out.width = surface_->w;
        out.height = surface_->h;
        out.opaqueKnown = true;
        out.opaque = decode_.opaque();
        out.image = std::shared_ptr<void>(
            surface_, [](void* s) { SDL_FreeSurface(static_cast<SDL_Surface*>(s)); });
        surface_ = nullptr;
        return true;
    }

  private:
    SDL_Surface* surface_ = nullptr;
    SlicedPngDecode decode_;
};
}  // namespace

std::unique_ptr<SlicedImage> SdlImageLoader::beginSliced(const std::string& path) {
    // Where B, G, R, A in memory is not the renderer's format, load() converts it.
    if (SDL_PIXELFORMAT_BGRA32 != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    return std::make_unique<SlicedSurface>(path);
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

// [SECTION] The browser's canvas

#ifdef __EMSCRIPTEN__
namespace {

// (The page's code below is JavaScript: clang-format would break its operators.)
// clang-format off

// OpenGL's renderer string of the browser's WebGL (the real device's where the browser tells
// it), into `out` of `size` bytes; empty when there is no WebGL. Asked of a canvas of its own:
// the game's canvas takes a 2D context when drawing is done in software, and a canvas that
// has had a WebGL context can have no other.
EM_JS(void, bt_web_webgl_renderer, (char* out, int size), {
    var name = "";
    try {
        var gl = document.createElement("canvas").getContext("webgl");
        if (gl) {
            var info = gl.getExtension("WEBGL_debug_renderer_info");
            name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
            var lose = gl.getExtension("WEBGL_lose_context");
            if (lose) lose.loseContext();
        }
    } catch (e) {
        name = "";
    }
    stringToUTF8(name, out, size);
});

// Puts the rectangles `rects` (x, y, w, h each, `count` of them) of the picture `pixels`
// (R, G, B, A, `width` x `height`, rows without gaps: the whole picture as it stands) to the
// game's canvas, and nothing else: the rest of the canvas keeps what it shows. The picture is
// seen through an ImageData over the module's memory, made again only when the picture moves
// or the memory grows. Setting a canvas' width or height clears it, even to the size it has
// (SDL does so on the page's resize events), and so does a 2D context the browser gives back
// after taking it away: then the whole picture is put again, at once on the next display frame.
EM_JS(void, bt_web_put_canvas, (const void* pixels, int width, int height, const int* rects,
                                int count), {
    var put = Module["btCanvasPut"];
    if (!put || put.canvas !== Module["canvas"]) {
        var canvas = Module["canvas"];
        var context = canvas.getContext("2d", { alpha: false });
        if (!context) return;
        put = Module["btCanvasPut"] = { canvas: canvas, context: context, pixels: 0, width: 0,
                                        height: 0, image: null, cleared: false };
        put.picture = function () {
            var image = put.image;
            if (!image || image.width !== put.width || image.height !== put.height ||
                image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== put.pixels) {
                image = put.image = new ImageData(new Uint8ClampedArray(
                    HEAPU8.buffer, put.pixels, put.width * put.height * 4), put.width, put.height);
            }
            return image;
        };
        // True when the whole picture went to the canvas again (it had been cleared, and the
        // picture has the canvas' size: else a new picture of the new size is on its way).
        put.again = function () {
            if (!put.cleared || !put.pixels || canvas.width !== put.width ||
                canvas.height !== put.height)
                return false;
            put.cleared = false;
            put.context.putImageData(put.picture(), 0, 0);
            return true;
        };
        // A 2D context the browser took away and gave back is blank as well.
        canvas.addEventListener("contextrestored", function () {
            put.cleared = true;
            requestAnimationFrame(put.again);
        });
        ["width", "height"].forEach(function (key) {
            var own = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, key);
            Object.defineProperty(canvas, key, {
                configurable: true,
                enumerable: true,
                get: function () { return own.get.call(this); },
                set: function (value) {
                    own.set.call(this, value);
                    put.cleared = true;
                    requestAnimationFrame(put.again);
                },
            });
        });
    }
    put.pixels = pixels;
    put.width = width;
    put.height = height;
    if (put.again()) return;
    var image = put.picture();
    for (var i = 0; i < count; ++i) {
        var r = (rects >> 2) + 4 * i;
        put.context.putImageData(image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2],
                                 HEAP32[r + 3]);
    }
});

// clang-format on

}  // namespace

// What the game draws for the canvas: `surface` in the pixel format the engine blends fastest
// (B, G, R, A in memory), and `rgba`, the same picture as the canvas takes it (R, G, B, A,
// opaque), brought up to date only in the rectangles that changed.
struct SdlBackend::Canvas {
    SDL_Surface* surface = nullptr;
    std::vector<Uint32> rgba;
    std::vector<SDL_Rect> shown;
    ~Canvas() {
        if (surface) SDL_FreeSurface(surface);
    }
};

SDL_Surface* SdlBackend::windowSurface() {
    if (!window_) return nullptr;
    // SDL keeps the canvas at the page's size in device pixels (the window allows high DPI);
    // the window's own size is in the page's CSS pixels.
    int w = 0, h = 0;
    if (emscripten_get_canvas_element_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS ||
        w <= 0 || h <= 0)
        SDL_GetWindowSize(window_, &w, &h);
    if (!canvas_) canvas_ = std::make_unique<Canvas>();
    Canvas& c = *canvas_;
    if (!c.surface || c.surface->w != w || c.surface->h != h) {
        if (c.surface) SDL_FreeSurface(c.surface);
        c.surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        c.rgba.assign(c.surface ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0,
                      0xff000000u);
    }
    return c.surface;
}

void SdlBackend::showWindowSurface(const SDL_Rect* rects, int count) {
    if (!canvas_ || !canvas_->surface || count <= 0) return;
    Canvas& c = *canvas_;
    SDL_Surface* s = c.surface;
    const SDL_Rect whole{0, 0, s->w, s->h};
    c.shown.clear();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (!SDL_IntersectRect(&rects[i], &whole, &r)) continue;
        c.shown.push_back(r);
        for (int y = r.y; y < r.y + r.h; ++y) {
            const auto* from =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch) +
                r.x;
            Uint32* to = c.rgba.data() + static_cast<std::ptrdiff_t>(y) * s->w + r.x;
            // 0xAARRGGBB to 0xAABBGGRR: red and blue change places; the canvas is opaque.
            int x = 0;
#if defined(__wasm_simd128__)
            const v128_t opaque = wasm_i32x4_splat(static_cast<int>(0xff000000u));
            for (; x + 4 <= r.w; x += 4) {
                const v128_t v = wasm_v128_load(from + x);
                wasm_v128_store(
                    to + x, wasm_v128_or(wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8,
                                                            11, 14, 13, 12, 15),
                                         opaque));
            }
#endif
            for (; x < r.w; ++x) {
                const Uint32 v = from[x];
                to[x] = 0xff000000u | (v & 0x0000ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
            }
        }
    }
    if (!c.shown.empty())
        bt_web_put_canvas(c.rgba.data(), s->w, s->h, &c.shown.front().x,
                          static_cast<int>(c.shown.size()));
}
#else
struct SdlBackend::Canvas {};

SDL_Surface* SdlBackend::windowSurface() {
    return window_ ? SDL_GetWindowSurface(window_) : nullptr;
}

void SdlBackend::showWindowSurface(const SDL_Rect* rects, int count) {
    if (window_) SDL_UpdateWindowSurfaceRects(window_, rects, count);
}
#endif

// [SECTION] Backend

SdlBackend::SdlBackend(BackendOptions options) : options_(options), platform_(options.headless) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // SDL works out what the processor can do the first time it is asked, without a lock: it
    // clears the answer, then adds feature after feature. Asked for the first time at once by a
    // thread that decodes pictures ahead (each new surface asks, for its alignment) and by this
    // thread choosing a blitter, this thread can see half an answer: SDL then picks its plain C
    // blend for the run, the renderer's check finds it unlike its own, and every picture is
    // blended the slow way. Asked here, before any of those threads exists, the answer is whole.
    (void)SDL_HasSSE2();
}

SdlBackend::~SdlBackend() {
    mixer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) destroyWindow(window_);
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

namespace {
// Room left for the window's title bar, in points.
constexpr int kTitleBar = 48;
}  // namespace

void SdlBackend::fittingWindowSize(Size design, SDL_Rect usable, int& width, int& height) {
    float scale = 1;
    if (usable.h > 0 && usable.w > 0) {
        const float h = static_cast<float>(usable.h - kTitleBar);
        scale = std::min({1.0f, h / design.height, static_cast<float>(usable.w) / design.width});
        scale = std::max(scale, 0.25f);
    }
    width = static_cast<int>(std::lround(design.width * scale));
    height = static_cast<int>(std::lround(design.height * scale));
}

void SdlBackend::keepWithinDisplay(SDL_Rect usable, int& width, int& height) {
    if (usable.w <= 0 || usable.h <= kTitleBar || width <= 0 || height <= 0) return;
    const double scale = std::min({1.0, static_cast<double>(usable.w) / width,
                                   static_cast<double>(usable.h - kTitleBar) / height});
    width = static_cast<int>(std::lround(width * scale));
    height = static_cast<int>(std::lround(height * scale));
}

SDL_Rect SdlBackend::usableBounds() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
    return usable;
}

bool SdlBackend::isSoftwareGl(const std::string& glRenderer) {
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (glRenderer.find(cpu) != std::string::npos) return true;
    return false;
}

namespace {

// OpenGL's renderer string for the renderer's context, or empty when it has none.
std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
    if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Whether the machine has a GPU's render device (Linux's DRM render nodes).
bool hasGpuDevice() {
#ifdef __EMSCRIPTEN__
    // A browser has no /dev/dri: its WebGL is the GPU when it runs on one. WebGL on the CPU
    // (the browser's software fallback) is none: its every presented frame is composited on
    // the CPU too, where drawing in software and putting only what changed costs far less.
    char name[256] = "";
    bt_web_webgl_renderer(name, static_cast<int>(sizeof name));
    return name[0] != '\0' && !SdlBackend::isSoftwareGl(name);
#else
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#endif
}

// Whether the window overlaps a display by at least a corner's worth.
bool onSomeDisplay(int x, int y, int w, int h) {
    const SDL_Rect window{x, y, w, h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{}, common{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &common) &&
            common.w >= 64 && common.h >= 64)
            return true;
    }
    return false;
}

}  // namespace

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
    // With no display SDL falls back to drivers that show nothing; only a caller who asked
    // for one of them gets it.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") && (!asked || !*asked)) {
        error = "SDL found only its " + std::string(driver) + " video driver";
        return false;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        error = "no video display";
        return false;
    }
    // With no size asked for, the window gets its size once the view is made for the game's
    // design size (createView); until then it is hidden. A remembered size is kept within the
    // display.
    int w = options_.windowWidth, h = options_.windowHeight;
    const bool sized = w > 0 && h > 0;
    if (!sized) {
        w = 1;
        h = 1;
    } else if (options_.sizeRemembered) {
        keepWithinDisplay(usableBounds(), w, h);
    }
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options_.placed && onSomeDisplay(options_.windowX, options_.windowY, w, h)) {
        x = options_.windowX;
        y = options_.windowY;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Bramble Tots", x, y, w, h, flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    // A GPU where there is one; a renderer that draws on the CPU anyway (a software OpenGL,
    // SDL's own software renderer) is let go: drawing into the window's surface ourselves
    // lets each frame push only what changed.
    // With no GPU device at all, asking would only start a software OpenGL to let it go again.
    if (hasGpuDevice() || SDL_GetHint(SDL_HINT_RENDER_DRIVER))
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_) {
        SDL_RendererInfo info{};
        const bool cpu = SDL_GetRendererInfo(renderer_, &info) != 0 ||
                         (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                         std::string_view(info.name) == "software" ||
                         isSoftwareGl(glRendererName(renderer_));
        if (cpu) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    mixer_ = std::make_unique<MixerSoundPlayer>();
    std::string soundError;
    if (!mixer_->open(soundError))
        std::fprintf(stderr, "bramble-tots: no sound device (%s); carrying on silently\n",
                     soundError.c_str());
    setVolume(volume_, muted_);
    return true;
}

void SdlBackend::setVolume(int volume, bool muted) {
    volume_ = std::clamp(volume, 0, 100);
    muted_ = muted;
    if (mixer_) mixer_->setMasterVolume(muted_ ? 0.0f : static_cast<float>(volume_) / 100.0f);
}

bool SdlBackend::createView(const std::string& title, Size design) {
    title_ = title;
    // The labels' faces are opened now, before the first frame, rather than by the first
    // screen that shows each (in the browser, reading and readying a face takes several ms).
    fonts_.openAhead();
    if (!options_.headless) {
        std::string error;
        if (!openDisplay(error)) {
            std::fprintf(stderr, "bramble-tots: cannot open the window: %s\n", error.c_str());
            return false;
        }
        int fitW = 0, fitH = 0;
        fittingWindowSize(design, usableBounds(), fitW, fitH);
        SDL_SetWindowMinimumSize(window_, std::max(1, fitW / 4), std::max(1, fitH / 4));
        if (options_.windowWidth <= 0 || options_.windowHeight <= 0) {
            SDL_SetWindowSize(window_, fitW, fitH);
            if (!options_.placed)
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        SDL_SetWindowTitle(window_, title.c_str());
        SDL_ShowWindow(window_);
    }
    view_ = true;
    return true;
}

}  // namespace engine::sdl
