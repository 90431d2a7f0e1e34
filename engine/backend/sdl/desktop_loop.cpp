// The desktop's driver of the window loop: it paces the steps itself, on the wall clock, and
// rests as the run's RestRule says (rest.h) when nobody touches the window. The browser drives
// the same steps from its own frame callback instead (web_loop.cpp), since a page cannot wait in
// a loop of its own; CMake builds one of the two.

#include <chrono>
#include <thread>

#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_loop.h"

namespace engine::sdl {

namespace {
// Effects asked for ahead are decoded after a step until this long after the step began, so a
// frame's own work and the decoding stay well inside the frame.
constexpr std::chrono::microseconds kDecodeAhead{3000};
}  // namespace

RunResult runWindow(Engine& engine, SdlBackend& backend, const script::Script* script,
                    RunHooks hooks, RunOptions options, DesktopSettings* settings) {
    WindowLoop loop(engine, backend, script, std::move(hooks), options,
                    settings ? *settings : DesktopSettings{});
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (;;) {
        const Clock::time_point begun = Clock::now();
        if (!loop.step(std::chrono::duration<double>(begun - start).count())) break;
        if (loop.inBackground()) {
            SDL_WaitEventTimeout(nullptr, 100);
            next = Clock::now();
            continue;
        }
        backend.decodeSoundsAhead([&] { return Clock::now() < begun + kDecodeAhead; });
        const Clock::time_point now = Clock::now();
        // A window nobody touches steps less often; the next input ends its sleep at once.
        const double rest = loop.restPace();
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(rest > 0 ? rest : loop.interval()));
        // A present that waited for the display's refresh has paced this frame already; one
        // that came back at once (vsync asked for but not given) has not.
        if (rest == 0 && loop.presentedWithVsync() && now - begun >= frame / 2) {
            next = now;
            continue;
        }
        next += frame;
        if (next < now) next = now;  // behind: go on from now rather than catch up in a burst
        if (loop.sleepUntil(next, rest > 0)) next = Clock::now();
    }
    if (settings) *settings = loop.settings();
    return loop.result();
}

}  // namespace engine::sdl
