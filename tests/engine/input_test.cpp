/*
 * Checks who receives touch and key events, in which order, and what happens when listeners or
 * nodes come and go while an event is being handed out. The tests send input through the harness,
 * which queues it until a frame of the engine's loop delivers it to the InputDispatcher. Listeners
 * belong to a node: its place in the running scene decides their order, and its removal or
 * destruction ends them. What was called is read back from a shared log, from a recording layer,
 * or from the use count of a token that the listeners capture.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
// dir is declared before stage because members are initialised in that order and stage takes its
// search path from dir.
struct InputTest : ::testing::Test {
    InputTest() : stage(dir) {}
    InputDispatcher& input() { return stage.harness.engine().input(); }
    // Adds a listener that only reacts to the start of a touch by logging its name, and returns
    // the handle that removeListener takes. The name is captured by value because the listener
    // outlives this call.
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
    // Keeps the order of all calls but only the touches of the latest one, so a test must look at
    // `last` before sending more touches. Keys do not pass through here and leave `last` as it
    // was.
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
    // Added to the scene, not to the layer, so it competes with the whole layer: order 1 here is
    // in front of `front`, although that has order 10 inside the layer.
    auto* overlay = stage.harness.engine().sceneManager().getRunningScene()->add(Node::create(), 1);
    auto* insideFront = front->add(Node::create(), -3);  // drawn before `front` itself
    listen(stage.layer, "layer");
    listen(back, "back");
    listen(middle, "middle");
    listen(front, "front");
    listen(insideFront, "insideFront");
    listen(overlay, "overlay");
    // A second listener on the same node: of two on one node, the later one is expected first.
    listen(front, "front-later");
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay", "front-later", "front", "insideFront",
                                             "middle", "layer", "back"}));
}

TEST_F(InputTest, ListenerAddedDuringDispatchWaitsRemovedIsSkipped) {
    auto* a = stage.layer->add(Node::create(), 2);
    auto* b = stage.layer->add(Node::create(), 1);
    int bHandle = listen(b, "b");
    TouchListener l;
    l.began = [&](const std::vector<Touch>&) {
        log.push_back("a");
        // The name was pushed just above, so the size is 1 only in the first dispatch; the second
        // one neither adds nor removes again.
        if (log.size() == 1) {
            // The layer is behind `a`, so a dispatch that walked the live list would still reach
            // this listener in the same event.
            listen(stage.layer, "added");
            input().removeListener(bHandle);
        }
    };
    input().addTouchListener(a, std::move(l));
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    // Neither "b", removed before its turn, nor "added", which joins with the next event, may show
    // up yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    stage.harness.touchBegan({1, 1});
    stage.harness.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "added"}));
}

// A node removed by a handler of the same dispatch gets nothing more, and its listeners go with
// it. The listeners here hold `token`, so its use count shows whether they are gone.
TEST_F(InputTest, ANodeRemovedDuringADispatchTakesItsListenersWithIt) {
    struct Case {
        const char* name;
        std::function<void(InputTest&, Node* victim)> kill;
    };
    const Case cases[] = {
        {"removed by a touch handler in front of it",
         [](InputTest& t, Node* victim) {
             auto* killer = t.stage.layer->add(Node::create(), 5);
             TouchListener l;
             // The flag lives in the closure, hence `mutable`. The killer stays in the layer and
             // is called again by later taps, when `victim` points to a destroyed node, so it must
             // act only once.
             l.began = [victim, done = false](const std::vector<Touch>&) mutable {
                 if (!done) victim->removeFromParent();
                 done = true;
             };
             t.input().addTouchListener(killer, std::move(l));
             t.stage.harness.tap({1, 1});
         }},
        {"removed by a key handler in front of it",
         [](InputTest& t, Node* victim) {
             auto* killer = t.stage.layer->add(Node::create(), 5);
             KeyListener l;
             l.released = [victim, done = false](int) mutable {
                 if (!done) victim->removeFromParent();
                 done = true;
             };
             t.input().addKeyListener(killer, std::move(l));
             t.stage.harness.keyRelease();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto token = std::make_shared<int>(0);
        int calls = 0;
        Node* victim = stage.layer->add(Node::create(), 0);
        TouchListener l;
        // The closure is copied into all three handlers, and each copy holds its own reference to
        // the token.
        l.began = l.moved = l.ended = [token, &calls](const std::vector<Touch>&) { ++calls; };
        input().addTouchListener(victim, std::move(l));
        KeyListener k;
        k.released = [token, &calls](int) { ++calls; };
        input().addKeyListener(victim, std::move(k));
        // Proves that the listeners do hold the token; without this, the count of 1 further down
        // would show nothing. The exact number depends on how often the handlers are copied, so
        // only a bound is checked.
        ASSERT_GT(token.use_count(), 1);

        c.kill(*this, victim);
        // One more frame runs before the count is read, so listeners that are let go only after
        // the dispatch have their chance. What is left is the test's own reference.
        stage.harness.frames(1);
        EXPECT_EQ(token.use_count(), 1);
        EXPECT_EQ(calls, 0);
        // Fresh events after the removal: a stale entry for the victim would be called here and
        // raise the count.
        stage.harness.tap({2, 2});
        stage.harness.keyRelease();
        EXPECT_EQ(calls, 0);
    }
}

TEST_F(InputTest, OnlyNodesOfTheRunningSceneGetEvents) {
    auto loose = Node::create();
    // This node has no parent, so it is in no scene and its listener must stay silent although it
    // is registered.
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
    // A weak pointer watches the token without keeping it alive.
    const std::weak_ptr<int> held = token;
    {
        auto loose = Node::create();  // never in a scene, never ran an action or a timer
        KeyListener keys;
        keys.released = [token](int) { failIfCalled(); };
        TouchListener touches;
        touches.began = [token](const std::vector<Touch>&) { failIfCalled(); };
        input().addKeyListener(loose.get(), std::move(keys));
        input().addTouchListener(loose.get(), std::move(touches));
        // Gives up the test's own reference, so from here only the handlers keep the token.
        // Leaving the block destroys the node, and the dispatcher must then hold no copy either.
        token.reset();
    }
    EXPECT_TRUE(held.expired()) << "the listeners went with their node";
    // Sends both kinds of event once the node is gone; a listener left behind would call
    // failIfCalled.
    stage.harness.keyRelease();
    stage.harness.tap({1, 1});
}

TEST_F(InputTest, LayerHandlersGetOneTouchWithTrackedLocations) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setTouchEnabled(true);
    r->setTouchEnabled(true);  // a second call has no effect
    r->setKeypadEnabled(true);
    r->setKeypadEnabled(true);
    // Two sixtieths of a second make two moves at 60 frames a second, hence the two "moved"
    // entries below. A doubled registration would show as doubled entries.
    stage.harness.drag({10, 10}, {40, 70}, 2.0 / 60);
    ASSERT_EQ(r->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
    ASSERT_EQ(r->last.size(), 1u);
    EXPECT_EQ(r->last[0].location, (Vec2{40, 70}));
    // The last move had already reached {40, 70}, so at the end the previous location equals the
    // current one, while the start stays at {10, 10}.
    EXPECT_EQ(r->last[0].previousLocation, (Vec2{40, 70}));
    EXPECT_EQ(r->last[0].startLocation, (Vec2{10, 10}));
    stage.harness.touchBegan({5, 5}, 3);
    stage.harness.touchCancelled({6, 6}, 3);
    stage.harness.keyRelease();
    EXPECT_EQ(r->calls, (std::vector<std::string>{"began", "moved", "moved", "ended", "began",
                                                  "cancelled", "key"}));
    // `last` is from the cancel, sent at {6, 6}: the id is carried through, and the start is still
    // where this touch began, not where the earlier drag did.
    EXPECT_EQ(r->last[0].id, 3);
    EXPECT_EQ(r->last[0].startLocation, (Vec2{5, 5}));
}

TEST_F(InputTest, TapEndsThreeFramesAfterItBegan) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setTouchEnabled(true);
    std::vector<std::uint64_t> at;
    TouchListener l;
    l.began = [&](const std::vector<Touch>&) { at.push_back(stage.harness.engine().frameCount()); };
    // Both handlers append the current frame number, so at[0] is the frame of the start and at[1]
    // that of the end.
    l.ended = l.began;
    input().addTouchListener(r, std::move(l));
    stage.harness.tap({3, 3});
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 3u);
    // tap returns in the very frame that delivered the end and runs no further one.
    EXPECT_EQ(stage.harness.engine().frameCount(), at[1]);
}

TEST_F(InputTest, StoppedLoopKeepsInputQueued) {
    auto* r = stage.layer->add(std::make_unique<Recorder>());
    r->setKeypadEnabled(true);
    auto& sm = stage.harness.engine().sceneManager();
    sm.stopAnimation();
    // With the loop stopped no frame delivers the key, so it has to wait; after the restart one
    // frame hands it over exactly once.
    stage.harness.keyRelease();
    EXPECT_TRUE(r->calls.empty());
    sm.startAnimation();
    stage.harness.frames(1);
    EXPECT_EQ(r->calls, std::vector<std::string>{"key"});
}
