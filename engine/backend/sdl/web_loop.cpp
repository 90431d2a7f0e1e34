// The browser's driver of the window loop. A page cannot block in a loop of its own: the browser
// calls one WindowLoop step per display frame (requestAnimationFrame), so runWindow hands the
// loop to the browser and never returns; the desktop's driver (desktop_loop.cpp) paces the same
// steps itself. The page keeps the store's folder (the store and the files beside it) in its
// persistent storage: after any frame in which a file of that folder was written, the page is
// asked to save it (web/pre.js). The store's own flushes are written in a task of their own just
// after the frame that asked for them (the browser's file system and storage calls take a good
// part of a frame), and at once when the tab is hidden or the page goes away.
//
// A tab nobody touches rests as a desktop window does (rest.h): after a quiet spell with no input,
// the loop steps and draws only every third frame of a 60 Hz display (every sixth once the tab has
// been left alone for long), and goes back to every frame at once on the next touch, click or key,
// when the tab is hidden or shown, or while a sound plays (web/page.js tells it of input and the
// tab). A scripted run never rests.

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/scene_dump.h"
#include "engine/scene_manager.h"
#include "engine/sdl/alpha_blit.h"
#include "engine/sdl/rest.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_loop.h"
#include "engine/texture_cache.h"

// What the page calls (web/pre.js, tests/web); each is defined at the end of this file.
extern "C" {
void bt_web_store_failed(const char* why);
void bt_web_store_saved_again();
void bt_web_flush_store();
void bt_web_store_now();
const char* bt_web_scene_dump();
double bt_web_clock();
void bt_web_redraw_whole();
void bt_web_wake();
int bt_web_resting();
int bt_web_blends();
}

namespace engine::sdl {

namespace {

// Asks the page to save the store's folder to the browser's storage; the page reports a failure
// through bt_web_store_failed.
EM_JS(void, bt_web_save_store, (), {
    if (Module["saveStore"]) Module["saveStore"]();
});

// Tells the page that the game has ended (the application quit); the page starts it afresh.
EM_JS(void, bt_web_game_ended, (), {
    if (Module["onGameEnded"]) Module["onGameEnded"]();
});

// Whether the page saw a call of the file system that may have changed a file of the store's
// folder since the last question (web/pre.js); true where the page does not watch the folder.
// clang-format off
EM_JS(int, bt_web_store_touched, (), {
    if (Module["storeTouched"] === undefined) return 1;
    var touched = Module["storeTouched"];
    Module["storeTouched"] = false;
    return touched ? 1 : 0;
});

// When the page last saw an input or its tab hidden or shown, in the page's milliseconds
// (performance.now, as emscripten_get_now); 0 before any. (web/page.js)
EM_JS(double, bt_web_input_at, (), { return Number(Module["btInputAt"]) || 0; });

// The page's number `key` of Module.page (a test or a measurement gives its own), or -1.
EM_JS(double, bt_web_page_number, (const char* key), {
    var value = Module["page"] && Module["page"][UTF8ToString(key)];
    return typeof value === "number" ? value : -1;
});
// clang-format on

// Pictures are decoded ahead until this long after a frame began, in milliseconds: a band of
// rows takes a small part of one, and a frame's callback stays well under 8 ms.
constexpr double kDecodeAheadMs = 3.0;

// A sound asked for ahead is decoded only by a frame that has not run this long, in ms.
constexpr double kSoundAheadMs = 1.0;

// A look at the folder at least this often, in frames, whatever the page saw.
constexpr int kLookEvery = 60;

// The files of the store's folder as they were at the last look.
struct StoreWatch {
    std::string folder;
    bool seen = false;
    int sinceLook = 0;  // frames
    std::map<std::string, struct stat> last;

