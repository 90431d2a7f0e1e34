#include "tools/monkey/monkey.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_application.h"
#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/sdl/input_mapping.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_loop.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "engine/trace.h"
#include "host/desktop_host.h"
#include "tools/monkey/parse_number.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace monkey {

const char* const kUsage =
    "usage: bramble-monkey [options]\n"
    "  --seed N              the random stream (default 1)\n"
    "  --events N            input events to send, at least 1 (default 10000)\n"
    "  --tour-every N        walk through every mode every N events; 0: never (default 2000)\n"
    "  --stuck-seconds S     game time a screen may go without answering (default 30)\n"
    "  --assets DIR          where pictures, sounds and data files are found\n"
    "  --window              a real window (needs a display; Xvfb will do), events through SDL\n"
    "  --size WxH            the window's size in pixels (default 384x512)\n"
    "  --draw-every N        the window draws one frame in N, from 1 (default 1)\n";

namespace {

using engine::TouchPhase;
using engine::Vec2;

constexpr double kFrame = 1.0 / 60.0;
// The game's eight screens: main, mode chooser, the five modes and the balloon game.
constexpr int kScreens = 8;
// The heap's floor on the main screen: the lowest of this many returns, and how far it may rise
// within a run.
constexpr int kFloorVisits = 8;
constexpr long kFloorRiseLimitKb = 8 * 1024;

}  // namespace

// [SECTION] Options

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--window") {
            options.window = true;
            continue;
        }
        const bool takesValue = arg == "--seed" || arg == "--events" || arg == "--tour-every" ||
                                arg == "--stuck-seconds" || arg == "--assets" || arg == "--size" ||
                                arg == "--draw-every";
        if (!takesValue) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (arg == "--seed") {
            ok = parseNumber(v, options.seed);
            if (!ok) error = "--seed needs a whole number from 0, not '" + v + "'";
        } else if (arg == "--events") {
            ok = parseNumber(v, options.events) && options.events >= 1;
            if (!ok) error = "--events needs a whole number from 1, not '" + v + "'";
        } else if (arg == "--tour-every") {
            ok = parseNumber(v, options.tourEvery) && options.tourEvery >= 0;
            if (!ok) error = "--tour-every needs a whole number from 0, not '" + v + "'";
        } else if (arg == "--stuck-seconds") {
            ok = parseNumber(v, options.stuckSeconds) && std::isfinite(options.stuckSeconds) &&
                 options.stuckSeconds >= 0;
            if (!ok) error = "--stuck-seconds needs a number of seconds from 0, not '" + v + "'";
        } else if (arg == "--draw-every") {
            ok = parseNumber(v, options.drawEvery) && options.drawEvery >= 1;
            if (!ok) error = "--draw-every needs a whole number from 1, not '" + v + "'";
        } else if (arg == "--assets") {
            ok = !v.empty();
            if (!ok) error = "--assets needs a folder";
            options.assets = v;
        } else if (arg == "--size") {
            const auto x = v.find('x');
            int w = 0, h = 0;
            ok = x != std::string::npos && parseNumber(std::string_view(v).substr(0, x), w) &&
                 parseNumber(std::string_view(v).substr(x + 1), h) && w >= 64 && h >= 64 &&
                 w <= 8192 && h <= 8192;
            if (!ok) error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), not '" + v + "'";
            options.windowWidth = w;
            options.windowHeight = h;
        }
        if (!ok) return false;
    }
    return true;
}

namespace {

// [SECTION] The record of what was sent, printed when anything goes wrong.
//
// Kept in fixed buffers, formatted as the events happen, so that the crash handler can print it
// with write(2) alone: a handler must not allocate, lock or format.

constexpr std::size_t kHistory = 50;
constexpr std::size_t kLineSize = 160;

struct Journal {
    std::uint64_t seed = 0;
    long event = 0;
    std::string screen = "(none)";
    std::array<std::array<char, kLineSize>, kHistory> lines{};  // "    N: what\n", a ring
    std::array<std::size_t, kHistory> lengths{};
    std::size_t next = 0;          // the slot the next line goes into
    std::size_t count = 0;         // lines held, up to kHistory
    std::array<char, 256> head{};  // "  seed S, event E, screen X\n  last N events:\n"
    std::size_t headLength = 0;

