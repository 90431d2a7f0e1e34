/*
 * Runs the engine's actions on nodes of a headless stage and compares positions, angles, pictures
 * and callbacks at exact moments. A frame lasts 1/60 s and the first one ticks a new action at
 * elapsed 0, so after n frames an action stands at (n - 1)/60 s; this is where counts such as 31
 * for half a second come from. Where one long frame matters, the engine is stepped by hand. The
 * later tests let callbacks remove nodes, stop actions or replace the scene, and check the count
 * of live nodes afterwards.
 */
#include "engine/action.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/sprite.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
struct ActionTest : ::testing::Test {
    ActionTest() : stage(dir) {
        for (const char* n : {"f1.png", "f2.png", "f3.png", "s.png"})
            fixtures::writePng(dir.file(n), 20, 20);
    }
    Engine& engine() { return stage.harness.engine(); }
    std::uint64_t frame() { return engine().frameCount(); }
    // Must come before `stage`, which is constructed from it and so has to be destroyed first.
    TempDir dir;
    Stage stage;
};
}  // namespace

TEST_F(ActionTest, RotateToTakesTheShortWayFromStartModulo360) {
    // The start is first reduced modulo 360, and a turn of more than 180 is then shortened by one
    // full turn. From 350 to 10 the difference is -340, which becomes +20 and ends at 370. From 0
    // to 720 one full turn is left, ending at 360. Exactly 180 keeps its sign.
    struct Case {
        float start, to, end;
    } cases[] = {
        {0, 90, 90},     {0, 270, -90},   {350, 10, 370},   {10, 350, -10},
        {0, 720, 360},   {360, 720, 360}, {-90, 180, -180}, {400, 0, 0},
        {0, -720, -360}, {725, 0, 0},     {0, 180, 180},    {0, -180, -180},
    };
    for (const auto& c : cases) {
        auto* n = stage.layer->add(Node::create());
        n->setRotation(c.start);
        n->runAction(rotateTo(1, c.to));
        stage.harness.frames(31);  // elapsed 0.5
        // For a start of 725 the turn begins at 5, so half-way to 0 the node must be at 2.5.
        const float from = std::fmod(c.start, 360.0f);
        EXPECT_NEAR(n->getRotation(), from + (c.end - from) / 2, 1e-3) << c.start << " → " << c.to;
        stage.harness.frames(30);
        EXPECT_NEAR(n->getRotation(), c.end, 1e-3) << c.start << " → " << c.to;
        n->removeFromParent();
    }
}

TEST_F(ActionTest, RotateForeverTurnsOneFullTurnPerCycleWithoutStopping) {
    auto* sun = stage.layer->add(Node::create());
    sun->runAction(repeatForever(rotateTo(8, 720)));
    // 240 ticks after the first make 4 s of an 8 s cycle that turns 360 degrees, hence 180.
    stage.harness.frames(1 + 4 * 60);
    EXPECT_NEAR(sun->getRotation(), 180, 1e-2);
    stage.harness.frames(4 * 60 + 2 * 60);  // 10 s: into the second turn
    // Two seconds into the second cycle make a quarter turn. The angle is 90 and not 450 because
    // each cycle starts again from the angle modulo 360.
    EXPECT_NEAR(sun->getRotation(), 90, 1e-2);
}

