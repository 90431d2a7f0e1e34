// The engine core's own costs, on the headless backend:
// - one frame step (input dispatch, timers, actions; no drawing) over a scene of 2,000 nodes of
//   which 500 run actions (goal: under 0.5 ms);
// - a child lookup by tag, which must not grow with the number of children;
// - a texture cache hit, which never decodes the picture again ("decodes" stays at 1).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace {

using namespace engine;

// A layer that listens to touches, as every screen does.
class ListeningLayer : public Layer {
  public:
    bool init() override {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }
    void onTouchesBegan(const std::vector<Touch>& touches) override {
        benchmark::DoNotOptimize(touches.data());
    }
};

// 2,000 nodes: 40 containers of 49 pictures each, plus the scene, the layer and the containers
// themselves; every fourth picture runs a forever action of moves, scales and rotations, and
// each container has a repeating timer and a per-frame call.
void BM_FrameStep(benchmark::State& state) {
    headless::Harness h;
    auto scene = Scene::create();
    auto layer = std::make_unique<ListeningLayer>();
    layer->init();
    ListeningLayer* root = scene->add(std::move(layer));
    int nodes = 2, acting = 0;
    for (int c = 0; c < 40; ++c) {
        Node* group = root->addChild(Node::create(), c % 3 - 1, c);
        ++nodes;
        group->schedule([] {}, 0.25);
        group->scheduleUpdate([](double dt) { benchmark::DoNotOptimize(dt); });
        for (int i = 0; nodes < 2000 && i < 49; ++i) {
            Node* s = group->addChild(Sprite::create("balloon1.png"), i % 5, 1000 + i);
            s->setPosition(float(i * 15), float(c * 25));
            ++nodes;
            if (acting < 500 && i % 4 == 0) {
                s->runAction(
                    repeatForever(seq(together(moveTo(0.5, {float(i), float(c)}),
                                               scaleTo(0.5, 1.2f), rotateTo(0.5, 90)),
                                      easeBackOut(moveTo(0.5, {float(i * 15), float(c * 25)})),
                                      scaleTo(0.2, 1.0f), callFunc([] {}))));
                ++acting;
            }
        }
    }
    h.engine().sceneManager().runWithScene(std::move(scene));
    h.frames(2);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        // A touch every few frames, as a child's finger would give.
        if (++frame % 4 == 0) h.touchMoved({384, 512});
        h.engine().step(1.0 / 60.0);
    }
    state.counters["nodes"] = double(nodes);
    state.counters["acting"] = double(acting);
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);

// The lookup of the last child by tag among n children.
void BM_ChildByTag(benchmark::State& state) {
    headless::Harness h;
    auto parent = Node::create();
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) parent->addChild(Node::create(), 0, i);
    for (auto _ : state) benchmark::DoNotOptimize(parent->getChildByTag(n - 1));
}
BENCHMARK(BM_ChildByTag)->RangeMultiplier(10)->Range(10, 100000);

void BM_TextureCacheHit(benchmark::State& state) {
    headless::Harness h;
    TextureCache& cache = h.engine().textures();
    const std::string name = "main_bg_ipad.png";
    benchmark::DoNotOptimize(cache.get(name));
    for (auto _ : state) benchmark::DoNotOptimize(cache.get(name));
    state.counters["decodes"] = double(cache.decodeCount());
}
BENCHMARK(BM_TextureCacheHit);

}  // namespace

BENCHMARK_MAIN();
