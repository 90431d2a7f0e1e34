/*
 * Checks the scene graph: drawing order, bounding boxes, point conversion, tag lookup, node
 * lifetime and exit events. Each test gets a new fixture whose temporary directory holds the 100
 * by 50 pictures, and puts nodes into the stage's layer. The graph takes ownership of what is
 * added, so the tests work through the raw pointers that add returns, and these dangle once a
 * removed node has been freed. Frames run only when a test asks for them, by drawing into a
 * recording renderer or by advancing the harness by some seconds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/action.h"
#include "engine/sprite.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
// Lists the children's pictures in the order the parent holds them. The cast is unchecked, so each
// child must be a Sprite; a plain Node among them would be undefined behaviour.
std::vector<std::string> names(const Node* parent) {
    std::vector<std::string> out;
    for (const Node* c : parent->getChildren())
        out.push_back(static_cast<const Sprite*>(c)->pictureName());
    return out;
}

struct GraphTest : ::testing::Test {
    // The pictures are written here so that they exist before a test body creates its first
    // sprite.
    GraphTest() : stage(dir) {
        for (const char* n : {"p.png", "a.png", "b.png", "c.png", "d.png", "e.png"})
            fixtures::writePng(dir.file(n), 100, 50);
    }
    // Must stay declared before stage: stage is constructed from it, and members are destroyed in
    // reverse order, so the directory outlives the stage.
    TempDir dir;
    Stage stage;
};
}  // namespace

TEST_F(GraphTest, DrawingOrderNegativeEqualAndChangedZ) {
    auto* p = stage.layer->add(Sprite::create("p.png"));
    p->add(Sprite::create("a.png"), 0);
    p->add(Sprite::create("b.png"), -1);
    auto* c = p->add(Sprite::create("c.png"), 0);
    auto* d = p->add(Sprite::create("d.png"), 1);
    p->add(Sprite::create("e.png"), -1);
    // Sorted by z, and by order of adding within one z: b and e at -1, a and c at 0, d at 1.
    EXPECT_EQ(names(p), (std::vector<std::string>{"b.png", "e.png", "a.png", "c.png", "d.png"}));

    fixtures::RecordingRenderer r;
    stage.harness.drawFrame(r);
    // The parent is drawn between its children: those with negative z come before p, those from 0
    // upwards after it.
    EXPECT_EQ(r.drawn,
              (std::vector<std::string>{"b.png", "e.png", "p.png", "a.png", "c.png", "d.png"}));

    c->setLocalZOrder(0);  // unchanged: keeps its place
    EXPECT_EQ(names(p), (std::vector<std::string>{"b.png", "e.png", "a.png", "c.png", "d.png"}));
    d->setLocalZOrder(0);  // changed: counts as added last among z 0
    EXPECT_EQ(names(p), (std::vector<std::string>{"b.png", "e.png", "a.png", "c.png", "d.png"}));
    // Two real changes, unlike the call with an equal value above. Each gives c a new place, so it
    // ends up behind d although it was added before it.
    c->setLocalZOrder(1);
    c->setLocalZOrder(0);  // back to 0, now after d
    EXPECT_EQ(names(p), (std::vector<std::string>{"b.png", "e.png", "a.png", "d.png", "c.png"}));
}

TEST_F(GraphTest, BoundingBoxUnderScaleAndRotation) {
    // Scale, clockwise or anticlockwise turn in degrees, and the expected box as x, y, width,
    // height. The sprite is centred on (200, 300), so doubling the 100 wide picture spans x 100 to
    // 300, and a quarter turn swaps the sides to 50 by 100, starting at (175, 250).
    struct Case {
        float sx, sy, rot;
        Rect box;
    } cases[] = {
        {1, 1, 0, {150, 275, 100, 50}},       {2, 1, 0, {100, 275, 200, 50}},
        {1, 0.5f, 0, {150, 287.5f, 100, 25}}, {1, 1, 90, {175, 250, 50, 100}},
        {1, 1, -270, {175, 250, 50, 100}},    {2, 2, 180, {100, 250, 200, 100}},
        {0, 0, 0, {200, 300, 0, 0}},          {0, 1, 0, {200, 275, 0, 50}},
    };
    auto* s = stage.layer->add(Sprite::create("a.png"));
    s->setPosition(200, 300);
    // One sprite serves all cases; each sets both scale and rotation, so nothing carries over from
    // the case before.
    for (const auto& c : cases) {
        s->setScale(c.sx, c.sy);
        s->setRotation(c.rot);
        const Rect b = s->getBoundingBox();
        EXPECT_NEAR(b.minX(), c.box.minX(), 1e-3) << c.sx << " " << c.sy << " " << c.rot;
        EXPECT_NEAR(b.minY(), c.box.minY(), 1e-3);
        EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3);
        EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3);
        // A box without width or height contains no point, not even the sprite's own position,
        // which lies on it.
        EXPECT_EQ(b.containsPoint({200, 300}), c.sx != 0 && c.sy != 0);
    }
    // 45°: the box of the turned rectangle.
    s->setScale(1);
    s->setRotation(45);
    // Half the side of the turned box: 75 * 0.7071 is about 53.03, so the width is about 106.07
    // and the left edge about 146.97. The integer division is exact only because the sum is even.
    const float half = (100 + 50) / 2 * std::sqrt(0.5f);
    EXPECT_NEAR(s->getBoundingBox().size.width, 2 * half, 1e-3);
    EXPECT_NEAR(s->getBoundingBox().minX(), 200 - half, 1e-3);
}

TEST_F(GraphTest, ChildPlacedInParentPixelsAndPointsConvert) {
    // A picture inside a picture: by its centre, in the parent's unscaled pixels from the
    // parent's lower-left corner, taking the parent's scale.
    auto* body = stage.layer->add(Sprite::create("p.png"));
    body->setPosition(400, 500);
    body->setScale(2);
    auto* part = body->add(Sprite::create("a.png"));
    part->setPosition(10, 20);
    // The doubled body is 200 by 100 around (400, 500), so its lower-left corner is (300, 450).
    // The part's offset (10, 20) doubles to (20, 40), which puts its centre at (320, 490).
    const Vec2 world = part->convertToWorldSpace({50, 25});  // the part's centre
    EXPECT_FLOAT_EQ(world.x, 400 - 100 + 20);
    EXPECT_FLOAT_EQ(world.y, 500 - 50 + 40);
    // The way back divides the scale out again: the body's centre is (50, 25) in its own pixels,
    // not (100, 50).
    const Vec2 local = body->convertToNodeSpace({400, 500});
    EXPECT_FLOAT_EQ(local.x, 50);
    EXPECT_FLOAT_EQ(local.y, 25);
    // A plain container is placed by its lower-left corner.
    auto* box = stage.layer->add(Node::create());
    box->setContentSize({10, 10});
    box->setPosition(5, 5);
    // Placed by its centre, the box would start at (0, 0) instead.
    EXPECT_EQ(box->getBoundingBox(), (Rect{5, 5, 10, 10}));
}

TEST_F(GraphTest, OpacityAndTintAreNotInheritedVisibilityIs) {
    auto* p = stage.layer->add(Sprite::create("p.png"));
    p->setOpacity(100);
    p->add(Sprite::create("a.png"));
    fixtures::RecordingRenderer r;
    stage.harness.drawFrame(r);
    // Parent first, then child: the child keeps its full 255 although p is at 100.
    EXPECT_EQ(r.opacities, (std::vector<std::uint8_t>{100, 255}));
    p->setVisible(false);
    stage.harness.drawFrame(r);
    // Hiding p hides its child too. The same renderer recorded two sprites in the frame before, so
    // the empty list also relies on each frame starting a new record.
    EXPECT_TRUE(r.drawn.empty());
}

TEST_F(GraphTest, TheLoopOwnsTheFrameAndTheEngineOnlyDraws) {
    // A frame with an overlay on top, as the window loop draws it: one begin and one end.
    struct CountingRenderer : fixtures::RecordingRenderer {
        void beginFrame() override {
            ++begins;
            RecordingRenderer::beginFrame();
        }
        void endFrame() override { ++ends; }
        int begins = 0, ends = 0;
    } r;
    stage.layer->add(Sprite::create("p.png"));
    // Never added to the layer, so the test owns it and it has to outlive the drawTree call.
    auto overlay = Sprite::create("a.png");
    r.beginFrame();
    // Called directly rather than through drawFrame, since the test opens and closes the frame
    // itself. A begin or end inside draw or drawTree would push the counts above 1.
    stage.harness.engine().draw(r);
    stage.harness.engine().drawTree(*overlay, r);
    r.endFrame();
    EXPECT_EQ(r.begins, 1);
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(r.drawn, (std::vector<std::string>{"p.png", "a.png"}));
}

TEST_F(GraphTest, TagLookupKeepsEarliestThroughRetagAndRemoval) {
    auto* first = stage.layer->add(Sprite::create("a.png"));
    auto* second = stage.layer->add(Sprite::create("b.png"));
    auto* third = stage.layer->add(Sprite::create("c.png"));
    // Tagged in the reverse of the order of adding, so that the two orders give different answers.
    third->setTag(7);
    second->setTag(7);
    EXPECT_EQ(stage.layer->getChildByTag(7), second);  // earliest added, not earliest tagged
    first->setTag(7);
    EXPECT_EQ(stage.layer->getChildByTag(7), first);
    first->setTag(8);
    EXPECT_EQ(stage.layer->getChildByTag(7), second);
    EXPECT_EQ(stage.layer->getChildByTag(8), first);
    // first now carries 8, which leaves third as the only holder of 7.
    second->removeFromParent();
    EXPECT_EQ(stage.layer->getChildByTag(7), third);
    third->setLocalZOrder(-5);  // z does not change which was added first
    EXPECT_EQ(stage.layer->getChildByTag(7), third);
    EXPECT_EQ(stage.layer->getChildByTag(99), nullptr);
}

TEST_F(GraphTest, RemovalDuringFrameDetachesAtOnceAndFreesAtFrameEnd) {
    // The stage has nodes of its own, so live counts are compared with this starting value.
    const std::size_t before = Engine::liveNodeCount();
    auto* doomed = stage.layer->add(Sprite::create("a.png"), 0, 42);
    auto* child = doomed->add(Node::create());
    int timerCalls = 0, exits = 0;
    // Counts into a variable of the test, because the node itself is gone by the time the count is
    // checked.
    struct Watch : Node {
        int* exits;
        explicit Watch(int* e) : exits(e) {}
        void onExit() override { ++*exits; }
    };
    child->add(std::make_unique<Watch>(&exits));
    // Due at 0.1 s, after the removal at 0.05 s, so it must never fire.
    child->scheduleOnce([&] { ++timerCalls; }, 0.1);
    child->runAction(moveTo(1, {100, 100}));
    std::size_t liveInCallback = 0;
    // Starts as true so that the test fails if the callback never runs.
    bool foundInCallback = true;
    stage.layer->scheduleOnce(
        [&] {
            doomed->removeFromParent();
            // Still valid, but out of the graph.
            foundInCallback = stage.layer->getChildByTag(42) != nullptr;
            liveInCallback = Engine::liveNodeCount();
            EXPECT_FALSE(doomed->isRunning());
            EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
        },
        0.05);
    stage.harness.advance(0.05);
    EXPECT_FALSE(foundInCallback);
    // doomed, child and the Watch node are detached but not yet freed inside the callback.
    EXPECT_EQ(liveInCallback, before + 3);
    EXPECT_EQ(exits, 1);
    // The frame has ended and all three are freed; doomed and child must not be used from here on.
    EXPECT_EQ(Engine::liveNodeCount(), before);
    stage.harness.advance(0.2);
    EXPECT_EQ(timerCalls, 0);
}

TEST_F(GraphTest, RemovalOutsideFrameFreesAtOnce) {
    const std::size_t before = Engine::liveNodeCount();
    auto* n = stage.layer->add(Node::create());
    n->add(Node::create());
    EXPECT_EQ(Engine::liveNodeCount(), before + 2);
    // No frame is running, so n and its child are freed before the call returns.
    stage.layer->removeChild(n);
    EXPECT_EQ(Engine::liveNodeCount(), before);
    stage.layer->add(Node::create());
    stage.layer->add(Node::create());
    stage.layer->removeAllChildren();
    EXPECT_TRUE(stage.layer->getChildren().empty());
    EXPECT_EQ(Engine::liveNodeCount(), before);
}

TEST_F(GraphTest, NodeJoiningRunningSceneEntersAndLeavingExits) {
    // Records each exit.
    struct ExitRecorder : Node {
        explicit ExitRecorder(std::vector<std::string>& log, std::string name)
            : log_(log), name_(std::move(name)) {}
        void onExit() override {
            // The name is logged after the base call returns. With the parent expected first, this
            // also shows that the child's exit doesn't happen inside that call.
            Node::onExit();
            log_.push_back(name_);
        }
        // Held by reference, so the recorders must have left the scene before the test's vector
        // goes out of scope; the removal at the end sees to that.
        std::vector<std::string>& log_;
        std::string name_;
    };
    std::vector<std::string> exits;
    auto holder = std::make_unique<ExitRecorder>(exits, "holder");
    auto* inner = holder->add(std::make_unique<ExitRecorder>(exits, "inner"));
    EXPECT_FALSE(inner->isRunning());
    // Only ownership moves, not the object, so inner stays valid. Joining a running scene starts
    // the whole subtree, not just its root.
    Node* h = stage.layer->addChild(std::move(holder));
    EXPECT_TRUE(h->isRunning());
    EXPECT_TRUE(inner->isRunning());
    EXPECT_TRUE(exits.empty());

    h->removeFromParent();
    EXPECT_EQ(exits, (std::vector<std::string>{"holder", "inner"}));  // parent first
}