    void add(const std::string& what) {
        auto& line = lines[next];
        const int n = std::snprintf(line.data(), line.size(), "    %ld: %s\n", event, what.c_str());
        std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), line.size() - 1);
        if (length > 0 && line[length - 1] != '\n') line[length - 1] = '\n';  // cut short
        lengths[next] = length;
        next = (next + 1) % kHistory;
        count = std::min(count + 1, kHistory);
        updateHead();
    }
    void setEvent(long e) {
        event = e;
        updateHead();
    }
    void setScreen(const std::string& name) {
        screen = name;
        updateHead();
    }
    void updateHead() {
        const int n = std::snprintf(
            head.data(), head.size(), "  seed %llu, event %ld, screen %s\n  last %zu events:\n",
            static_cast<unsigned long long>(seed), event, screen.c_str(), count);
        headLength = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), head.size() - 1);
    }

    // Calls `out` with each piece of the report in order.
    template <typename Out>
    void pieces(const char* what, Out&& out) const {
        out("monkey: ", 8);
        out(what, std::strlen(what));
        out("\n", 1);
        out(head.data(), headLength);
        const std::size_t first = (next + kHistory - count) % kHistory;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = (first + i) % kHistory;
            out(lines[slot].data(), lengths[slot]);
        }
    }
    std::string report(const std::string& what) const {
        std::string text;
        pieces(what.c_str(), [&](const char* p, std::size_t n) { text.append(p, n); });
        return text;
    }
    // Async-signal-safe: write(2) of what is already formatted.
    void writeReport(const char* what) const {
        pieces(what, [](const char* p, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(STDERR_FILENO, p, n);
                if (w <= 0) return;
                p += w;
                n -= static_cast<std::size_t>(w);
            }
        });
    }
};

std::atomic<const Journal*> g_journal{nullptr};

extern "C" void onFatalSignal(int sig) {
    if (const Journal* journal = g_journal.load())
        journal->writeReport(sig == SIGABRT ? "aborted" : "crashed (fatal signal)");
    // The handler was installed with SA_RESETHAND: this ends the process as the signal would.
    std::raise(sig);
}

void onSanitizerDeath() {
    if (const Journal* journal = g_journal.load()) journal->writeReport("sanitizer finding");
}

void installCrashHandlers() {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) sigaction(sig, &action, nullptr);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(onSanitizerDeath);
}

