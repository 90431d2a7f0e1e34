#pragma once
// Runs the engine under a script: headless on a virtual clock of fixed frames, or in a window
// on the wall clock (window_loop.h). Both take screenshots and scene dumps on an off-screen
// software renderer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script.h"
#include "engine/sdl/rest.h"

namespace engine {
class Engine;
class Node;
class Renderer;
}  // namespace engine

namespace engine::sdl {

class FontLibrary;
class Offscreen;
class WindowLoop;

/// What the caller adds to each frame (the desktop host, in the game binary). Every hook may be
/// left empty.
struct RunHooks {
    /// Offered each input event before the game: true when the caller takes it (an overlay of
    /// its own answers it), and the game does not get it.
    std::function<bool(const InputEvent&)> takeInput;
    /// Called after each engine step with the frame's seconds.
    std::function<void(double dt)> update;
    /// Draws on top of the game within the same frame.
    std::function<void(Renderer&)> drawOverlay;
    /// The trees drawOverlay draws, for scene dumps.
    std::function<std::vector<const Node*>()> overlays;
    /// A close request (the window manager's close, Ctrl+Q): true when the caller takes it and
    /// the run goes on; empty or false: the run ends.
    std::function<bool()> askToClose;
    /// Called with the window's loop once it runs, and with null before it goes: for a caller
    /// that changes the sound or full screen itself (the grown-ups' corner).
    std::function<void(WindowLoop*)> windowLoop;
    /// Background and foreground; empty: the application object's own calls.
    std::function<void()> enterBackground;
    std::function<void()> enterForeground;
};

struct RunOptions {
    std::string shotsDir;       // folder for shot and dump files given as relative names
    double frame = 1.0 / 60.0;  // seconds per frame of the virtual clock
    double tail = 1.0;          // the run ends this long after the last command
    int drawEvery = 1;          // window runs draw (and present) one frame in this many
    RestRule rest{0};           // when a window run rests; by default it never does
};

/// How a run ended.
struct RunResult {
    enum class End { Quit, ApplicationEnded, ScriptDone, WindowClosed };
    End end = End::ScriptDone;
    double seconds = 0;  // seconds from launch when it ended
    std::uint64_t frames = 0;
    int failedOutputs = 0;  // shots, dumps and the last store write that could not be written
};

/// Plays a script against an engine: touches, keys, store writes, background and foreground at
/// their times, and screenshots and dumps of the frame drawn at their times.
///
/// Times are seconds from launch. A command runs at the first frame that starts at or after its
/// time; its input goes into that frame's step, and a shot or dump shows that frame once
/// stepped. While the run is in the background the engine's loop stands still but the script's
/// clock goes on; the trace is stamped with the script's clock, so its times match the script.
class ScriptPlayer {
  public:
    /// The player keeps its own copy of the script (move one in to spare the copy).
    ScriptPlayer(Engine& engine, FontLibrary& fonts, script::Script script, RunHooks hooks,
                 RunOptions options);
    ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    /// Runs commands due at `now`, then one engine step of `dt` (ending at now + dt), then the
    /// frame's shots and dumps. Returns false once the run is over.
    bool frame(double now, double dt);
    /// Headless: frames of the virtual clock, as fast as they go, until the run is over.
    RunResult runHeadless();
    /// Takes a screenshot of the current state now (the frame as the engine draws it).
    [[nodiscard]] bool shot(const std::string& file, std::string& error);
    RunResult result() const { return result_; }
    /// Pushes an input event unless the hooks block input.
    void input(const InputEvent& event);
    /// Input events offered so far (the script's and the window's, taken by the hooks or not).
    std::uint64_t inputs() const { return inputs_; }
    /// The clock the trace is stamped with.
    double clock() const { return clock_; }
    /// Sends the application to the background, or brings it back (through the hooks).
    void toBackground();
    void toForeground();

  private:
    void execute(const script::Step& step, std::vector<const script::Line*>& outputs);
    std::string outputPath(const std::string& name) const;

    Engine& engine_;
    FontLibrary& fonts_;
    RunHooks hooks_;
    RunOptions options_;
    script::Timeline timeline_;
    double end_ = 0;
    double clock_ = 0;
    bool quit_ = false;
    std::uint64_t inputs_ = 0;
    std::unique_ptr<Offscreen> offscreen_;
    RunResult result_;
};

}  // namespace engine::sdl
