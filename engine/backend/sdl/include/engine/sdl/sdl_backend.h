#pragma once
// The SDL2 backend: a real window, SDL_image pictures, SDL2_mixer sound and SDL2_ttf fonts;
// or, headless, the same pictures and fonts with no window and no sound device.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/platform.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/sound_player.h"

namespace engine::sdl {

/// Decodes PNG pictures into 32-bit SDL surfaces kept in Texture::image; a picture over the
/// texture cache's size limits is refused before any pixel memory is taken.
class SdlImageLoader : public ImageLoader {
  public:
    bool load(const std::string& path, Texture& out, std::string& error) override;
    std::unique_ptr<SlicedImage> beginSliced(const std::string& path) override;
};

/// Links and the debug log on a desktop. Headless runs open no link (the trace records it).
class SdlPlatform : public Platform {
  public:
    explicit SdlPlatform(bool headless) : headless_(headless) {}
    bool openLink(const std::string& text) override;
    /// Debug lines go to standard error when BT_DEBUG_LOG is set.
    void debugLog(const std::string& tag, const std::string& text) override;

  private:
    bool headless_;
};

struct BackendOptions {
    bool headless = false;
    int windowWidth = 0;  // 0: the design size (given to createView) scaled to fit the desktop
    int windowHeight = 0;
    bool placed = false;  // windowX and windowY hold where the window goes (else centred)
    int windowX = 0, windowY = 0;
    bool fullscreen = false;      // start in full screen (the desktop's size)
    bool sizeRemembered = false;  // windowWidth and windowHeight come from an earlier start
};

class SdlBackend : public Backend {
  public:
    explicit SdlBackend(BackendOptions options);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Window runs: starts SDL's video and opens the (still hidden) window with a GPU renderer
    /// when the machine has a GPU (else none: the window loop draws into the window's surface
    /// itself), and the audio device (carrying on silently, with one line, when there is none).
    /// Returns false with `error` set when there is no display, including when SDL falls back
    /// to its offscreen or dummy driver without being asked for it.
    [[nodiscard]] bool openDisplay(std::string& error);

    ImageLoader& images() override { return images_; }
    SoundPlayer& sound() override;
    FontMetrics& fonts() override { return fonts_; }
    Platform& platform() override { return platform_; }
    bool hasView() const override { return view_; }
    /// Names and shows the window (headless: only remembers the title).
    bool createView(const std::string& title, Size design) override;

    const std::string& viewTitle() const { return title_; }
    FontLibrary& fontLibrary() { return fonts_; }
    /// Null in headless runs and before openDisplay.
    SDL_Window* window() const { return window_; }
    /// The GPU renderer; null in headless runs and when drawing is done in software.
    SDL_Renderer* renderer() const { return renderer_; }
    /// Where drawing in software goes, at the window's size in pixels: the window's own
    /// surface on a desktop; in a browser a surface of the canvas' size in device pixels, so
    /// the picture is as sharp as the screen. Null when none can be made. Valid until the next
    /// call or the window's next change of size.
    SDL_Surface* windowSurface();
    /// Shows `count` rectangles of windowSurface() that changed; the rest stays as shown.
    void showWindowSurface(const SDL_Rect* rects, int count);
    /// The volume of every sound, 0 to 100, and whether it is muted.
    void setVolume(int volume, bool muted);
    /// Once a frame, with the time in seconds: the sound device rests while nothing plays.
    void restSound(double now) {
        if (mixer_) mixer_->rest(now);
    }
    /// Between frames, while `more()` says there is time: the effects asked for ahead are
    /// decoded (see MixerSoundPlayer::decodeAhead).
    void decodeSoundsAhead(const std::function<bool()>& more) {
        if (mixer_) mixer_->decodeAhead(more);
    }
    /// Whether a sound is playing now (false without a sound device).
    bool soundPlaying() const { return mixer_ && mixer_->playing(); }
    /// The silent player, when sound goes nowhere (headless, or no audio device).
    SilentSoundPlayer* silentSound();
    /// Bytes of decoded sound the mixer keeps for the effects' next plays (0 with none).
    std::size_t heldSoundBytes() const { return mixer_ ? mixer_->heldBytes() : 0; }
    /// Where error lines of fonts and sounds go (the engine's log, once it exists).
    void setErrorSink(std::function<void(const std::string&)> sink);
    /// The window size that fits a display whose usable area is `usable` (SDL's usable bounds;
    /// empty: none known): the design size, scaled down (never up, never below a quarter) to
    /// the usable height less a title bar and to the usable width.
    static void fittingWindowSize(Size design, SDL_Rect usable, int& width, int& height);
    /// A window size remembered from an earlier start, scaled down with its shape kept where
    /// it is larger than `usable` (less a title bar): the display may have changed since.
    static void keepWithinDisplay(SDL_Rect usable, int& width, int& height);
    /// The first display's usable area (empty when SDL knows none).
    static SDL_Rect usableBounds();
    /// Whether a GPU renderer named `glRenderer` (OpenGL's renderer string) draws on the CPU.
    static bool isSoftwareGl(const std::string& glRenderer);

  private:
    BackendOptions options_;
    SdlImageLoader images_;
    FontLibrary fonts_;
    SdlPlatform platform_;
    SilentSoundPlayer silent_;
    std::unique_ptr<MixerSoundPlayer> mixer_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    struct Canvas;                    // the browser's canvas and what is drawn for it
    std::unique_ptr<Canvas> canvas_;  // null on a desktop
    bool view_ = false;
    bool videoStarted_ = false;
    std::string title_;
    int volume_ = 100;
    bool muted_ = false;
};

}  // namespace engine::sdl
