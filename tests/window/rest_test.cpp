// A window nobody touches rests: after its quiet spell the loop asks to step every 50 ms, every
// 100 ms after the long one, and at every frame again from the next input (the window's or a
// script's) or while a sound plays. Stepped here on a clock of our own, in a real window under
// Xvfb (the rest needs the window's connection, whose input ends the sleep).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/script.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_loop.h"
#include "tests/support/silent_wav.h"
#include "tests/support/temp_dir.h"
#include "tests/window/xvfb.h"

namespace {

using engine::sdl::RestRule;

TEST(WindowRest, AQuietWindowRestsThenRestsLongerAndInputAScriptOrASoundWakesIt) {
    bt_test::XvfbServer server;
    if (!server.ok()) GTEST_SKIP() << "no Xvfb";
    ::setenv("DISPLAY", server.name().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    fixture::TempDir dir;
    const std::string sound = dir.path() + "/hum.wav";
    std::ofstream(sound, std::ios::binary) << bt_test::silentWav(2);

    engine::sdl::SdlBackend backend(engine::sdl::BackendOptions{});
    std::string error;
    ASSERT_TRUE(backend.openDisplay(error)) << error;
    engine::EngineOptions options;
    options.searchPaths = {dir.path()};
    options.random = engine::makeSeededRandom(7);
    engine::Engine engine(backend, std::move(options));

    // A script whose one tap comes at 70 s, and runs on to 200 s.
    const auto script = engine::script::parse("at 70 tap 100 100\nat 200 quit\n", error);
    ASSERT_TRUE(script) << error;
    engine::sdl::RunOptions run;
    run.rest = RestRule{};
    engine::sdl::WindowLoop loop(engine, backend, &*script, {}, run);

    // Steps at each time, in seconds of the wall clock, and the pace asked for after the last.
    double now = 0;
    auto stepTo = [&](double until) {
        for (; now < until; now += 1.0 / 60) ASSERT_TRUE(loop.step(now));
        ASSERT_TRUE(loop.step(now));
    };
    struct Moment {
        double at;
        double pace;
        const char* what;
    };
    const Moment quiet[] = {
        {4.9, 0, "before the quiet spell"},
        {5.05, RestRule::kRestStep, "the quiet spell is over"},
        {29.9, RestRule::kRestStep, "still the first rest"},
        {30.05, RestRule::kLongRestStep, "the long rest"},
    };
    for (const Moment& m : quiet) {
        stepTo(m.at);
        EXPECT_EQ(loop.restPace(), m.pace) << m.what << " at " << now;
    }

    // The mouse moved over the window (no button: nothing the game is told of) wakes it; the
    // quiet spell counts again from there.
    SDL_Event hover{};
    hover.type = SDL_MOUSEMOTION;
    hover.motion.x = hover.motion.y = 10;
    ASSERT_EQ(SDL_PushEvent(&hover), 1);
    const double movedAt = now + 1.0 / 60;  // the next step takes it
    stepTo(31);
    EXPECT_EQ(loop.restPace(), 0) << "the mouse moved";
    stepTo(movedAt + 4.9);
    EXPECT_EQ(loop.restPace(), 0);
    stepTo(movedAt + 5.05);
    EXPECT_EQ(loop.restPace(), RestRule::kRestStep) << "five seconds after it moved";

    // So does the script's tap, at its time.
    stepTo(69.9);
    EXPECT_EQ(loop.restPace(), RestRule::kLongRestStep);
    stepTo(70.1);
    EXPECT_EQ(loop.restPace(), 0) << "the script's tap";
    stepTo(75.2);
    EXPECT_EQ(loop.restPace(), RestRule::kRestStep);

    // A sound playing holds the rest off until it is over.
    ASSERT_NE(backend.sound().playEffect(sound, false, 1.0f, 0.0f, 1.0f), 0u);
    stepTo(75.3);
    EXPECT_EQ(loop.restPace(), 0) << "a sound playing";
}

}  // namespace