// [SECTION] Memory

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long rssKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Heap in use, in kB. Resident size would mislead: under AddressSanitizer freed blocks sit in a
// quarantine of up to 256 MB before they are reused, and glibc keeps freed pages mapped.
long liveHeapKb() {
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// [SECTION] Drivers: where the events go and how a frame runs.

class Driver {
  public:
    virtual ~Driver() = default;
    virtual engine::Engine& engine() = 0;
    virtual host::DesktopHost& host() = 0;
    /// What the engine reported since the last call; the caller clears it.
    virtual std::vector<engine::TraceEvent>& trace() = 0;
    virtual std::vector<std::string>& errors() = 0;
    /// Game time in seconds.
    virtual double now() = 0;
    /// One frame of 1/60 s: the input sent since the last frame, the engine's step, the host.
    virtual void frame() = 0;
    virtual void touch(TouchPhase phase, Vec2 p, int id) = 0;
    virtual void keyRelease() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    /// Bytes of decoded sound kept for the effects' next plays (the window's mixer).
    virtual std::size_t heldSoundBytes() const { return 0; }
    /// The window was closed (or the process asked to stop): the run ends here.
    virtual bool closed() const { return false; }
};

engine::Application& application() {
    engine::Application* app = engine::Application::instance();
    assert(app && "the monkey sends the application to the background before it exists");
    return *app;
}

// Events go straight into the engine's input queue, on the headless backend.
class HeadlessDriver : public Driver {
  public:
    explicit HeadlessDriver(const Options& options) : harness_(harnessOptions(options)) {
        harness_.errors();  // missing files are reported, not fatal
        host_ = std::make_unique<host::DesktopHost>(harness_.engine(), host::AdMode::Off);
    }
    engine::Engine& engine() override { return harness_.engine(); }
    host::DesktopHost& host() override { return *host_; }
    std::vector<engine::TraceEvent>& trace() override { return harness_.trace().events; }
    std::vector<std::string>& errors() override { return harness_.errors(); }
    double now() override { return harness_.now(); }
    void frame() override {
        harness_.frames(1);
        host_->update(kFrame);
    }
    void touch(TouchPhase phase, Vec2 p, int id) override {
        harness_.engine().pushInput(engine::TouchEvent{phase, id, p});
    }
    void keyRelease() override { harness_.engine().pushInput(engine::KeyReleasedEvent{0}); }
    void enterBackground() override { application().applicationDidEnterBackground(); }
    void enterForeground() override { application().applicationWillEnterForeground(); }

  private:
    static engine::headless::HarnessOptions harnessOptions(const Options& options) {
        engine::headless::HarnessOptions ho;
        ho.seed = options.seed;
        if (!options.assets.empty()) ho.searchPaths = {options.assets};
        return ho;
    }
    engine::headless::Harness harness_;
    std::unique_ptr<host::DesktopHost> host_;
};

// The window's backend with links held back: a link the game opens is recorded in the trace (as
// every link is) but never handed to the desktop, so a long run starts no browser.
class HeldLinksBackend : public engine::Backend {
  public:
    explicit HeldLinksBackend(engine::sdl::SdlBackend& inner) : inner_(inner), links_(inner) {}
    engine::ImageLoader& images() override { return inner_.images(); }
    engine::SoundPlayer& sound() override { return inner_.sound(); }
    engine::FontMetrics& fonts() override { return inner_.fonts(); }
    engine::Platform& platform() override { return links_; }
    bool hasView() const override { return inner_.hasView(); }
    bool createView(const std::string& title, engine::Size design) override {
        return inner_.createView(title, design);
    }

  private:
    class HeldLinks : public engine::Platform {
      public:
        explicit HeldLinks(engine::sdl::SdlBackend& inner) : inner_(inner) {}
        bool openLink(const std::string&) override { return true; }
        void debugLog(const std::string& tag, const std::string& text) override {
            inner_.platform().debugLog(tag, text);
        }

      private:
        engine::sdl::SdlBackend& inner_;
    };
    engine::sdl::SdlBackend& inner_;
    HeldLinks links_;
};

// Keeps SDL's video and its GL library loaded until the process ends. The window's backend quits
// video when it closes, and the GL driver (Mesa's, under Xvfb) is unloaded with it; the blocks
// its globals still point at then look lost, and LeakSanitizer reports them at exit.
void holdVideoUntilExit() {
    static const bool held = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        (void)SDL_GL_LoadLibrary(nullptr);  // none (no GL): nothing to hold
        return true;
    }();
    (void)held;
}

