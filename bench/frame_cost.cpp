// Start-up and per-frame costs of the game as it runs on the SDL backend, drawing with SDL's
// software renderer into a 768 × 1024 surface (the renderer headless runs and screenshots use).
//
// - BM_StartToFirstFrame: from nothing to the first drawn frame of the main screen: the backend,
//   the engine, the desktop host, the application's launch, one frame's step and its drawing
//   (goal: under 150 ms with a warm file cache).
// - BM_BusiestFrame/<moment>: one frame (update + draw) at the busiest moment of a screen,
//   reached by playing the tour's own input (tools/tour/tour.script, seed 7) or a script of the
//   same kind; the celebrations are measured around their peak balloon count, found by a first
//   pass over the whole celebration. Goal: under 4 ms, a quarter of a 60 Hz frame (16.7 ms).
// - BM_TourDecodes: the pictures decoded from their files over the whole tour, drawn.
// - BM_TourSlowestFrame: the slowest frame (update + full redraw) of the whole tour as its script
//   plays it, first visits of every screen included (goal: none over 4 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_application.h"
#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/script.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/script_runner.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture_cache.h"
#include "host/desktop_host.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr std::uint64_t kSeed = 7;  // the tour's seed
const std::string kTourScript = std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script";

// Balloons carry tags from 9000000 up.
bool isBalloon(const engine::Node* n) {
    return n->getTag() >= 9000000 && n->getTag() < 10000000;
}

int countBalloons(const engine::Node* n) {
    int count = isBalloon(n) ? 1 : 0;
    if (!isBalloon(n)) {
        for (const engine::Node* c : n->getChildren()) count += countBalloons(c);
    }
    return count;
}

/// The SDL backend, with the time its pictures take to decode on the thread that runs the
/// frames counted (what of a slow frame was decoding; decodes ahead, on other threads, are not
/// counted).
class TimedBackend : public engine::Backend, public engine::ImageLoader {
  public:
    explicit TimedBackend(engine::sdl::SdlBackend& backend)
        : backend_(backend), frameThread_(std::this_thread::get_id()) {}
    engine::ImageLoader& images() override { return *this; }
    engine::SoundPlayer& sound() override { return backend_.sound(); }
    engine::FontMetrics& fonts() override { return backend_.fonts(); }
    engine::Platform& platform() override { return backend_.platform(); }
    bool hasView() const override { return backend_.hasView(); }
    bool createView(const std::string& title, engine::Size design) override {
        return backend_.createView(title, design);
    }
    bool load(const std::string& path, engine::Texture& out, std::string& error) override {
        if (std::this_thread::get_id() != frameThread_)
            return backend_.images().load(path, out, error);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = backend_.images().load(path, out, error);
        decodeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        ++decodes;
        return ok;
    }
    std::unique_ptr<engine::SlicedImage> beginSliced(const std::string& path) override {
        return backend_.images().beginSliced(path);
    }
    double decodeMs = 0;  // decoding on the frames' thread, so far
    int decodes = 0;      // pictures decoded there, so far

  private:
    engine::sdl::SdlBackend& backend_;
    std::thread::id frameThread_;
};

/// The game binary's set-up, in process: SDL backend (headless), engine with a seeded random
/// source, the first screen expected as a window run expects it, the desktop host with
/// advertisements off, the application launched.
struct Game {
    Game() : backend(options()), timed(backend) {
        resetSharedState();
        engine::EngineOptions o;
        o.searchPaths = {BT_ASSETS_DIR};
        o.random = engine::makeSeededRandom(kSeed);
        o.errorCapture = &errors;
        engine = std::make_unique<engine::Engine>(timed, std::move(o));
        expectRoute(Route::Main);
        host = std::make_unique<host::DesktopHost>(*engine, host::AdMode::Off);
        host_bridge::setHost(host.get());
        app.reset(gameStartHook());
        launched = app->applicationDidFinishLaunching();
    }
    ~Game() {
        app.reset();
        host_bridge::setHost(nullptr);
        host.reset();
        engine.reset();
    }
    static engine::sdl::BackendOptions options() {
        engine::sdl::BackendOptions b;
        b.headless = true;
        return b;
    }

