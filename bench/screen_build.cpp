// The cost of building each screen (goal: under 8 ms each, so a next/back rebuild fits in one
// 60 Hz frame). Pictures are already in the texture cache after the first build, as they are
// when a child steps through a mode.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "games/Puzzle.h"
#include "games/Quiz_area.h"
#include "games/Spalling_level.h"
#include "games/card_level.h"
#include "games/play_area.h"
#include "games/play_level.h"
#include "menus/Level_Screen.h"
#include "menus/main_Screen.h"
#include "tests/support/screen_fixture.h"

namespace {

std::size_t countNodes(const engine::Node& n) {
    std::size_t count = 1;
    for (const engine::Node* c : n.getChildren()) count += countNodes(*c);
    return count;
}

template <class Screen>
void BM_BuildScreen(benchmark::State& state) {
    resetSharedState();
    engine::headless::Harness harness{bt_test::gameOptions()};
    harness.errors();
    {
        auto warm = Screen::scene();  // fills the texture cache
    }
    std::size_t nodes = 0;
    for (auto _ : state) {
        auto scene = Screen::scene();
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        nodes = countNodes(*scene);
        state.ResumeTiming();
    }
    // What was built: a scene whose layer failed to build has one node.
    state.counters["nodes"] = static_cast<double>(nodes);
}

BENCHMARK(BM_BuildScreen<main_Screen>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<Level_Screen>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<card_level>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<Puzzle>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<Spalling_level>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<play_level>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<play_area>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreen<Quiz_area>)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