// A real window run by the game's own window loop: every event is an SDL event pushed into SDL's
// queue, which the loop reads as it reads a player's (the input mapping from window points, the
// background on a minimised window); the loop steps the engine and the host, draws one frame in
// N as the game draws (only what changed) and presents it; sounds go to the mixer. The clock is
// virtual: the loop is stepped at frames of 1/60 s, as fast as they run.
class WindowDriver : public Driver {
  public:
    // Opens the window; `error` is set when there is no display.
    WindowDriver(const Options& options, std::string& error)
        : backend_(backendOptions(options)), drawEvery_(options.drawEvery) {
        // The monkey draws as fast as it can; waiting for the screen's refresh would pace it.
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        holdVideoUntilExit();
        if (!backend_.openDisplay(error)) return;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::string_view(driver) == "dummy" ||
            std::string_view(driver) == "offscreen") {
            error = std::string("SDL picked the '") + (driver ? driver : "?") +
                    "' video driver: the window mode needs a display (run it under Xvfb with "
                    "SDL_VIDEODRIVER=x11)";
            return;
        }
        engine::EngineOptions eo;
        eo.searchPaths = {options.assets.empty() ? std::string(BT_ASSETS_DIR) : options.assets};
        eo.random = engine::makeSeededRandom(options.seed);
        eo.trace = &trace_;
        eo.errorCapture = &errors_;
        engine_ = std::make_unique<engine::Engine>(heldLinks_, std::move(eo));
        backend_.setErrorSink([this](const std::string& line) { engine_->log().error(line); });
        host_ = std::make_unique<host::DesktopHost>(*engine_, host::AdMode::Off);
        windowId_ = SDL_GetWindowID(backend_.window());
    }
    ~WindowDriver() override {
        loop_.reset();
        host_.reset();
        engine_.reset();
    }
    bool ready() const { return engine_ != nullptr; }
    bool closed() const override {
        return loop_ && !loop_->running() &&
               loop_->result().end == engine::sdl::RunResult::End::WindowClosed;
    }

    engine::Engine& engine() override { return *engine_; }
    host::DesktopHost& host() override { return *host_; }
    std::vector<engine::TraceEvent>& trace() override { return trace_.events; }
    std::vector<std::string>& errors() override { return errors_; }
    double now() override { return engine_->time(); }

    void frame() override {
        // The loop starts once the game has made its view (the window at its size).
        if (!loop_) {
            engine::sdl::RunOptions ro;
            ro.frame = kFrame;
            ro.drawEvery = drawEvery_;
            loop_ =
                std::make_unique<engine::sdl::WindowLoop>(*engine_, backend_, nullptr, hooks(), ro);
        }
        if (!loop_->running()) return;
        ++frames_;
        (void)loop_->step(static_cast<double>(frames_) * kFrame);
    }

    // The mouse is touch 0; touch k > 0 is finger k - 1. A cancel is what a window sees when it
    // loses the focus mid-touch: every touch in progress is cancelled.
    void touch(TouchPhase phase, Vec2 p, int id) override {
        SDL_Event e{};
        if (phase == TouchPhase::Cancelled) {
            windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            return;
        }
        if (id == 0) {
            const Vec2 w = mapping().toWindow(p);
            const int x = static_cast<int>(std::lround(w.x)),
                      y = static_cast<int>(std::lround(w.y));
            if (phase == TouchPhase::Moved) {
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = windowId_;
                e.motion.state = SDL_BUTTON_LMASK;
                e.motion.x = x;
                e.motion.y = y;
                e.motion.xrel = x - mouseX_;
                e.motion.yrel = y - mouseY_;
            } else {
                e.type = phase == TouchPhase::Began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.windowID = windowId_;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = phase == TouchPhase::Began ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = x;
                e.button.y = y;
            }
            mouseX_ = x;
            mouseY_ = y;
        } else {
            // Finger events carry fractions of the window.
            const engine::sdl::ViewMapping m = mapping();
            const Vec2 w = m.toWindow(p);
            e.type = phase == TouchPhase::Began   ? SDL_FINGERDOWN
                     : phase == TouchPhase::Moved ? SDL_FINGERMOTION
                                                  : SDL_FINGERUP;
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = id - 1;
            e.tfinger.x = std::clamp(w.x / static_cast<float>(m.windowWidth), 0.0f, 1.0f);
            e.tfinger.y = std::clamp(w.y / static_cast<float>(m.windowHeight), 0.0f, 1.0f);
            e.tfinger.pressure = 1;
            e.tfinger.windowID = windowId_;
        }
        push(e);
    }
    void keyRelease() override {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.windowID = windowId_;
        e.key.state = SDL_RELEASED;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        push(e);
    }
    void enterBackground() override { windowEvent(SDL_WINDOWEVENT_MINIMIZED); }
    void enterForeground() override { windowEvent(SDL_WINDOWEVENT_RESTORED); }
    std::size_t heldSoundBytes() const override { return backend_.heldSoundBytes(); }

  private:
    static engine::sdl::BackendOptions backendOptions(const Options& options) {
        engine::sdl::BackendOptions bo;
        bo.windowWidth = options.windowWidth;
        bo.windowHeight = options.windowHeight;
        return bo;
    }
    // What a player's window gets from the game's own start (app/main.cpp): the host takes
    // input while it shows an overlay, runs after each step and draws over the game.
    engine::sdl::RunHooks hooks() {
        engine::sdl::RunHooks h;
        h.takeInput = [this](const engine::InputEvent& e) { return host_->takeInput(e); };
        h.update = [this](double dt) { host_->update(dt); };
        h.drawOverlay = [this](engine::Renderer& r) { host_->draw(r); };
        h.overlays = [this] { return host_->overlays(); };
        return h;
    }
    // Where the design area lies in the window as it is now (the loop letterboxes it).
    engine::sdl::ViewMapping mapping() const {
        engine::sdl::ViewMapping m;
        m.design = engine_->sceneManager().getWinSize();
        m.letterbox = true;
        SDL_GetWindowSize(backend_.window(), &m.windowWidth, &m.windowHeight);
        return m;
    }
    void windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId_;
        e.window.event = static_cast<Uint8>(id);
        push(e);
    }
    void push(SDL_Event& e) {
        e.common.timestamp = SDL_GetTicks();
        if (SDL_PushEvent(&e) < 0) {
            throw std::runtime_error(std::string("SDL_PushEvent failed: ") + SDL_GetError());
        }
    }

    engine::sdl::SdlBackend backend_;
    const int drawEvery_;
    std::uint64_t frames_ = 0;
    HeldLinksBackend heldLinks_{backend_};
    engine::RecordingTrace trace_;
    std::vector<std::string> errors_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<host::DesktopHost> host_;
    std::unique_ptr<engine::sdl::WindowLoop> loop_;
    Uint32 windowId_ = 0;
    int mouseX_ = 0, mouseY_ = 0;
};

