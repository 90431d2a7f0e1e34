/*
 * Drives the engine's timers with simulated frames and checks when, how often and in what order
 * their callbacks run. A fixture owns a temporary directory and a stage; the tests schedule
 * callbacks on the stage's layer or on nodes, then move time on through the harness by frames or
 * seconds, or hand the engine a frame length directly. Callbacks write to locals captured by
 * reference, so those locals must outlive the timers that use them. Expected frame numbers rest on
 * harness frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include "engine/action.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
struct TimerTest : ::testing::Test {
    TimerTest() : stage(dir) {}
    std::uint64_t frame() { return stage.harness.engine().frameCount(); }
    // Must stay declared before stage: members are built in declaration order and stage is
    // constructed from dir, and destruction runs the other way round.
    TempDir dir;
    Stage stage;
};
}  // namespace

TEST_F(TimerTest, OneShotAndRepeatingFireOnTheRightFrames) {
    // Read before scheduling, as the base for the expected frames: 0.3 s * 60 = 18 and 0.5 s * 60
    // = 30. The 100 frames hold the third repeat at 90 but not a fourth at 120.
    const std::uint64_t n = frame();
    std::vector<std::uint64_t> once, every;
    stage.layer->scheduleOnce([&] { once.push_back(frame()); }, 0.3);
    stage.layer->schedule([&] { every.push_back(frame()); }, 0.5);
    stage.harness.frames(100);
    EXPECT_EQ(once, std::vector<std::uint64_t>{n + 18});
    EXPECT_EQ(every, (std::vector<std::uint64_t>{n + 30, n + 60, n + 90}));
}

// An interval that is not a whole number of frames: each call keeps what the frame ran past
// it, so the calls keep to the interval's grid (0.12, 0.2, 0.32, 0.4 ... with frames of 0.04 s)
// instead of drifting to one call every three frames. A long frame holding several intervals
// calls once for each and keeps the rest.
TEST_F(TimerTest, ARepeatingTimerKeepsWhatAFrameRanPastItsInterval) {
    Engine& engine = stage.harness.engine();
    int calls = 0;
    stage.layer->schedule([&] { ++calls; }, 0.1);
    // 100 frames of 0.04 s make 4.0 s, or 40 intervals; one call every three frames would give
    // only 33.
    for (int i = 0; i < 100; ++i) engine.step(0.04);
    EXPECT_EQ(calls, 40);

    int longCalls = 0;
    stage.layer->schedule([&] { ++longCalls; }, 0.1);
    // 0.35 s gives three calls and leaves 0.05 s. Adding 0.04 s makes 0.09 s, still short, and the
    // last 0.01 s completes the fourth interval.
    engine.step(0.35);
    EXPECT_EQ(longCalls, 3);
    engine.step(0.04);
    EXPECT_EQ(longCalls, 3);
    engine.step(0.01);
    EXPECT_EQ(longCalls, 4) << "the 0.05 s a long frame ran past its third call was dropped";
}

TEST_F(TimerTest, TimerScheduledInsideAFrameCountsFromTheNextFrame) {
    std::uint64_t scheduledAt = 0, firedAt = 0, zeroAt = 0;
    stage.layer->scheduleOnce(
        [&] {
            scheduledAt = frame();
            stage.layer->scheduleOnce([&] { firedAt = frame(); }, 0.3);
            // A delay of zero still waits for the next frame, hence scheduledAt + 1 below.
            stage.layer->scheduleOnce([&] { zeroAt = frame(); }, 0);  // not in this same phase
        },
        0.1);
    stage.harness.frames(60);
    EXPECT_EQ(firedAt, scheduledAt + 18);
    EXPECT_EQ(zeroAt, scheduledAt + 1);
}

TEST_F(TimerTest, PerFrameGetsDtFromTheNextFrame) {
    std::vector<double> dts;
    stage.layer->scheduleUpdate([&](double dt) { dts.push_back(dt); }, "tick");
    EXPECT_TRUE(stage.layer->isScheduled("tick"));
    stage.harness.frames(3);
    ASSERT_EQ(dts.size(), 3u);
    EXPECT_DOUBLE_EQ(dts[0], 1.0 / 60);
    stage.layer->unschedule("tick");
    stage.harness.frames(3);
    EXPECT_EQ(dts.size(), 3u);
    EXPECT_FALSE(stage.layer->isScheduled("tick"));
}

TEST_F(TimerTest, SameKeyMakesTwoTimersAndUnscheduleCancelsAll) {
    int calls = 0;
    stage.layer->scheduleOnce([&] { ++calls; }, 0.1, "k");
    stage.layer->scheduleOnce([&] { ++calls; }, 0.1, "k");
    stage.harness.advance(0.2);
    EXPECT_EQ(calls, 2);
    // The count stands at 2 here. Both "k" timers are cancelled before they run, so only "other"
    // adds its 100, giving 102.
    stage.layer->scheduleOnce([&] { ++calls; }, 0.1, "k");
    stage.layer->schedule([&] { ++calls; }, 0.1, "k");
    stage.layer->scheduleOnce([&] { calls += 100; }, 0.1, "other");
    stage.layer->unschedule("k");
    stage.harness.advance(0.5);
    EXPECT_EQ(calls, 102);
}

TEST_F(TimerTest, TimersDueInOneFrameFireInTheOrderTheyWereScheduled) {
    auto* a = stage.layer->add(Node::create());
    auto* b = stage.layer->add(Node::create(), 5);
    std::string order;
    // Scheduling deliberately jumps between nodes, and b has z 5, so neither tree order nor z
    // order would give the expected string.
    b->scheduleOnce([&] { order += "b1 "; }, 0.2);
    a->scheduleOnce([&] { order += "a1 "; }, 0.2);
    stage.layer->scheduleOnce([&] { order += "L "; }, 0.2);
    b->scheduleOnce([&] { order += "b2 "; }, 0.2);
    a->schedule([&] { order += "a-rep "; }, 0.2);
    stage.harness.advance(0.2);
    EXPECT_EQ(order, "b1 a1 L b2 a-rep ");
}

TEST_F(TimerTest, NodeOutsideTheRunningSceneDoesNotTickAndRemovedNeverFires) {
    auto loose = Node::create();
    int looseCalls = 0, goneCalls = 0;
    loose->scheduleOnce([&] { ++looseCalls; }, 0.5);
    // This second is longer than the 0.5 s delay, yet none of it counts: after joining the scene
    // the node still needs 0.45 + 0.05 s.
    stage.harness.advance(1.0);
    EXPECT_EQ(looseCalls, 0);
    stage.layer->addChild(std::move(loose));
    stage.harness.advance(0.45);
    EXPECT_EQ(looseCalls, 0);  // counts only while in the running scene
    stage.harness.advance(0.05);
    EXPECT_EQ(looseCalls, 1);

    auto* gone = stage.layer->add(Node::create());
    gone->scheduleOnce([&] { ++goneCalls; }, 0.1);
    gone->schedule([&] { ++goneCalls; }, 0.05);
    gone->removeFromParent();
    stage.harness.advance(1);
    EXPECT_EQ(goneCalls, 0);
}

TEST_F(TimerTest, RepeatingTimerMayUnscheduleItselfAndRemoveItsNode) {
    auto* n = stage.layer->add(Node::create());
    int calls = 0;
    n->schedule(
        [&] {
            // One second would hold ten calls; removing the node from inside the second must stop
            // the rest. Nothing touches n after the removal.
            if (++calls == 2) n->removeFromParent();
        },
        0.1);
    stage.harness.advance(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, ARepeatingTimerThatEndsItselfFiresOnceInALongFrame) {
    // One frame of 0.5 s holds five intervals of 0.1 s: a timer that ends itself at its first
    // call must not be called for the other four.
    struct Case {
        const char* how;
        std::function<void(Node*)> end;
    };
    const Case cases[] = {
        {"unschedule by key", [](Node* n) { n->unschedule("tick"); }},
        {"unschedule every timer", [](Node* n) { n->unscheduleAllTimers(); }},
        {"remove its node", [](Node* n) { n->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* n = stage.layer->add(Node::create());
        int calls = 0;
        n->schedule(
            [&, n] {
                ++calls;
                c.end(n);
            },
            0.1, "tick");
        stage.harness.engine().step(0.5);
        EXPECT_EQ(calls, 1);
        // After the first step four intervals were still unserved; a second long frame shows they
        // are not delivered late.
        stage.harness.engine().step(0.5);
        EXPECT_EQ(calls, 1);
    }
}
