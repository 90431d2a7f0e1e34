#pragma once
// The monkey run: drives the whole game with a seeded stream of taps, drags, multi-touch
// bursts, cancels, key releases and background/foreground switches, and stops with a clear
// report when the game crashes, throws, stops answering or grows. Headless on the engine's
// input queue, or in a real window with the events going through SDL's own queue.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace monkey {

struct Options {
    std::uint64_t seed = 1;
    long events = 10000;       // input events to send, at least 1
    int tourEvery = 2000;      // every so many events, walk through every mode on purpose; 0: never
    double stuckSeconds = 30;  // game time a screen may go without answering
    std::string assets;        // empty: the bundled pack
    /// A real window (it needs a display: Xvfb will do) run by the game's own window loop, with
    /// the SDL renderer and the mixer; the events are pushed into SDL's event queue and reach
    /// the game as a player's do. The clock is still virtual: frames of 1/60 s, as fast as they
    /// run.
    bool window = false;
    int windowWidth = 384;  // pixels; the design area is fitted into the window (letterboxed)
    int windowHeight = 512;
    /// The window draws and presents one frame in this many (the engine steps every frame):
    /// drawing dominates a window run, and a long run can sample it.
    int drawEvery = 1;
    /// Called after each event with the running engine. Tests inject faults through it; the
    /// command line cannot set it.
    std::function<void(long event, engine::Engine&)> afterEvent;
};

/// Live memory, read one second after each arrival on the main screen.
struct MainScreenVisit {
    long event = 0;
    int screensSeen = 0;  // distinct screens reached before this visit
    std::size_t liveNodes = 0;
    long heapKb = 0;    // heap in use less the monkey's own record (sanitizers: their count)
    long rssKb = 0;     // resident size
    long cachedKb = 0;  // of that heap: pictures kept spare and sounds kept, for a comeback
    int run = 0;        // which run of the application (1, 2, ...: the child restarts it on a quit)
    bool fresh = false;  // the run's first visit, with no other screen shown since its start
};

struct Result {
    bool ok = true;
    long events = 0;
    double gameSeconds = 0;
    int screensVisited = 0;  // scene switches
    int distinctScreens = 0;
    long peakRssKb = 0;
    std::vector<MainScreenVisit> mainVisits;
    /// Comparisons of the heap's floor on the main screen within a run (the lowest of the last
    /// eight returns against the run's first such floor), and the largest rise they found.
    int heapFloorComparisons = 0;
    long heapFloorRiseKb = 0;
    std::string report;         // what went wrong, with the seed, event number, screen, last events
    std::string setupError;     // the run could not start (no display): nothing was played
    bool stoppedEarly = false;  // the window was closed, or the process told to stop
};

/// Reads the command line (without the program name). False with `error` set to one line when
/// an option is unknown, lacks its value or has a value that is not what it takes.
[[nodiscard]] bool parseOptions(const std::vector<std::string>& args, Options& options,
                                std::string& error);

/// The options, one a line, for --help and for an error.
extern const char* const kUsage;

/// Runs the monkey in this process. A crash or a sanitizer finding prints the same report from
/// a handler before the process dies.
Result run(const Options& options);

}  // namespace monkey
