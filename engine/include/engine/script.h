#pragma once
// Scripts of timed input for scripted runs: one command a line, "#" comments, times in seconds
// from launch, coordinates in design units. Parsing touches no device, so it can be tested and
// fuzzed on its own.
//
//   at T tap X Y            touch began at T, ended 0.05 s later at the same point
//   at T down|move|up|cancel X Y
//   at T drag X1 Y1 X2 Y2 SECONDS
//   at T key                a key released
//   at T background | foreground | quit
//   at T store KEY true|false
//   at T shot FILE.png      the frame drawn at T, full design size
//   at T dump FILE.json     the running scene's tree

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/input.h"

namespace engine::script {

/// What one script line asks for.
enum class Command {
    Tap,
    Down,
    Move,
    Up,
    Cancel,
    Drag,
    Key,
    Background,
    Foreground,
    Store,
    Shot,
    Dump,
    Quit
};

/// The command word of a line ("tap", "drag", ...).
const char* commandName(Command command);

/// One parsed line.
struct Line {
    int number = 0;   // 1-based line number in the script
    double time = 0;  // seconds from launch
    Command command = Command::Quit;
    Vec2 from;           // tap/down/move/up/cancel point; drag start
    Vec2 to;             // drag end
    double seconds = 0;  // drag duration
    std::string name;    // store key, or the file of shot and dump
    bool value = false;  // store value
};

/// The limits a line must keep: longer runs or far-away points are mistakes, not plans.
inline constexpr double kMaxTime = 3600;  // seconds from launch
inline constexpr double kMaxDragSeconds = 60;
inline constexpr float kMaxCoordinate = 100000;  // design units, either sign
/// A tap's touch ends this long after it began.
inline constexpr double kTapSeconds = 0.05;

/// A whole script, lines in the order written (times never go backwards).
struct Script {
    std::vector<Line> lines;
};

/// Parses a script. On the first bad line returns nullopt and sets `error` to
/// "script:LINE: what is wrong"; nothing of a bad script is ever run.
std::optional<Script> parse(std::string_view text, std::string& error);
/// Reads and parses a file; an unreadable file gives "script: cannot read FILE: reason".
std::optional<Script> load(const std::string& path, std::string& error);

/// One primitive step of a script on its timeline: a tap becomes a began and an ended touch,
/// a drag a began, a move per frame and an ended touch.
struct Step {
    double time = 0;             // seconds from launch
    const Line* line = nullptr;  // the script line it comes from (in the timeline's own script)
    bool isTouch = false;
    TouchEvent touch{TouchPhase::Began, 0, {}};
};

/// A script's steps in time order for frames of `frame` seconds, laid out as they are taken:
/// the timeline owns its script and keeps one cursor for each line under way, never the steps
/// of a whole drag, so its memory follows the script's size whatever the drags' lengths. Steps
/// at the same moment keep the order of their lines. The touches of taps and drags use touch
/// id 0, as the mouse does.
class Timeline {
  public:
    Timeline(Script script, double frame);
    Timeline(const Timeline&) = delete;  // steps point into the script it owns
    Timeline& operator=(const Timeline&) = delete;

    /// True when every step has been taken.
    bool done() const { return active_.empty() && nextLine_ == order_.size(); }
    /// The time of the next step (a programmer mistake to ask when done()).
    double nextTime() const;
    /// Takes the next step.
    Step take();
    /// The time of the last step; 0 for an empty script.
    double lastTime() const { return lastTime_; }
    const Script& script() const { return script_; }

  private:
    struct Cursor {
        double time;        // of the line's next step
        std::size_t index;  // the line's place in the script
        std::int64_t step;  // the line's next step, 0 first
    };
    std::int64_t stepsOf(const Line& line) const;
    double timeOf(const Line& line, std::int64_t step) const;
    void activate();

    Script script_;
    double frame_;
    std::vector<std::size_t> order_;  // the lines by start time, then place
    std::size_t nextLine_ = 0;        // in order_: the first line not yet under way
    std::vector<Cursor> active_;      // a heap, earliest (time, place) on top
    double lastTime_ = 0;
};

}  // namespace engine::script