TEST_F(ActionTest, SequenceRunsDelaysInstantsAndCallbackOnTheRightFrames) {
    auto* s = stage.layer->add(Sprite::create("s.png"));
    s->setVisible(false);
    const std::uint64_t start = frame() + 1;  // the frame that first ticks it (elapsed 0)
    std::uint64_t calledAt = 0;
    std::vector<std::uint64_t> shownAt;
    s->runAction(seq(show(), callFunc([&] { shownAt.push_back(frame()); }), delay(0.1), hide(),
                     delay(0.1), show(), callFunc([&] { calledAt = frame(); })));
    stage.harness.frames(1);
    EXPECT_TRUE(s->isVisible());  // instants at the head run in the first frame
    EXPECT_EQ(shownAt, std::vector<std::uint64_t>{start});
    stage.harness.frames(5);  // elapsed 5/60
    EXPECT_TRUE(s->isVisible());
    stage.harness.frames(1);  // elapsed 0.1
    EXPECT_FALSE(s->isVisible());
    stage.harness.frames(6);  // elapsed 0.2
    EXPECT_TRUE(s->isVisible());
    // Each 0.1 s delay takes 6 frames, so the last callback comes 12 frames after the first tick,
    // in the same frame as the `show` before it.
    EXPECT_EQ(calledAt, start + 12);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, OneLongFrameFinishesEveryChildInOrder) {
    auto* n = stage.layer->add(Node::create());
    std::vector<std::string> log;
    n->runAction(seq(moveTo(0.1, {10, 0}),
                     callFunc([&] { log.push_back("a@" + std::to_string(n->getPosition().x)); }),
                     moveTo(0.2, {30, 0}),
                     callFunc([&] { log.push_back("b@" + std::to_string(n->getPosition().x)); }),
                     moveTo(5, {100, 0})));
    stage.harness.frames(1);
    // One second covers the 0.1 s and 0.2 s moves and leaves 0.7 s for the last one, which ends at
    // 30 + 70 × 0.7 / 5 = 39.8. Each callback must see its move completed, at exactly 10 and 30.
    engine().step(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a@10.000000", "b@30.000000"}));
    EXPECT_NEAR(n->getPosition().x, 30 + 70 * 0.7 / 5, 1e-3);
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestAndEaseOvershoots) {
    auto* n = stage.layer->add(Node::create());
    bool done = false;
    n->runAction(
        seq(together(moveTo(0.5, {50, 0}), scaleTo(1, 0, 0)), callFunc([&] { done = true; })));
    stage.harness.frames(31);
    // Half a second in, the move is done while the scale is half-way from 1 to 0. The callback has
    // to wait for the longer of the two.
    EXPECT_FLOAT_EQ(n->getPosition().x, 50);
    EXPECT_NEAR(n->getScaleX(), 0.5, 1e-3);
    EXPECT_FALSE(done);
    stage.harness.frames(30);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(n->getScaleY(), 0);

    EXPECT_DOUBLE_EQ(ease::backOut(0), 0);
    EXPECT_NEAR(ease::backOut(1), 1, 1e-12);
    EXPECT_GT(ease::backOut(0.6), 1.0);
    auto* m = stage.layer->add(Node::create());
    m->runAction(easeBackOut(scaleTo(1, 2)));
    // 37 frames put the action at 0.6 s, where the curve is above 1, so the scale passes its
    // target of 2. The next 30 frames go beyond the end, and it must settle at exactly 2.
    stage.harness.frames(37);
    EXPECT_GT(m->getScaleX(), 2);
    stage.harness.frames(30);
    EXPECT_FLOAT_EQ(m->getScaleX(), 2);
}

TEST_F(ActionTest, TintToReachesItsColour) {
    auto* s = stage.layer->add(Sprite::create("s.png"));
    s->runAction(tintTo(0.5, {0, 128, 255}));
    stage.harness.frames(31);
    EXPECT_EQ(s->getColor(), (Color3B{0, 128, 255}));
}

TEST_F(ActionTest, RepeatForeverFrameAnimationCyclesFrames) {
    auto* s = stage.layer->add(Sprite::create("s.png"));
    s->runAction(repeatForever(animateFrames({"f1.png", "f2.png", "f3.png"}, 0.1)));
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        stage.harness.frames(1);
        seen.push_back(s->pictureName());
    }
    // Elapsed 0..5/60 → f1, 6..11 → f2, 12..17 → f3, then f1 again from 0.3 s.
    for (int i = 0; i < 40; ++i) {
        const char* want[] = {"f1.png", "f2.png", "f3.png"};
        // Each picture lasts 6 frames and a cycle 18: frame 20 gives 20 / 6 = 3, and 3 % 3 = 0, so
        // f1 is back.
        EXPECT_EQ(seen[std::size_t(i)], want[(i / 6) % 3]) << "frame " << i;
    }
    EXPECT_EQ(s->getContentSize(), (Size{20, 20}));
}