    // True when a file of the folder is another one than at the last look, or came or went
    // (each flush renames a new file over its file). The folder is looked at when the page saw
    // a write into it, and once a second in any case.
    bool changed() {
        if (folder.empty()) return false;
        const bool touched = bt_web_store_touched() != 0;
        if (!touched && seen && ++sinceLook < kLookEvery) return false;
        sinceLook = 0;
        std::map<std::string, struct stat> now;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            struct stat st {};
            if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                now.emplace(it->path().string(), st);
        }
        bool differs = !seen || now.size() != last.size();
        for (auto a = now.begin(), b = last.begin(); !differs && a != now.end(); ++a, ++b)
            differs = a->first != b->first || a->second.st_ino != b->second.st_ino ||
                      a->second.st_size != b->second.st_size ||
                      a->second.st_mtim.tv_sec != b->second.st_mtim.tv_sec ||
                      a->second.st_mtim.tv_nsec != b->second.st_mtim.tv_nsec;
        seen = true;
        last = std::move(now);
        return differs;
    }
};

struct Page {
    Engine* engine = nullptr;
    std::unique_ptr<WindowLoop> loop;
    std::function<std::vector<const Node*>()> overlays;  // for scene dumps
    SdlBackend* backend = nullptr;
    StoreWatch store;
    double start = 0;    // emscripten_get_now() at the first frame, in milliseconds
    RestRule rest{0};    // never, unless the run is a child's (not a script's)
    double pace = 0;     // ms from step to step while resting; 0: every display frame
    bool ended = false;  // the loop is cancelled
};

Page* g_page = nullptr;

// Writes what the store's flushes left to write and has the page save the folder when a file of
// it changed.
void writeStore(void* = nullptr) {
    if (!g_page) return;
    (void)g_page->engine->store().flushPending();
    if (g_page->store.changed()) bt_web_save_store();
}

// Steps every `pace` ms on a timer, or at every display frame for 0.
void setPace(Page& page, double pace) {
    if (pace == page.pace || page.ended) return;
    const bool waking = page.pace > 0 && pace == 0;
    page.pace = pace;
    if (pace > 0) {
        // Paced by a timer, not by the display: a display frame the loop would only skip
        // still costs the browser a good part of a drawn one. (The rest's first step comes at
        // once: the timer counts from the last step it paced itself.)
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, static_cast<int>(std::lround(pace)));
        return;
    }
    if (!waking) return;
    // Back to the display's frames from the next one on; the timer already set goes with the
    // loop it belongs to (a paused and resumed loop is a new one).
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    emscripten_pause_main_loop();
    emscripten_resume_main_loop();
}

void frame(void*) {
    Page& page = *g_page;
    const double now = emscripten_get_now();
    if (page.start == 0) page.start = now;
    // The loop's last step writes the store and the trace's last line itself.
    const bool going = page.loop->step((now - page.start) / 1000.0);
    // The quiet spell counts from the first frame, or from the last input; a sound playing
    // (started by this step, or still going) holds it off.
    if (going && page.rest.quietSpell > 0) {
        const double quietSince = std::max(page.start, bt_web_input_at());
        setPace(page, page.backend->soundPlaying()
                          ? 0
                          : page.rest.paceAfter((now - quietSince) / 1000) * 1000);
    }
    if (!going) (void)page.engine->store().flushPending();
    if (page.store.changed()) bt_web_save_store();
    // A sound asked for ahead is decoded whole (a recording takes several ms here), so one starts
    // only where the frame's step left nearly all of the frame's time.
    page.backend->decodeSoundsAhead([now] { return emscripten_get_now() < now + kSoundAheadMs; });
    // What the next screens show is decoded in what is left of the frame's time, a band of rows
    // at a time (the page has no thread to decode it on).
    const double until = now + kDecodeAheadMs;
    page.engine->textures().decodeBetweenFrames([until] { return emscripten_get_now() < until; });
    if (!going) {
        page.ended = true;
        emscripten_cancel_main_loop();
        bt_web_game_ended();
    }
}

}  // namespace

RunResult runWindow(Engine& engine, SdlBackend& backend, const script::Script* script,
                    RunHooks hooks, RunOptions options, DesktopSettings* settings) {
    if (!backend.window()) {
        RunResult result;
        result.end = RunResult::End::WindowClosed;
        return result;
    }
    // Lives as long as the page.
    g_page = new Page;
    g_page->engine = &engine;
    g_page->backend = &backend;
    // The page may give its own quiet spells (restAfter, 0: never; longRestAfter) and paces
    // (restStepMs, longRestStepMs), in milliseconds.
    RestRule& rest = g_page->rest;
    if (!script) {
        const double after = bt_web_page_number("restAfter");
        rest.quietSpell = after < 0 ? RestRule::kQuietSpell : after / 1000;
    }
    if (const double after = bt_web_page_number("longRestAfter"); after >= 0)
        rest.longQuiet = after / 1000;
    // A pace stays under the loop's longest step, or the game's clock would fall behind.
    auto paceOf = [](const char* key, double otherwise) {
        const double pace = bt_web_page_number(key);
        return pace >= 1 ? std::min(pace / 1000, WindowLoop::kLongestStep - 0.01) : otherwise;
    };
    rest.restStep = paceOf("restStepMs", RestRule::kRestStep);
    rest.longRestStep = paceOf("longRestStepMs", RestRule::kLongRestStep);
    g_page->overlays = hooks.overlays;
    g_page->loop = std::make_unique<WindowLoop>(engine, backend, script, std::move(hooks), options,
                                                settings ? *settings : DesktopSettings{});
    // The first frame saves what start-up flushed.
    if (!engine.store().path().empty())
        g_page->store.folder = std::filesystem::path(engine.store().path()).parent_path().string();
    // The page may hold the store's writes back for longer (storeWriteAfterMs; a test of what a
    // hidden or closed page saves).
    const double writeAfter = std::max(0.0, bt_web_page_number("storeWriteAfterMs"));
    engine.store().deferFlushes([writeAfter] {
        emscripten_async_call(writeStore, nullptr, static_cast<int>(std::lround(writeAfter)));
    });
    // 0: the browser's display rate. The last argument leaves main's stack as it is, so the
    // engine and everything else main made stay alive for the loop.
    emscripten_set_main_loop_arg(frame, nullptr, 0, 1);
    return {};
}

}  // namespace engine::sdl

