#pragma once
// The game in a desktop window: one frame at a time (WindowLoop::step, which a browser's
// animation callback can drive as well), and the desktop driver that paces those frames.

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/script.h"
#include "engine/sdl/desktop_settings.h"
#include "engine/sdl/input_mapping.h"
#include "engine/sdl/script_runner.h"

namespace engine::sdl {

class SdlBackend;
class SdlRenderer;
class X11InputWatch;
class X11Present;

/// A drawer for the backend's window: through its GPU renderer where it has one, else in
/// software into `into` (the window's pixels as X11Present shares them) or, without it, the
/// backend's windowSurface(), with `software` set to the renderer made for that (the caller's
/// to destroy, after the drawer). Null when neither can be made.
std::unique_ptr<SdlRenderer> makeWindowDrawer(SdlBackend& backend, Size design,
                                              SDL_Renderer*& software, SDL_Surface* into = nullptr);

/// One window run. Each step polls SDL's events (touches and the back keys to the game; F11
/// full screen, Ctrl+Q quit, M mute to the window), runs one engine frame and draws only what
/// changed: into the window's surface, pushing only the changed rectangles, when drawing is
/// done in software (on X11 without waiting for the server, see X11Present; else, saying so
/// in one line, through SDL); through the GPU renderer, presenting only a changed frame,
/// otherwise.
/// The picture keeps the design's shape in any window size (letterboxed); once a new window
/// size or full screen is drawn, the trace gets a "window" event (width, height, fullscreen).
/// Minimising or hiding
/// the window sends the application to the background; restoring brings it back. An optional
/// script runs on the wall clock.
class WindowLoop {
  public:
    /// `settings` gives the starting volume and mute; finish() writes the window's state back.
    WindowLoop(Engine& engine, SdlBackend& backend, const script::Script* script, RunHooks hooks,
               RunOptions options, DesktopSettings settings = {});
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    /// The longest time one step advances the game, in seconds: a stall (a dragged window, a
    /// slow disk) counts as this much at most.
    static constexpr double kLongestStep = 0.25;

    /// One frame at `now`, seconds of the wall clock since the run began. Never waits.
    /// Returns false once the run is over (window closed, application ended, script done).
    bool step(double now);
    /// The application is in the background: no frame runs until the window comes back.
    bool inBackground() const { return background_; }
    /// The last step presented a frame through a renderer that waits for the display's
    /// refresh.
    bool presentedWithVsync() const { return presented_ && vsync_; }
    /// Seconds between frames (the scene manager's interval; 1/60 when it has none).
    double interval() const;
    /// Seconds from the last step to the next while the window rests (the run's RestRule, from
    /// its last input: a touch, a click, a key, the window shown or changed, a script's
    /// command); 0 while it does not: it steps every interval(). A sound playing holds the rest
    /// off, and so does a window whose input cannot wake the sleep between steps.
    double restPace() const;
    /// Sleeps until `until`; where SDL's connection is watched, the sleep also tells the next
    /// step whether anything came for it meanwhile, so that step asks nothing more. With
    /// `wakeOnInput` (a resting window), whatever comes ends the sleep at once: returns true
    /// then.
    bool sleepUntil(std::chrono::steady_clock::time_point until, bool wakeOnInput = false);
    RunResult result() const { return result_; }
    /// False once the run is over (step has returned false).
    bool running() const { return running_; }
    /// Seconds of the run so far (the clock the trace is stamped with).
    double clock() const { return clock_; }

    bool isFullscreen() const;
    void setFullscreen(bool on);
    bool isMuted() const { return settings_.muted; }
    void setMuted(bool muted);
    int volume() const { return settings_.volume; }
    /// 0 to 100, of every sound.
    void setVolume(int volume);
    /// The settings as they stand: the window's size and place (as last seen outside full
    /// screen), full screen, volume and mute; the rest as they were given.
    DesktopSettings settings() const;
    /// Draws the frame as it stands again from nothing and shows all of it (the page's tests
    /// compare that with what the frames drew piece by piece).
    void redrawWhole();
    /// The drawer (for tests and benchmarks); null before the first frame.
    SdlRenderer* drawer() { return drawer_.get(); }

  private:
    // A close request the hooks take (kiosk mode asks a grown-up first).
    bool closeRefused();
    void handle(const SDL_Event& e);
    void end(RunResult::End how);
    void draw();
    void makeDrawer();
    // From now on frames go through SDL's window surface, for the reason given.
    void pushThroughSdl(const std::string& why);
    void updateTitle();
    void rememberGeometry();

    Engine& engine_;
    SdlBackend& backend_;
    SDL_Window* window_;
    script::Script empty_;
    std::unique_ptr<ScriptPlayer> player_;
    RunHooks hooks_;
    int drawEvery_;  // draw one frame in this many
    RestRule rest_;
    double now_ = 0;                // the last step's time
    double lastInput_ = 0;          // when the last input came, as now_
    std::uint64_t inputsSeen_ = 0;  // the player's inputs() as last seen
    std::uint64_t frames_ = 0;      // frames run
    DesktopSettings settings_;
    InputTranslator translator_;
    std::vector<InputEvent> events_;
    std::unique_ptr<X11Present> present_;   // the window's pixels shared with X, when used
    std::unique_ptr<X11InputWatch> input_;  // SDL's connection, when it can be watched
    std::uint64_t pumped_ = 0;              // the frame SDL's events were last pumped in
    bool pushX11_ = true;                   // until it fails once
    SDL_Renderer* software_ = nullptr;      // ours: draws into the window's surface
    std::unique_ptr<SdlRenderer> drawer_;
    RunResult result_;
    double clock_ = 0;
    double last_ = 0;
    bool started_ = false;
    bool running_ = true;
    bool background_ = false;
    bool presented_ = false;
    bool vsync_ = false;
    bool surfaceLost_ = true;
    int shownWidth_ = 0, shownHeight_ = 0;  // as the trace last told
    bool shownFullscreen_ = false;
};

/// The driver. On the desktop (desktop_loop.cpp) it steps a WindowLoop until the run is over,
/// waiting between frames for the display's refresh where the renderer offers it, else until the
/// next frame is due (no busy waiting); `settings` comes back with the window's state for the
/// next start. In the browser (web_loop.cpp) it hands the steps to the browser's frame callback
/// and never returns.
RunResult runWindow(Engine& engine, SdlBackend& backend, const script::Script* script,
                    RunHooks hooks, RunOptions options, DesktopSettings* settings = nullptr);

}  // namespace engine::sdl