    engine::sdl::RunHooks hooks() {
        engine::sdl::RunHooks h;
        h.takeInput = [this](const engine::InputEvent& e) { return host->takeInput(e); };
        h.update = [this](double dt) { host->update(dt); };
        h.drawOverlay = [this](engine::Renderer& r) { host->draw(r); };
        return h;
    }

    void draw(engine::sdl::Offscreen& screen) {
        engine->drawFrame(screen.renderer(), [this](engine::Renderer& r) { host->draw(r); });
    }

    std::vector<std::string> errors;
    engine::sdl::SdlBackend backend;
    TimedBackend timed;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<host::DesktopHost> host;
    std::unique_ptr<GameApplication> app;
    bool launched = false;
};

void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto game = std::make_unique<Game>();
        engine::sdl::Offscreen screen(768, 1024, &game->backend.fontLibrary(), kDesignSize);
        game->engine->step(kFrame);
        game->draw(screen);
        benchmark::DoNotOptimize(screen.surface()->pixels);
        state.PauseTiming();
        if (!game->launched || !screen.ok()) state.SkipWithError("the game did not start");
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// [SECTION] Busiest frames

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The tour's input up to and including `until` seconds (its shots and dumps left out: they
/// change nothing), then nothing but time until `end`.
std::string tourPrefix(double until, double end) {
    std::istringstream in(readFile(kTourScript));
    std::string out, line;
    while (std::getline(in, line)) {
        double t = 0;
        char command[16] = {};
        if (std::sscanf(line.c_str(), "at %lf %15s", &t, command) != 2) continue;
        const std::string c = command;
        if (t > until || c == "shot" || c == "dump" || c == "quit") continue;
        out += line + "\n";
    }
    return out + "at " + std::to_string(end) + " quit\n";
}

// Main screen → chooser → the locked balloon game, unlocked by the host → its play chooser →
// the balloon game, then ten minutes and more of balloons with no one popping them.
const char* const kBalloonGameScript =
    "at 3.0 tap 380 455\n"
    "at 5.0 tap 398 272\n"
    "at 6.0 store AllowApplovin true\n"
    "at 7.5 tap 398 272\n"
    "at 10.5 tap 417 449\n"
    "at 640 quit\n";

struct Moment {
    const char* name;
    std::string script;
    double at;        // start of the measured frames; < 0: around the peak balloon count
    double peakFrom;  // where the peak is looked for (seconds)
};

/// A game run along a script on a virtual clock, drawn into an off-screen software surface.
struct Session {
    explicit Session(const std::string& text)
        : screen(768, 1024, &game.backend.fontLibrary(), kDesignSize) {
        std::string error;
        auto parsed = engine::script::parse(text, error);
        if (!parsed) {
            std::fprintf(stderr, "bench script: %s\n", error.c_str());
            std::abort();
        }
        script = std::move(*parsed);
        player = std::make_unique<engine::sdl::ScriptPlayer>(
            *game.engine, game.backend.fontLibrary(), script, game.hooks(),
            engine::sdl::RunOptions{});
    }
    /// One frame: the script's input, the engine step and the host, then the drawing.
    /// Frames on the way to a moment are stepped only (drawing changes nothing in the game).
    bool frame(bool draw = true) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool more = player->frame(static_cast<double>(k) * kFrame, kFrame);
        ++k;
        const auto t1 = std::chrono::steady_clock::now();
        if (draw) game.draw(screen);
        const auto t2 = std::chrono::steady_clock::now();
        updateMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        drawMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
        return more;
    }
    double now() const { return static_cast<double>(k) * kFrame; }
    int balloons() const {
        const engine::Scene* scene = game.engine->sceneManager().getRunningScene();
        return scene ? countBalloons(scene) : 0;
    }

    Game game;
    engine::sdl::Offscreen screen;
    engine::script::Script script;
    std::unique_ptr<engine::sdl::ScriptPlayer> player;
    std::uint64_t k = 0;
    double updateMs = 0, drawMs = 0;  // of the last frame
};