// Called by the page when saving the store to the browser's storage failed; the stored copy
// keeps its old value.
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_store_failed(const char* why) {
    if (!engine::sdl::g_page) return;
    engine::sdl::g_page->engine->log().error(
        std::string("store: cannot save to the browser's storage (") + (why ? why : "") +
        "); the stored copy keeps its old value");
}

// Called by the page when a save to the browser's storage worked again after a failure.
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_store_saved_again() {
    if (!engine::sdl::g_page) return;
    engine::sdl::g_page->engine->log().error("store: the browser's storage is written again");
}

// Called by the page before it restarts the game (another language): writes what the store
// holds and asks the page to save the folder, whose end the page waits for.
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_flush_store() {
    if (!engine::sdl::g_page) return;
    (void)engine::sdl::g_page->engine->store().flush();
    (void)engine::sdl::g_page->engine->store().flushPending();
    engine::sdl::bt_web_save_store();
}

// Called by the page when its tab is hidden or the page goes away: writes what the store's
// flushes left to write, and has the page save the folder when a file of it changed.
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_store_now() {
    engine::sdl::writeStore();
}

// The running scene as the JSON of a scene dump, for the page's tests to find what is where; an
// empty string before the first scene. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bt_web_scene_dump() {
    static std::string text;
    text.clear();
    if (engine::sdl::g_page)
        if (engine::Scene* scene = engine::sdl::g_page->engine->sceneManager().getRunningScene())
            text = engine::dumpSceneJson(*scene, engine::sdl::g_page->overlays
                                                     ? engine::sdl::g_page->overlays()
                                                     : std::vector<const engine::Node*>{});
    return text.c_str();
}

// Seconds of the game's run so far (the trace's clock), for the page's tests to wait on.
extern "C" EMSCRIPTEN_KEEPALIVE double bt_web_clock() {
    return engine::sdl::g_page ? engine::sdl::g_page->loop->clock() : 0.0;
}

// Draws the running frame again from nothing into the whole canvas, for the page's tests to
// compare with what the frames drew piece by piece.
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_redraw_whole() {
    if (engine::sdl::g_page) engine::sdl::g_page->loop->redrawWhole();
}

// Called by the page on every input and when its tab is hidden or shown: a resting loop steps
// again at every display frame, from the next one on (a hidden tab has none).
extern "C" EMSCRIPTEN_KEEPALIVE void bt_web_wake() {
    if (engine::sdl::g_page) engine::sdl::setPace(*engine::sdl::g_page, 0);
}

// The ms from step to step while the loop rests, else 0 (it steps at every display frame); for
// the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE int bt_web_resting() {
    return engine::sdl::g_page ? static_cast<int>(std::lround(engine::sdl::g_page->pace)) : 0;
}

// Which of the engine's own blends this module's SDL lets it draw onto the canvas' surface
// (ARGB8888; the kTakes* bits of alpha_blit.h), plus 256 when the module was built with
// WebAssembly SIMD; for tests.
extern "C" EMSCRIPTEN_KEEPALIVE int bt_web_blends() {
#if defined(__wasm_simd128__)
    constexpr unsigned kSimd = 256;
#else
    constexpr unsigned kSimd = 0;
#endif
    return static_cast<int>(engine::sdl::blendsTaken(SDL_PIXELFORMAT_ARGB8888) | kSimd);
}
