// The balloon touch search after many balloons have come and gone: the search over the live
// balloons costs the same after 1,000 or 100,000 balloons, where a walk over every number up to
// balloonCounter grows with them.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "games/parts/balloons.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr int kLiveBalloons = 26;   // about one celebration's worth on screen
const engine::Vec2 kMiss{5, 1000};  // under no balloon: the search walks everything it walks

/// A running layer whose field has made `everMade` balloons, of which the last kLiveBalloons
/// still exist (the others left as celebrations do: removed when they reach the top).
struct Setup {
    explicit Setup(int everMade) {
        resetSharedState();
        auto scene = engine::Scene::create();
        auto made = std::make_unique<engine::Layer>();
        made->init();
        layer = scene->add(std::move(made));
        harness.engine().sceneManager().runWithScene(std::move(scene));
        harness.frames(1);
        field = std::make_unique<balloons::BalloonField>(*layer);
        for (int i = 0; i < everMade; ++i) {
            engine::Sprite* b = field->make("balloon1.png", 1, 1);
            b->setPosition(400, 400);
            if (i < everMade - kLiveBalloons) field->remove(b);
            if (i % 1000 == 0) harness.frames(1);  // release the removed ones as frames do
        }
        harness.frames(1);
    }
    engine::headless::Harness harness{bt_test::gameOptions()};
    engine::Layer* layer = nullptr;
    std::unique_ptr<balloons::BalloonField> field;
};

void BM_LiveBalloonSearch(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(setup.field->balloonAt(kMiss));
    state.counters["balloonCounter"] = balloonCounter;
    state.counters["live"] = static_cast<double>(setup.field->liveNumbers().size());
}

// The walk over every tag from 1 to balloonCounter, for comparison.
void BM_EveryNumberSearch(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        engine::Node* found = nullptr;
        for (int k = 1; k <= balloonCounter && !found; ++k) {
            engine::Node* n = setup.layer->getChildByTag(balloons::tagOf(k));
            if (n && n->getBoundingBox().containsPoint(kMiss)) found = n;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["balloonCounter"] = balloonCounter;
}

}  // namespace

BENCHMARK(BM_LiveBalloonSearch)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_EveryNumberSearch)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK_MAIN();
