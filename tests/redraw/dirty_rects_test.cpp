// Redrawing only what changed gives the pixels of a full redraw, frame after frame, through
// the game's busiest moments: the main screen's board and button, the chooser's pop-up, the
// settings panel and its exit popup, the fades, the puzzle's drags and its celebration.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/script.h"
#include "engine/sdl/renderer.h"
#include "engine/sdl/script_runner.h"
#include "engine/sdl/sdl_backend.h"
#include "host/desktop_host.h"

namespace {

// Pixels that differ between two surfaces of the same size and format.
long differingPixels(SDL_Surface* a, SDL_Surface* b) {
    long count = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(a->pixels) + y * a->pitch);
        const auto* rb =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(b->pixels) + y * b->pitch);
        if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) == 0) continue;
        for (int x = 0; x < a->w; ++x) count += ra[x] != rb[x];
    }
    return count;
}

struct Shape {
    const char* name;
    int w, h;
};

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name << " " << shape.w << "x" << shape.h;
}

// The game started headless on the tour's seed, as the tour runs it, with a player of `script`
// over it; the bridge's host is unset again however the test ends.
struct RunningGame {
    RunningGame(engine::script::Script script, engine::sdl::RunOptions options = {})
        : backend(freshBackend()),
          engine(backend, engineOptions(errors)),
          host(engine, host::AdMode::Off) {
        host_bridge::setHost(&host);
        app.reset(gameStartHook());
        launched = app->applicationDidFinishLaunching();
        engine::sdl::RunHooks hooks;
        hooks.update = [this](double dt) { host.update(dt); };
        player.emplace(engine, backend.fontLibrary(), std::move(script), hooks, options);
    }
    ~RunningGame() {
        app.reset();
        host_bridge::setHost(nullptr);
    }

    static engine::sdl::BackendOptions freshBackend() {
        resetSharedState();
        engine::sdl::BackendOptions b;
        b.headless = true;
        return b;
    }
    static engine::EngineOptions engineOptions(std::vector<std::string>& errors) {
        engine::EngineOptions o;
        o.searchPaths = {BT_ASSETS_DIR};
        o.random = engine::makeSeededRandom(7);  // the tour's seed
        o.errorCapture = &errors;
        return o;
    }

    engine::sdl::SdlBackend backend;
    std::vector<std::string> errors;
    engine::Engine engine;
    host::DesktopHost host;
    std::unique_ptr<GameApplication> app;
    bool launched = false;
    std::optional<engine::sdl::ScriptPlayer> player;
};

class DirtyRectangles : public ::testing::TestWithParam<Shape> {};

