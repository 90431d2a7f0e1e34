#include "engine/sdl/window_loop.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_guard.h"
#include "engine/sdl/x11_present.h"
#include "engine/trace.h"

namespace engine::sdl {

// [SECTION] One frame at a time

WindowLoop::WindowLoop(Engine& engine, SdlBackend& backend, const script::Script* script,
                       RunHooks hooks, RunOptions options, DesktopSettings settings)
    : engine_(engine),
      backend_(backend),
      window_(backend.window()),
      hooks_(hooks),
      drawEvery_(std::max(1, options.drawEvery)),
      rest_(options.rest),
      settings_(settings) {
    if (!script) options.tail = std::numeric_limits<double>::infinity();
    player_ = std::make_unique<ScriptPlayer>(engine, backend.fontLibrary(),
                                             script ? *script : empty_, std::move(hooks), options);
    if (!window_) {
        result_.end = RunResult::End::WindowClosed;
        running_ = false;
        return;
    }
    ViewMapping mapping;
    mapping.design = engine.sceneManager().getWinSize();
    mapping.letterbox = true;
    SDL_GetWindowSize(window_, &mapping.windowWidth, &mapping.windowHeight);
    translator_.setMapping(mapping);
    if (SDL_Renderer* gpu = backend.renderer()) {
        SDL_RendererInfo info{};
        vsync_ = SDL_GetRendererInfo(gpu, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    guardWindow(window_);
    input_ = X11InputWatch::open(window_);
    // Closing the last window sends its own close event and no SDL_QUIT, so that a close the
    // hooks refuse leaves nothing behind that ends the run anyway.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    backend_.setVolume(settings_.volume, settings_.muted);
    updateTitle();
    rememberGeometry();
    if (hooks_.windowLoop) hooks_.windowLoop(this);
}

WindowLoop::~WindowLoop() {
    if (hooks_.windowLoop) hooks_.windowLoop(nullptr);
    drawer_.reset();
    if (software_) SDL_DestroyRenderer(software_);
    present_.reset();
}

double WindowLoop::interval() const {
    const double i = engine_.sceneManager().getAnimationInterval();
    return i > 0 ? i : 1.0 / 60.0;
}

bool WindowLoop::sleepUntil(std::chrono::steady_clock::time_point until, bool wakeOnInput) {
    if (input_) return input_->sleepUntil(until, wakeOnInput);
    std::this_thread::sleep_until(until);
    return false;
}

double WindowLoop::restPace() const {
    // Without a watched connection the sleep could not end early for a touch.
    if (!running_ || background_ || !input_ || backend_.soundPlaying()) return 0;
    return rest_.paceAfter(now_ - lastInput_);
}

bool WindowLoop::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowLoop::setFullscreen(bool on) {
    if (!window_ || on == isFullscreen()) return;
    rememberGeometry();
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on && settings_.placed) {
        // Back to the window as it was; a desktop with no window manager leaves it full size.
        SDL_SetWindowSize(window_, settings_.width, settings_.height);
        SDL_SetWindowPosition(window_, settings_.x, settings_.y);
    }
    surfaceLost_ = true;
}

void WindowLoop::setMuted(bool muted) {
    settings_.muted = muted;
    backend_.setVolume(settings_.volume, muted);
    updateTitle();
}

void WindowLoop::setVolume(int volume) {
    settings_.volume = std::clamp(volume, 0, 100);
    backend_.setVolume(settings_.volume, settings_.muted);
}

DesktopSettings WindowLoop::settings() const {
    DesktopSettings now = settings_;
    if (window_) now.fullscreen = isFullscreen();
    return now;
}

void WindowLoop::updateTitle() {
    if (!window_) return;
    std::string title = backend_.viewTitle().empty() ? "Bramble Tots" : backend_.viewTitle();
    if (settings_.muted) title += " (muted)";
    SDL_SetWindowTitle(window_, title.c_str());
}

void WindowLoop::rememberGeometry() {
    const Uint32 flags = window_ ? SDL_GetWindowFlags(window_) : 0;
    if (!window_ ||
        (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0)
        return;
    SDL_GetWindowPosition(window_, &settings_.x, &settings_.y);
    SDL_GetWindowSize(window_, &settings_.width, &settings_.height);
    settings_.placed = true;
}

void WindowLoop::end(RunResult::End how) {
    result_ = player_->result();
    result_.end = how;
    running_ = false;
}

bool WindowLoop::closeRefused() {
    return hooks_.askToClose && hooks_.askToClose();
}

void WindowLoop::handle(const SDL_Event& e) {
    // SDL_QUIT comes only from a signal (the last window's close is told apart: see the
    // constructor); a destroyed window is gone. Neither can be refused.
    if (e.type == SDL_QUIT || (e.type == SDL_SYSWMEVENT && noteWindowSystemEvent(e.syswm.msg))) {
        end(RunResult::End::WindowClosed);
        return;
    }
    bool goBack = e.type == SDL_APP_DIDENTERBACKGROUND;
    bool comeBack = e.type == SDL_APP_WILLENTERFOREGROUND;
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                if (!closeRefused()) end(RunResult::End::WindowClosed);
                return;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                surfaceLost_ = true;
                rememberGeometry();
                break;
            case SDL_WINDOWEVENT_MOVED:
                rememberGeometry();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                if (drawer_) drawer_->invalidate();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                goBack = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                comeBack = true;
                break;
            default:
                break;
        }
    }
    switch (e.type) {
        case SDL_WINDOWEVENT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            lastInput_ = now_;
            break;
        default:
            break;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        // The window's own keys; none of them is a back key, so the game never sees them.
        const SDL_Keycode key = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        if (key == SDLK_F11) {
            setFullscreen(!isFullscreen());
        } else if (key == SDLK_q && (mod & KMOD_CTRL)) {
            // As the main screen's back key ends the game.
            if (!closeRefused()) engine_.sceneManager().end();
        } else if (key == SDLK_m && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
            setMuted(!settings_.muted);
        }
    }
    events_.clear();
    translator_.translate(e, events_);
    for (const InputEvent& ev : events_) player_->input(ev);
    if (goBack && !background_) {
        background_ = true;
        player_->toBackground();
    } else if (comeBack && background_) {
        background_ = false;
        player_->toForeground();
        started_ = false;  // the time away is not a frame
    }
}

std::unique_ptr<SdlRenderer> makeWindowDrawer(SdlBackend& backend, Size design,
                                              SDL_Renderer*& software, SDL_Surface* into) {
    software = nullptr;
    if (SDL_Renderer* gpu = backend.renderer())
        return std::make_unique<SdlRenderer>(gpu, &backend.fontLibrary(), design);
    SDL_Surface* surface = into ? into : backend.windowSurface();
    if (surface) software = SDL_CreateSoftwareRenderer(surface);
    if (!software) return nullptr;
    return std::make_unique<SdlRenderer>(software, &backend.fontLibrary(), design, surface);
}

void WindowLoop::pushThroughSdl(const std::string& why) {
    // One line, once a run: a machine where the frames cannot skip SDL's wait (not X11, a
    // remote display, no MIT-SHM, a failure) still shows them all, a little less quietly.
    if (!why.empty())
        std::fprintf(stderr, "bramble-tots: pushing frames through SDL's window surface (%s)\n",
                     why.c_str());
    pushX11_ = false;
    surfaceLost_ = true;
}

void WindowLoop::makeDrawer() {
    drawer_.reset();
    if (software_) SDL_DestroyRenderer(software_);
    software_ = nullptr;
    if (!backend_.renderer() && pushX11_) {
        // A new size keeps the connection to the display; only the memory is made again.
        std::string why;
        if (!present_)
            present_ = X11Present::open(window_, why);
        else if (!present_->resize(window_, why))
            present_.reset();
        if (!present_) pushThroughSdl(why);
    } else {
        present_.reset();
    }
    drawer_ = makeWindowDrawer(backend_, engine_.sceneManager().getWinSize(), software_,
                               present_ ? present_->surface() : nullptr);
    if (!drawer_) {
        engine_.log().error(std::string("cannot draw into the window: ") + SDL_GetError());
        end(RunResult::End::WindowClosed);
        return;
    }
    drawer_->setFit(SdlRenderer::Fit::Letterbox);
    drawer_->setIncremental(true);
    surfaceLost_ = false;
}

void WindowLoop::draw() {
    presented_ = false;
    // The server's answer to the last push is normally in by now (taken without blocking);
    // only then is the shared memory drawn into again.
    if (std::string why; present_ && !present_->waitUntilFree(why)) pushThroughSdl(why);
    if (surfaceLost_ || !drawer_) {
        makeDrawer();
        ViewMapping mapping = translator_.mapping();
        SDL_GetWindowSize(window_, &mapping.windowWidth, &mapping.windowHeight);
        translator_.setMapping(mapping);
    }
    if (!drawer_) return;
    engine_.drawFrame(*drawer_, hooks_.drawOverlay);
    const std::vector<SDL_Rect>& damage = drawer_->damage();
    if (damage.empty()) return;
    if (SDL_Renderer* gpu = backend_.renderer()) {
        SDL_RenderPresent(gpu);
        presented_ = true;
    } else if (present_) {
        // A frame a failed push loses is drawn whole into SDL's surface at the next.
        if (std::string why; !present_->push(damage.data(), static_cast<int>(damage.size()), why))
            pushThroughSdl(why);
    } else {
        backend_.showWindowSurface(damage.data(), static_cast<int>(damage.size()));
    }
    // Once a new size or full screen is on the screen, the trace says so.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool full = isFullscreen();
    if (w != shownWidth_ || h != shownHeight_ || full != shownFullscreen_) {
        shownWidth_ = w;
        shownHeight_ = h;
        shownFullscreen_ = full;
        engine_.trace().emit("window", {{"width", static_cast<long long>(w)},
                                        {"height", static_cast<long long>(h)},
                                        {"fullscreen", full}});
    }
}

void WindowLoop::redrawWhole() {
    if (!running_ || !drawer_) return;
    drawer_->invalidate();
    draw();
}

bool WindowLoop::step(double now) {
    if (!running_) return false;
    presented_ = false;
    now_ = now;
    // SDL's pump reads and flushes its connection each time, though nearly every frame finds
    // nothing: where the connection can be watched (the sleep before this step watched it),
    // it is pumped when something waits, and twice a second anyway for what SDL does on its
    // own (keeping the screen saver off, the quit a signal asks for).
    constexpr std::uint64_t kPumpEvery = 30;
    if (!input_ || background_ || frames_ - pumped_ >= kPumpEvery || input_->waiting()) {
        pumped_ = frames_;
        SDL_Event e;
        while (running_ && SDL_PollEvent(&e)) handle(e);
    }
    if (running_ && guardedWindowLost()) end(RunResult::End::WindowClosed);
    if (running_ && !background_) {
        if (!started_) {
            started_ = true;
            last_ = now - interval();
            lastInput_ = now;  // the quiet spell counts from the start, or from coming back
        }
        const double dt = std::clamp(now - last_, 0.0, kLongestStep);
        last_ = now;
        const bool more = player_->frame(clock_, dt);
        clock_ += dt;
        if (player_->inputs() != inputsSeen_) {  // the script's commands, or the window's
            inputsSeen_ = player_->inputs();
            lastInput_ = now;
        }
        if (running_ && ++frames_ % drawEvery_ == 0) draw();
        backend_.restSound(now);
        if (!more) end(player_->result().end);
    }
    if (running_) return true;
    // The end of every run alike: the store written out, then the trace's last line. A store
    // left as it was found (said when it was read) is no failure of this write.
    if (!engine_.store().flush() && engine_.store().saving()) result_.failedOutputs += 1;
    if (!engine_.sceneManager().hasEnded()) engine_.trace().emit("quit");  // else it said so
    return false;
}

}  // namespace engine::sdl