// [SECTION] The run.

class Monkey {
  public:
    explicit Monkey(const Options& options)
        : options_(options), rng_(options.seed * 0x9E3779B97F4A7C15ull + 1) {
        journal_.seed = options.seed;
        journal_.updateHead();
        g_journal.store(&journal_);
        installCrashHandlers();
    }
    ~Monkey() {
        g_journal.store(nullptr);
        app_.reset();
        host_bridge::setHost(nullptr);
    }
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    Result run() {
        try {
            if (!start()) return result_;
            while (journal_.event < options_.events && result_.ok) {
                if (driver_->closed()) {
                    result_.stoppedEarly = true;
                    break;
                }
                journal_.setEvent(journal_.event + 1);
                if (options_.tourEvery > 0 && journal_.event % options_.tourEvery == 0) {
                    tour();
                } else {
                    randomEvent();
                }
                settle(uniform(1, 20));
                if (options_.afterEvent) options_.afterEvent(journal_.event, driver_->engine());
                if (auto problem = check(); !problem.empty()) {
                    result_.ok = false;
                    result_.report = journal_.report(problem);
                }
            }
        } catch (const std::exception& e) {
            result_.ok = false;
            result_.report = journal_.report(std::string("exception: ") + e.what());
        }
        result_.events = journal_.event;
        result_.gameSeconds = earlierRuns_ + (driver_ ? driver_->now() : 0);
        result_.distinctScreens = static_cast<int>(screens_.size());
        result_.peakRssKb = peakRssKb();
        return result_;
    }

  private:
    bool start() {
        resetSharedState();
        if (options_.window) {
            std::string error;
            auto window = std::make_unique<WindowDriver>(options_, error);
            if (!window->ready()) {
                result_.ok = false;
                result_.setupError = "no display: " + error;
                return false;
            }
            driver_ = std::move(window);
        } else {
            driver_ = std::make_unique<HeadlessDriver>(options_);
        }
        host_bridge::setHost(&driver_->host());
        ++runs_;
        freshRun_ = true;
        app_.reset(gameStartHook());
        app_->applicationDidFinishLaunching();
        settle(2);
        lastAnswer_ = driver_->now();
        return true;
    }