TEST_P(DirtyRectangles, GiveThePixelsOfAFullRedrawThroughTheTour) {
    const Shape shape = GetParam();
    std::string error;
    auto script =
        engine::script::load(std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script", error);
    ASSERT_TRUE(script) << error;
    engine::sdl::RunOptions options;
    options.shotsDir = ::testing::TempDir();
    RunningGame game(*script, options);
    ASSERT_TRUE(game.launched);
    auto& backend = game.backend;
    auto& engine = game.engine;
    auto& host = game.host;
    auto& player = *game.player;

    engine::sdl::Offscreen partial(shape.w, shape.h, &backend.fontLibrary(), kDesignSize);
    engine::sdl::Offscreen whole(shape.w, shape.h, &backend.fontLibrary(), kDesignSize);
    ASSERT_TRUE(partial.ok() && whole.ok());
    for (auto* s : {&partial, &whole})
        s->renderer().setFit(engine::sdl::SdlRenderer::Fit::Letterbox);
    partial.renderer().setIncremental(true);
    auto draw = [&](engine::sdl::Offscreen& screen) {
        engine.drawFrame(screen.renderer(), [&](engine::Renderer& r) { host.draw(r); });
    };

    constexpr double kFrame = 1.0 / 60.0;
    constexpr double kUntil = 108.0;  // the whole tour, its last exit popups too
    constexpr int kCompareEvery = 6;
    int partialFrames = 0, compared = 0;
    for (int k = 0; k * kFrame < kUntil; ++k) {
        if (!player.frame(k * kFrame, kFrame)) break;
        draw(partial);
        const auto& damage = partial.renderer().damage();
        partialFrames += !damage.empty() &&
                         !(damage.size() == 1 && damage[0].w == shape.w && damage[0].h == shape.h);
        // Every frame while the exit popups open over the screens and the leave fades over them.
        const double t = k * kFrame;
        const bool popups = (t > 13.0 && t < 18.0) || (t > 69.5 && t < 71.5);
        if (k % kCompareEvery && !popups) continue;
        draw(whole);
        ++compared;
        ASSERT_EQ(differingPixels(partial.surface(), whole.surface()), 0)
            << "at " << k * kFrame << " s";
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(partialFrames, 100);  // most frames redrew only a part: the test did test that
}

// The main screen left alone in a window that rests steps every 50 ms, then every 100 ms: the
// board, the title and the button move farther at each step, and what lies under the button is
// put back from the pixels kept of it. Every step is compared, at the window's own shape and at
// another.
TEST(DirtyRectanglesAtRest, GiveThePixelsOfAFullRedrawOnTheMainScreen) {
    std::string error;
    auto script = engine::script::parse("at 60 quit\n", error);
    ASSERT_TRUE(script) << error;
    RunningGame game(*script);
    ASSERT_TRUE(game.launched);
    auto& backend = game.backend;
    auto& engine = game.engine;
    auto& host = game.host;
    auto& player = *game.player;

    const Shape shapes[] = {{"Window", 732, 976}, {"Letterboxed", 600, 700}};
    std::vector<std::unique_ptr<engine::sdl::Offscreen>> partial, whole;
    for (const Shape& shape : shapes) {
        partial.push_back(std::make_unique<engine::sdl::Offscreen>(
            shape.w, shape.h, &backend.fontLibrary(), kDesignSize));
        whole.push_back(std::make_unique<engine::sdl::Offscreen>(
            shape.w, shape.h, &backend.fontLibrary(), kDesignSize));
        ASSERT_TRUE(partial.back()->ok() && whole.back()->ok());
        partial.back()->renderer().setIncremental(true);
        for (auto* s : {partial.back().get(), whole.back().get()})
            s->renderer().setFit(engine::sdl::SdlRenderer::Fit::Letterbox);
    }
    auto draw = [&](engine::sdl::Offscreen& screen) {
        engine.drawFrame(screen.renderer(), [&](engine::Renderer& r) { host.draw(r); });
    };
    // Full frames until the board bobs, then as a resting window steps.
    double t = 0;
    int parts = 0;
    for (int k = 0; t < 40.0; ++k) {
        const double dt = t < 5.0 ? 1.0 / 60.0 : t < 30.0 ? 0.05 : 0.1;
        ASSERT_TRUE(player.frame(t, dt));
        t += dt;
        for (std::size_t i = 0; i < partial.size(); ++i) {
            draw(*partial[i]);
            draw(*whole[i]);
            const auto& damage = partial[i]->renderer().damage();
            parts +=
                damage.size() > 1 || (damage.size() == 1 && damage[0].w < partial[i]->surface()->w);
            ASSERT_EQ(differingPixels(partial[i]->surface(), whole[i]->surface()), 0)
                << shapes[i].name << " at " << t << " s";
        }
    }
    EXPECT_GT(parts, 600);  // nearly every step redrew only parts of the screen
}

// A window of another shape than the design's, so the picture is scaled and letterboxed; and
// the browser's canvas at the design's shape, where a fade over a still screen is put back from
// the last frame's pixels under it.
INSTANTIATE_TEST_SUITE_P(Shapes, DirtyRectangles,
                         ::testing::Values(Shape{"Letterboxed", 600, 700},
                                           Shape{"DesignShaped", 768, 1024}),
                         [](const ::testing::TestParamInfo<Shape>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