// The time of the first frame with the most balloons, after `from`.
double peakTime(const std::string& text, double from, int& most) {
    Session s(text);
    double at = from;
    most = -1;
    while (s.frame(false)) {
        if (s.now() < from) continue;
        const int n = s.balloons();
        if (n > most) {
            most = n;
            at = s.now();
        }
    }
    return at;
}

constexpr int kMeasuredFrames = 30;  // half a second around the moment

void BM_BusiestFrame(benchmark::State& state, const Moment& m) {
    int most = 0;
    double start = m.at;
    if (m.at < 0) start = peakTime(m.script, m.peakFrom, most) - 0.5 * kMeasuredFrames * kFrame;
    Session s(m.script);
    while (s.now() < start - kFrame - 1e-9) s.frame(false);
    s.frame();  // the pictures' first upload to the renderer belongs to the first frame of a screen
    std::vector<double> ms;
    double update = 0, draw = 0;
    int balloons = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.frame();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        update += s.updateMs;
        draw += s.drawMs;
        balloons = std::max(balloons, s.balloons());
    }
    const double mean = ms.empty() ? 0 : [&] {
        double sum = 0;
        for (double v : ms) sum += v;
        return sum / static_cast<double>(ms.size());
    }();
    state.counters["balloons"] = balloons;
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["budget_%"] = 100.0 * mean / kBudgetMs;
    state.counters["at_s"] = start;
    state.counters["update_ms"] = ms.empty() ? 0 : update / static_cast<double>(ms.size());
    state.counters["draw_ms"] = ms.empty() ? 0 : draw / static_cast<double>(ms.size());
    state.counters["quads"] = s.screen.renderer().quadsDrawn();
    state.counters["opaque"] = s.screen.renderer().opaqueCopies();
}

// [SECTION] Pictures decoded over the tour

