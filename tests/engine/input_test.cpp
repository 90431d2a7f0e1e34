#include <gtest/gtest.h>

#include "engine/input.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
struct InputTest : ::testing::Test {
    InputTest() : stage(dir) {}
    InputDispatcher& input() { return stage.harness.engine().input(); }
    int listen(Node* owner, const std::string& name) {
        TouchListener l;
        l.began = [this, name](const std::vector<Touch>&) { log.push_back(name); };
        return input().addTouchListener(owner, std::move(l));
    }
    TempDir dir;
    Stage stage;
    std::vector<std::string> log;
};

// Called by a listener that must never run.
void failIfCalled() {
    ADD_FAILURE() << "a listener of a destroyed node was called";
}

// A layer that records its handlers.
struct Recorder : Layer {
    std::vector<std::string> calls;
    std::vector<Touch> last;
    void onTouchesBegan(const std::vector<Touch>& t) override { note("began", t); }
    void onTouchesMoved(const std::vector<Touch>& t) override { note("moved", t); }
    void onTouchesEnded(const std::vector<Touch>& t) override { note("ended", t); }
    void onTouchesCancelled(const std::vector<Touch>& t) override { note("cancelled", t); }
    void onKeyReleased(int) override { calls.push_back("key"); }
    void note(const char* what, const std::vector<Touch>& t) {
        calls.push_back(what);
        last = t;
    }
};
}  // namespace

TEST_F(InputTest, EveryListenerGetsTheEventFrontMostFirst) {
    auto* back = stage.layer->add(Node::create(), -1);
    auto* front = stage.layer->add(Node::create(), 10);
    auto* middle = stage.layer->add(Node::create(), 0);
    auto* overlay = stage.harness.engine().sceneManager().getRunningScene()->add(Node::create(), 1);
    auto* insideFront = front->add(Node::create(), -3);  // drawn before `front` itself
    listen(stage.layer, "layer");
    listen(back, "back");
    listen(middle, "middle");
    listen(front, "front");
    listen(insideFront, "insideFront");
    listen(overlay, "overlay");
    listen(front, "front-later");
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay", "front-later", "front", "insideFront",
                                             "middle", "layer", "back"}));
}

TEST_F(InputTest, ListenerAddedDuringDispatchWaitsRemovedStillGetsIt) {
    auto* a = stage.layer->add(Node::create(), 2);
    auto* b = stage.layer->add(Node::create(), 1);
    int bHandle = listen(b, "b");
    TouchListener l;
    l.began = [&](const std::vector<Touch>&) {
        log.push_back("a");
        if (log.size() == 1) {
            listen(stage.layer, "added");
            input().removeListener(bHandle);
        }
    };
    input().addTouchListener(a, std::move(l));
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "added"}));
}

TEST_F(InputTest, OnlyNodesOfTheRunningSceneGetEvents) {
    auto loose = Node::create();
    listen(loose.get(), "loose");
    auto* victim = stage.layer->add(Node::create(), 0);
    listen(victim, "victim");
    auto* killer = stage.layer->add(Node::create(), 1);
    TouchListener l;
    l.began = [&](const std::vector<Touch>&) {
        log.push_back("killer");
        victim->removeFromParent();  // behind: removed from the graph, gets nothing more
    };
    input().addTouchListener(killer, std::move(l));
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"killer"});
}

TEST_F(InputTest, ANodeDestroyedOutsideAnySceneTakesItsListenersWithIt) {
    // The listeners hold the token; once they are dropped, nothing does.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> held = token;
    {
        auto loose = Node::create();  // never in a scene, never ran an action or a timer
        KeyListener keys;
        keys.released = [token](int) { failIfCalled(); };
        TouchListener touches;
        touches.began = [token](const std::vector<Touch>&) { failIfCalled(); };
        input().addKeyListener(loose.get(), std::move(keys));
        input().addTouchListener(loose.get(), std::move(touches));
        token.reset();
    }
    EXPECT_TRUE(held.expired()) << "the listeners went with their node";
    stage.harness.keyRelease();
    stage.harness.tap({1, 1});
}

TEST_F(InputTest, LayerHandlersGetOneTouchWithTrackedLocations) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setTouchEnabled(true);
    r->setTouchEnabled(true);  // a second call has no effect
    r->setKeypadEnabled(true);
    r->setKeypadEnabled(true);
    stage.harness.drag({10, 10}, {40, 70}, 2.0 / 60);
    ASSERT_EQ(r->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    ASSERT_EQ(r->last.size(), 1u);
    EXPECT_EQ(r->last[0].location, (Vec2{40, 70}));
    EXPECT_EQ(r->last[0].previousLocation, (Vec2{40, 70}));
    EXPECT_EQ(r->last[0].startLocation, (Vec2{10, 10}));
    stage.harness.touchBegan({5, 5}, 3);
    stage.harness.touchCancelled({6, 6}, 3);
    stage.harness.keyRelease();
    EXPECT_EQ(r->calls, (std::vector<std::string>{"began", "moved", "moved", "ended", "began",
                                                  "cancelled", "key"}));
    EXPECT_EQ(r->last[0].id, 3);
    EXPECT_EQ(r->last[0].startLocation, (Vec2{5, 5}));
}

TEST_F(InputTest, TapEndsThreeFramesAfterItBegan) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setTouchEnabled(true);
    std::vector<std::uint64_t> at;
    TouchListener l;
    l.began = [&](const std::vector<Touch>&) { at.push_back(stage.harness.engine().frameCount()); };
    l.ended = l.began;
    input().addTouchListener(r, std::move(l));
    stage.harness.tap({3, 3});
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 3u);
    EXPECT_EQ(stage.harness.engine().frameCount(), at[1]);
}

TEST_F(InputTest, StoppedLoopKeepsInputQueued) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setKeypadEnabled(true);
    auto& sm = stage.harness.engine().sceneManager();
    sm.stopAnimation();
    stage.harness.keyRelease();
    EXPECT_TRUE(r->calls.empty());
    sm.startAnimation();
    stage.harness.frames(1);
    EXPECT_EQ(r->calls, std::vector<std::string>{"key"});
}