TEST_F(ActionTest, RepeatCarriesOverflowIntoTheNextCycle) {
    auto* n = stage.layer->add(Node::create());
    int calls = 0;
    n->runAction(repeat(seq(delay(0.25), callFunc([&] { ++calls; })), 4));
    stage.harness.frames(1);
    engine().step(0.6);  // two cycles and 0.1 s into the third
    EXPECT_EQ(calls, 2);
    engine().step(0.15);  // 0.75: the third
    EXPECT_EQ(calls, 3);
    // Ten seconds would hold many more cycles of 0.25 s, but the repeat stops at its fourth and
    // leaves the node.
    engine().step(10);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CallbackMayRemoveItsOwnNodeOrStopItsActions) {
    const std::size_t before = Engine::liveNodeCount();
    auto* n = stage.layer->add(Node::create());
    int after = 0;
    // The node goes away while its own sequence is being ticked; the callback and the move after
    // it must not run.
    n->runAction(seq(delay(0.1), callFunc([&] { n->removeFromParent(); }),
                     callFunc([&] { ++after; }), moveTo(1, {5, 5})));
    auto* m = stage.layer->add(Node::create());
    m->runAction(seq(callFunc([&] { m->stopAllActions(); }), callFunc([&] { ++after; })));
    m->runAction(repeatForever(
        seq(delay(0.1), callFunc([&] { m->stopAllActions(); }), callFunc([&] { ++after; }))));
    stage.harness.advance(0.5);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(m->getNumberOfRunningActions(), 0u);
    // The count was taken before both nodes were added: `n` has been freed and `m` is still on the
    // layer.
    EXPECT_EQ(Engine::liveNodeCount(), before + 1);
}

TEST_F(ActionTest, CallbackMayReplaceTheScene) {
    // Taken before `n` is added, so `n` does not figure in the difference checked at the end.
    const std::size_t before = Engine::liveNodeCount();
    auto* n = stage.layer->add(Node::create());
    int later = 0;
    n->runAction(seq(delay(0.1),
                     callFunc([&] { engine().sceneManager().replaceScene(Scene::create()); }),
                     delay(0.1), callFunc([&] { ++later; })));
    stage.harness.advance(0.5);
    // The sequence belonged to a node of the old scene and ended with it, so its second callback
    // never comes.
    EXPECT_EQ(later, 0);
    EXPECT_EQ(Engine::liveNodeCount(),
              before - 1);  // old scene, layer and node gone; new scene here
}

TEST_F(ActionTest, ActionOfANodeOutsideTheRunningSceneWaitsAndStartsValuesAtRun) {
    auto loose = Node::create();
    loose->setPosition(10, 0);
    loose->runAction(moveTo(0.5, {20, 0}));
    loose->setPosition(0, 0);  // start values were taken when the action was run
    stage.harness.frames(10);
    EXPECT_FLOAT_EQ(loose->getPosition().x, 0);  // not in the running scene: no ticks
    // Ownership passes to the layer, and the returned pointer is what the test uses from here on.
    // The ten frames spent outside the scene do not count towards the action's time.
    Node* n = stage.layer->addChild(std::move(loose));
    // Half-way, where the start value shows: 15 from the start taken at run, not 10 from the
    // position the node had when the action first ticked.
    stage.harness.frames(16);  // the first tick is at elapsed 0, so this is 0.25 s of 0.5 s
    EXPECT_NEAR(n->getPosition().x, 15, 1e-3);
    stage.harness.frames(15);
    EXPECT_FLOAT_EQ(n->getPosition().x, 20);
}