/// The whole tour, every frame drawn as in a window: how many pictures were decoded from their
/// files (a picture let go with its screen and shown again later counts again). A count far
/// above the number of pictures the tour shows would mean one is decoded again and again.
void BM_TourDecodes(benchmark::State& state) {
    for (auto _ : state) {
        Session s(tourPrefix(1e9, 108.5));
        std::size_t frames = 0;
        while (s.frame()) ++frames;
        const auto& cache = s.game.engine->textures();
        state.counters["decodes"] = double(cache.decodeCount());
        state.counters["frames"] = double(frames);
    }
}
BENCHMARK(BM_TourDecodes)->Iterations(1)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// The whole tour, every frame timed (its input, the engine step, a full redraw): the slowest
/// frame in milliseconds (`slowest_ms`), when it came (`slowest_at_s`, game time) and how many
/// frames took over 4 ms. A new engine each time, so every screen's first visit is in it. On a
/// loaded machine the wall clock counts the time others ran: `slowest_cpu_ms` and
/// `cpu_frames_over_4ms` are the same by the CPU time of the thread that runs the frames (a
/// wait for a picture still being decoded ahead is in the wall figures only). With
/// BT_LIST_SLOW_FRAMES set, each frame over 4 ms is listed on standard error: when it came, on
/// which screen, its update and drawing apart, the pictures decoded in it (on its thread) and
/// its CPU time. BT_LIST_SLOWEST=N lists the N slowest frames so at the end, slowest first.
///
/// The frames are played back to back: the 0.3 s a tap gives the texture cache's threads before
/// the next screen is built are 18 frames of a fraction of a millisecond, and that screen's
/// first frame may wait for pictures a window would have ready. With BT_PACE_DECODES set, while
/// the threads decode ahead each frame is given the rest of its 1/60 s before the next starts,
/// as a window's loop sleeps it out (`paced_frames` counts those frames).
void BM_TourSlowestFrame(benchmark::State& state) {
    constexpr double kGoalMs = 4.0;
    const bool paced = std::getenv("BT_PACE_DECODES") != nullptr;
    const bool list = std::getenv("BT_LIST_SLOW_FRAMES") != nullptr;
    const char* const slowestList = std::getenv("BT_LIST_SLOWEST");
    const std::size_t slowestCount = slowestList ? std::strtoul(slowestList, nullptr, 10) : 0;
    struct Listed {
        double ms;
        std::string line;
    };
    for (auto _ : state) {
        Session s(tourPrefix(1e9, 108.5));
        double slowest = 0, at = 0, slowestCpu = 0;
        int over = 0, overCpu = 0, frames = 0, pacedFrames = 0;
        std::vector<Listed> listed;
        for (;;) {
            const double when = s.now();
            const double c0 = threadCpuMs();
            const double d0 = s.game.timed.decodeMs;
            const int n0 = s.game.timed.decodes;
            const auto t0 = std::chrono::steady_clock::now();
            const bool more = s.frame();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            const double cpu = threadCpuMs() - c0;
            ++frames;
            if ((list && ms > kGoalMs) || slowestCount > 0) {
                const engine::Scene* scene = s.game.engine->sceneManager().getRunningScene();
                char line[200];
                std::snprintf(line, sizeof line,
                              "%.2f s, %s: %.2f ms (update %.2f, draw %.2f, decoded %d in %.2f, "
                              "CPU %.2f)",
                              when, scene ? engine::sceneName(*scene).c_str() : "-", ms, s.updateMs,
                              s.drawMs, s.game.timed.decodes - n0, s.game.timed.decodeMs - d0, cpu);
                if (list && ms > kGoalMs) std::fprintf(stderr, "%s\n", line);
                if (slowestCount > 0) {
                    listed.push_back({ms, line});
                    const auto slower = [](const Listed& a, const Listed& b) {
                        return a.ms > b.ms;
                    };
                    std::sort(listed.begin(), listed.end(), slower);
                    if (listed.size() > slowestCount) listed.pop_back();
                }
            }
            over += ms > kGoalMs;
            overCpu += cpu > kGoalMs;
            slowestCpu = std::max(slowestCpu, cpu);
            if (ms > slowest) {
                slowest = ms;
                at = when;
            }
            if (!more) break;
            if (paced && s.game.engine->textures().busyAhead()) {
                std::this_thread::sleep_until(
                    t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(kFrame)));
                ++pacedFrames;
            }
        }
        for (const Listed& l : listed) std::fprintf(stderr, "%s\n", l.line.c_str());
        state.counters["slowest_ms"] = slowest;
        state.counters["slowest_at_s"] = at;
        state.counters["frames_over_4ms"] = over;
        state.counters["slowest_cpu_ms"] = slowestCpu;
        state.counters["cpu_frames_over_4ms"] = overCpu;
        state.counters["frames"] = frames;
        state.counters["paced_frames"] = pacedFrames;
    }
}
BENCHMARK(BM_TourSlowestFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

const Moment kMoments[] = {
    {"main_screen_board_sliding_in", tourPrefix(0.0, 10), 2.0, 0},
    {"main_to_chooser_switch", tourPrefix(3.0, 10), 3.0, 0},  // holds the new screen's first frame
    {"chooser_buttons_popping_up", tourPrefix(3.0, 10), 3.5, 0},
    {"cards_playing", tourPrefix(7.5, 15), 7.6, 0},
    {"exit_popup_in_settings_panel", tourPrefix(13.0, 20), 14.0, 0},
    {"chooser_fading_in", tourPrefix(17.0, 20), 17.05, 0},  // back from the exit popup's leave
    {"puzzle_celebration_peak", tourPrefix(28.5, 60), -1, 28.5},
    {"spelling_celebration_peak", tourPrefix(60.0, 90), -1, 60.0},
    {"play_chooser_sliding", tourPrefix(79.0, 85), 79.05, 0},
    {"balloon_game_after_10_min", kBalloonGameScript, 10.8 + 600.0, 0},
    {"quiz_right_answer", tourPrefix(104.0, 110), 104.0, 0},
};

}  // namespace

int main(int argc, char** argv) {
    setUpHeaps();  // as the game binary does
    for (const Moment& m : kMoments) {
        benchmark::RegisterBenchmark((std::string("BM_BusiestFrame/") + m.name).c_str(),
                                     [&m](benchmark::State& st) { BM_BusiestFrame(st, m); })
            ->Iterations(kMeasuredFrames)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