    // Runs frames and reads what happened in them.
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            driver_->frame();
            if (driver_->host().isShowingGate()) {
                // A web page waits behind the host's grown-up gate, which a child cannot pass:
                // a grown-up sends it away with the back key at once.
                journal_.add("a grown-up closes the gate");
                (void)driver_->host().takeInput(engine::KeyReleasedEvent{});
            }
            if (driver_->host().isShowingParade()) {
                // The video button's parade takes every input and ends with the first tap.
                journal_.add("the parade ends");
                (void)driver_->host().takeInput(engine::KeyReleasedEvent{});
            }
            readTrace();
            if (driver_->engine().sceneManager().hasEnded()) restartAfterQuit();
        }
    }

    void readTrace() {
        auto& events = driver_->trace();
        const double now = driver_->now();
        for (const auto& e : events) {
            if (e.ev == "scene") {
                journal_.setScreen(e.get("name"));
                screens_.insert(journal_.screen);
                ++result_.screensVisited;
                if (journal_.screen == "main_Screen")
                    mainScreenDue_ = now + 1.0;
                else
                    freshRun_ = false;
            }
            if (e.ev == "sound" || e.ev == "scene" || e.ev == "host" || e.ev == "link" ||
                e.ev == "gate" || e.ev == "parade" || e.ev == "store" || e.ev == "stop_sounds") {
                lastAnswer_ = now;
            }
        }
        events.clear();
        driver_->errors().clear();
    }

    // The main screen's key release quits; the child presses on, as a parent would restart.
    void restartAfterQuit() {
        journal_.add("application ended; starting again");
        earlierRuns_ += driver_->now();
        app_.reset();
        host_bridge::setHost(nullptr);
        driver_.reset();
        start();
    }

    std::string check() {
        const double now = driver_->now();
        if (tappedSinceAnswer_ >= 20 && now - lastAnswer_ > options_.stuckSeconds) {
            return "the screen stopped answering for " +
                   std::to_string(static_cast<int>(now - lastAnswer_)) + " s of game time";
        }
        if (mainScreenDue_ > 0 && now >= mainScreenDue_ && journal_.screen == "main_Screen") {
            mainScreenDue_ = 0;
            MainScreenVisit visit;
            visit.event = journal_.event;
            visit.screensSeen = static_cast<int>(screens_.size());
            visit.liveNodes = engine::Engine::liveNodeCount();
            visit.heapKb = liveHeapKb() - ownRecordKb();
            visit.rssKb = rssKb();
            visit.cachedKb = static_cast<long>(
                (driver_->engine().textures().spareBytes() + driver_->heldSoundBytes()) / 1024);
            visit.run = runs_;
            visit.fresh = freshRun_;
            freshRun_ = false;
            result_.mainVisits.push_back(visit);
            if (mainNodes_ == 0) {
                mainNodes_ = visit.liveNodes;
            } else if (visit.liveNodes > mainNodes_) {
                return "live nodes grew across returns to the main screen: " +
                       std::to_string(mainNodes_) + " -> " + std::to_string(visit.liveNodes);
            }
            if (auto problem = checkHeapFloor(visit); !problem.empty()) return problem;
            // Each run of the application starts from the same heap: what one run leaves
            // behind adds up over the restarts. The first run also pays for what loads once per
            // process (the display's and the driver's own state), so the second is the mark.
            if (visit.fresh && visit.run == 2) startHeap_ = visit.heapKb;
            if (visit.fresh && startHeap_ > 0 && visit.heapKb > startHeap_ + 16 * 1024) {
                return "heap at the start of a run grew across restarts: " +
                       std::to_string(startHeap_) + " kB -> " + std::to_string(visit.heapKb) +
                       " kB";
            }
        }
        return {};
    }

    // The monkey's own record of visits, in kB: it grows with the run, and is no part of the
    // game's heap.
    long ownRecordKb() const {
        return static_cast<long>(result_.mainVisits.capacity() * sizeof(MainScreenVisit) / 1024);
    }

    // Within one run the heap on the main screen moves with what the caches hold as the child
    // left the last screen; its floor, the lowest of the last kFloorVisits returns, does not.
    // Once every screen has been seen, the floor of the run's first returns is the mark, and
    // each later floor is compared with it: a floor that rises is memory every round leaves.
    std::string checkHeapFloor(const MainScreenVisit& visit) {
        if (visit.screensSeen < kScreens) return {};
        if (visit.run != floorRun_) {
            floorRun_ = visit.run;
            recentCount_ = 0;
            firstFloorKb_ = -1;
        }
        // The pictures kept spare come and go with the screens last seen, within their budget;
        // the mixer keeps each sound once it has played. Neither is memory left behind.
        recentHeapKb_[recentNext_] = visit.heapKb - visit.cachedKb;
        recentNext_ = (recentNext_ + 1) % kFloorVisits;
        recentCount_ = std::min(recentCount_ + 1, kFloorVisits);
        if (recentCount_ < kFloorVisits) return {};
        const long floor = *std::min_element(recentHeapKb_.begin(), recentHeapKb_.end());
        if (firstFloorKb_ < 0) {
            firstFloorKb_ = floor;
            return {};
        }
        ++result_.heapFloorComparisons;
        result_.heapFloorRiseKb = std::max(result_.heapFloorRiseKb, floor - firstFloorKb_);
        if (floor > firstFloorKb_ + kFloorRiseLimitKb) {
            return "heap grew across returns to the main screen: the lowest of " +
                   std::to_string(kFloorVisits) + " returns rose from " +
                   std::to_string(firstFloorKb_) + " kB to " + std::to_string(floor) + " kB";
        }
        return {};
    }

    // [SECTION] Events.

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float uniformf(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    Vec2 anywhere() { return {uniformf(0, kDesignWidth), uniformf(0, kDesignHeight)}; }

    // Pictures of the running scene a child could aim at: visible, not transparent, on screen,
    // and not under an opaque picture over the whole screen (a popup's backdrop): a child sees
    // only what is drawn after it.
    std::vector<Vec2> targets() {
        std::vector<Vec2> out;
        auto* scene = driver_->engine().sceneManager().getRunningScene();
        if (!scene) return out;
        collect(scene, out);
        return out;
    }
    void collect(engine::Node* node, std::vector<Vec2>& out) {
        if (!node->isVisible()) return;
        if (std::string_view(node->kind()) == "picture" && node->getOpacity() > 0) {
            if (coversTheScreen(node)) out.clear();  // drawn in order: all so far is under it
            const Vec2 c = engine::headless::worldCentre(node);
            if (c.x >= 0 && c.x <= kDesignWidth && c.y >= 0 && c.y <= kDesignHeight &&
                node->getBoundingBox().size.width > 0) {
                out.push_back(c);
            }
        }
        for (auto* child : node->getChildren()) collect(child, out);
    }
    static bool coversTheScreen(const engine::Node* node) {
        if (node->getOpacity() < 255) return false;
        const engine::Size size = node->getContentSize();
        const engine::Rect box =
            node->nodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
        return box.minX() <= 0 && box.minY() <= 0 && box.maxX() >= kDesignWidth &&
               box.maxY() >= kDesignHeight;
    }
    Vec2 aim() {
        auto t = targets();
        if (t.empty()) return anywhere();
        Vec2 p = t[static_cast<std::size_t>(uniform(0, static_cast<int>(t.size()) - 1))];
        return {p.x + uniformf(-8, 8), p.y + uniformf(-8, 8)};
    }

    static std::string at(Vec2 p) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", static_cast<double>(p.x),
                      static_cast<double>(p.y));
        return buf;
    }

    // Touch began, then ended 0.05 s later at the same point.
    void tap(Vec2 p) {
        driver_->touch(TouchPhase::Began, p, 0);
        settle(3);
        driver_->touch(TouchPhase::Ended, p, 0);
        settle(1);
    }
    // Began at `from`, a move every frame along the line, ended at `to`.
    void drag(Vec2 from, Vec2 to, double seconds) {
        driver_->touch(TouchPhase::Began, from, 0);
        settle(1);
        const int n = std::max(1, static_cast<int>(std::lround(seconds / kFrame)));
        for (int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            driver_->touch(TouchPhase::Moved, from + (to - from) * t, 0);
            settle(1);
        }
        driver_->touch(TouchPhase::Ended, to, 0);
        settle(1);
    }

    void randomEvent() {
        const int roll = uniform(1, 100);
        if (roll <= 45) {
            const Vec2 p = aim();
            journal_.add("tap button " + at(p));
            tap(p);
            ++tappedSinceAnswer_;
        } else if (roll <= 55) {
            const Vec2 p = anywhere();
            journal_.add("tap " + at(p));
            tap(p);
        } else if (roll <= 68) {
            const Vec2 from = aim(), to = uniform(0, 1) ? aim() : anywhere();
            const double seconds = uniformf(0.05f, 1.0f);
            journal_.add("drag " + at(from) + " -> " + at(to));
            drag(from, to, seconds);
        } else if (roll <= 74) {
            burst();
        } else if (roll <= 79) {
            const Vec2 from = aim(), to = anywhere();
            journal_.add("cancel " + at(from) + " -> " + at(to));
            driver_->touch(TouchPhase::Began, from, 0);
            settle(uniform(1, 10));
            driver_->touch(TouchPhase::Moved, to, 0);
            settle(uniform(1, 5));
            driver_->touch(TouchPhase::Cancelled, to, 0);
        } else if (roll <= 83) {
            // On the main screen the back key quits; a child seldom means that.
            if (journal_.screen == "main_Screen" && uniform(1, 10) > 2) return;
            journal_.add("key release");
            driver_->keyRelease();
            settle(1);
        } else if (roll <= 85) {
            journal_.add("background / foreground");
            driver_->enterBackground();
            settle(uniform(1, 30));
            driver_->enterForeground();
        } else if (roll <= 87) {
            journal_.add("host grants AllowApplovin");
            driver_->engine().store().setBool(host_bridge::kAllowApplovin, true);
        } else {
            const int frames = uniform(6, 180);
            journal_.add("wait " + std::to_string(frames) + " frames");
            settle(frames);
        }
        if (roll <= 55 && lastAnswer_ >= driver_->now() - 1.0) tappedSinceAnswer_ = 0;
    }

    // Several fingers at once, lifted in a random order.
    void burst() {
        const int fingers = uniform(2, 5);
        std::vector<std::pair<int, Vec2>> down;
        std::string line = "burst";
        for (int id = 1; id <= fingers; ++id) {
            const Vec2 p = uniform(0, 1) ? aim() : anywhere();
            down.emplace_back(id, p);
            driver_->touch(TouchPhase::Began, p, id);
            line += " " + at(p);
        }
        journal_.add(line);
        settle(uniform(0, 3));
        for (auto& [id, p] : down)
            driver_->touch(TouchPhase::Moved, p + Vec2{uniformf(-30, 30), uniformf(-30, 30)}, id);
        std::shuffle(down.begin(), down.end(), rng_);
        for (auto& [id, p] : down) {
            driver_->touch(uniform(0, 4) == 0 ? TouchPhase::Cancelled : TouchPhase::Ended, p, id);
            settle(uniform(0, 2));
        }
    }

    // [SECTION] The walk through every mode, on purpose.

    void tapPicture(const std::string& picture) {
        auto* scene = driver_->engine().sceneManager().getRunningScene();
        engine::Node* node = scene ? engine::headless::findPicture(scene, picture) : nullptr;
        if (!node) return;
        const Vec2 p = engine::headless::worldCentre(node);
        journal_.add("tour: tap \"" + picture + "\" " + at(p));
        tap(p);
    }

    void tour() {
        journal_.add("tour: back to the main screen");
        driver_->engine().sceneManager().replaceScene(routeScene(Route::Main));
        settle(150);
        driver_->engine().store().setBool(host_bridge::kAllowApplovin, false);
        for (int mode = 1; mode <= 5; ++mode) {
            tapPicture("paly button.png");
            settle(150);
            if (isLockedMode(mode)) {
                tapPicture(levelPicture(mode));  // a locked mode asks the host
                driver_->engine().store().setBool(host_bridge::kAllowApplovin, true);
                settle(10);
            }
            tapPicture(levelPicture(mode));
            settle(240);
            for (int i = 0; i < 10; ++i) {
                const Vec2 p = aim();
                journal_.add("tour: tap " + at(p));
                tap(p);
                settle(uniform(10, 60));
            }
            if (mode == 4) {  // into the balloon game and a while of it
                tapPicture("card_paly button.png");
                settle(300);
                for (int i = 0; i < 10; ++i) {
                    const Vec2 p = aim();
                    journal_.add("tour: tap " + at(p));
                    tap(p);
                    settle(30);
                }
            }
            driver_->engine().sceneManager().replaceScene(routeScene(Route::Main));
            settle(120);
        }
        lastAnswer_ = driver_->now();
        tappedSinceAnswer_ = 0;
    }

    static std::string levelPicture(int mode) { return "level_" + std::to_string(mode) + ".png"; }

    Options options_;
    std::mt19937_64 rng_;
    Journal journal_;
    Result result_;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<GameApplication> app_;
    std::set<std::string> screens_;
    double lastAnswer_ = 0;
    double earlierRuns_ = 0;  // game time of runs that ended with the application
    int tappedSinceAnswer_ = 0;
    double mainScreenDue_ = 0;
    int runs_ = 0;           // runs of the application so far (the child restarts it after a quit)
    bool freshRun_ = false;  // this run has shown only the main screen and read no memory yet
    std::size_t mainNodes_ = 0;
    std::array<long, kFloorVisits> recentHeapKb_{};  // the last returns' heap, a ring
    int recentNext_ = 0;
    int recentCount_ = 0;
    int floorRun_ = 0;        // the run the ring is of
    long firstFloorKb_ = -1;  // the run's first floor; -1: not yet
    long startHeap_ = 0;      // at the first visit of the second run
};

}  // namespace

Result run(const Options& options) {
    return Monkey(options).run();
}

}  // namespace monkey
