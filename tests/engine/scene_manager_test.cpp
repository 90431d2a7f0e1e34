/*
 * Exercises how the scene manager switches scenes: at once outside a frame, at the frame's end
 * inside one, and gradually with a fade. The SceneTest fixture runs a headless engine over a
 * temporary folder. Tests put callbacks on a scene with scheduleOnce to act from inside a frame,
 * step time forward, then read the traced scene names, the live node count and counters the
 * callbacks raised. Layer pointers kept by a test do not own anything and are good only while
 * their scene lives.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/action.h"
#include "engine/sprite.h"
#include "fixtures.h"

using namespace engine;
using fixtures::TempDir;

namespace {
// A layer whose className is chosen by the test, which is the name the scene events then report.
// The string is not copied, so it must outlive the layer; the callers pass literals. touches
// counts calls, not the single touches within one call.
struct Named : Layer {
    explicit Named(const char* n) : name(n) {}
    const char* className() const override { return name; }
    void onTouchesBegan(const std::vector<Touch>&) override { ++touches; }
    const char* name;
    int touches = 0;
};

// The returned scene owns the layer; out receives only a plain pointer to it, for tests that
// schedule on the layer or read its counters after the scene has been handed over.
std::unique_ptr<Scene> sceneWith(const char* name, Named** out = nullptr) {
    auto s = Scene::create();
    auto* l = s->add(std::make_unique<Named>(name));
    l->setTouchEnabled(true);
    if (out) *out = l;
    return s;
}

struct SceneTest : ::testing::Test {
    SceneTest() : h(fixtures::Stage::makeOptions(dir, {})) {
        fixtures::writePng(dir.file("old.png"), 8, 8);
        fixtures::writePng(dir.file("new.png"), 8, 8);
    }
    SceneManager& sm() { return h.engine().sceneManager(); }
    // One name for each scene that really started, in order, so a scene that was replaced before
    // it ran does not appear.
    std::vector<std::string> sceneNames() {
        std::vector<std::string> out;
        for (const auto& e : h.events("scene")) out.push_back(e.get("name"));
        return out;
    }
    // Must stay declared before h: members are built in this order and h is constructed from the
    // folder. Destruction runs the other way, so the folder outlasts the engine.
    TempDir dir;
    headless::Harness h;
};
}  // namespace

TEST_F(SceneTest, ReplaceTakesEffectAtFrameEndAndReleasesTheOldScene) {
    Named* first = nullptr;
    sm().runWithScene(sceneWith("first", &first));
    // Taken while the first scene and its layer are alive. The replacement also has two nodes, so
    // the count returns to this value only if both old ones are destroyed.
    const std::size_t base = Engine::liveNodeCount();
    int oldTimers = 0, newTimers = 0;
    first->scheduleOnce([&] { ++oldTimers; }, 0.5);
    first->runAction(seq(delay(0.5), callFunc([&] { ++oldTimers; })));
    Scene* seenInFrame = nullptr;
    first->scheduleOnce(
        [&] {
            Named* second = nullptr;
            sm().replaceScene(sceneWith("second", &second));
            second->scheduleOnce([&] { ++newTimers; }, 0);
            seenInFrame = sm().getRunningScene();  // still the old one during the frame
            EXPECT_TRUE(first->isRunning());
        },
        0.1);
    h.advance(0.1);
    // The old scene is gone by now, so its pointer is only compared, not followed. The new scene
    // was created while the old one still lived, so the two addresses cannot coincide.
    EXPECT_NE(seenInFrame, sm().getRunningScene());
    EXPECT_EQ(Engine::liveNodeCount(), base);  // two old nodes gone, two new ones
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"first", "second"}));
    // Brings the clock to 1.1 s, well past the 0.5 s at which the old layer's timer and action
    // would have fired.
    h.advance(1);
    EXPECT_EQ(oldTimers, 0);
    EXPECT_EQ(newTimers, 1);
}

TEST_F(SceneTest, ReplaceOutsideAFrameIsImmediateAndTheLastOfAFrameWins) {
    sm().runWithScene(sceneWith("a"));
    sm().replaceScene(sceneWith("b"));
    // The cast holds because sceneWith puts a Named in as the first child.
    EXPECT_EQ(std::string(static_cast<Named*>(sm().getRunningScene()->getChildren()[0])->name),
              "b");
    sm().getRunningScene()->scheduleOnce(
        [&] {
            sm().replaceScene(sceneWith("c"));
            sm().replaceScene(sceneWith("d"));
        },
        0);
    h.frames(2);
    // "c" was overtaken by "d" before the frame ended, so it leaves no scene event.
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"a", "b", "d"}));
}

// A scene overtaken by a later replacement in the same frame never runs, but its layers were
// built: their listeners, timers and actions must go with it. (A touch listener left behind here
// was once called on the destroyed layer by the next touch.)
TEST_F(SceneTest, OvertakenSceneLeavesNothingBehind) {
    Named* b = nullptr;
    sm().runWithScene(sceneWith("a"));
    // The key listener's callback holds a copy of this pointer. A use count back at 1 shows that
    // the listener itself was destroyed, not merely left uncalled.
    auto token = std::make_shared<int>(0);
    int stale = 0;
    sm().getRunningScene()->scheduleOnce(
        [&] {
            Named* c = nullptr;
            sm().replaceScene(sceneWith("c", &c));
            KeyListener k;
            k.released = [token, &stale](int) { ++stale; };
            h.engine().input().addKeyListener(c, std::move(k));
            // The layer itself has listeners only; a child of it has a timer and an action.
            auto* child = c->add(Node::create());
            child->scheduleOnce([&stale] { ++stale; }, 0);
            child->runAction(seq(delay(0.05), callFunc([&stale] { ++stale; })));
            sm().replaceScene(sceneWith("b", &b));
        },
        0);
    h.frames(2);
    // Also proves that the timer ran and reached its last replacement, since b is set nowhere
    // else.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(token.use_count(), 1);
    h.tap({5, 5});
    h.keyRelease();
    // Long enough for the child's 0.05 s action to fire if it had survived its scene.
    h.advance(0.5);
    EXPECT_EQ(b->touches, 1);
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SceneTest, SceneNameFallsBackToTheLayerKind) {
    auto s = Scene::create();
    s->add(Node::create());
    s->add(std::make_unique<Layer>());
    sm().runWithScene(std::move(s));
    sm().replaceScene(Scene::create());
    // In the first scene the plain node is passed over and the layer gives the name, though the
    // node was added first. A scene without children is reported as "scene".
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"layer", "scene"}));
}

TEST_F(SceneTest, FadeDropsInputFreezesAndThenReleasesTheOldScene) {
    Named* oldLayer = nullptr;
    Named* newLayer = nullptr;
    sm().runWithScene(sceneWith("old", &oldLayer));
    oldLayer->add(Sprite::create("old.png"));
    int oldTicks = 0, newTicks = 0;
    oldLayer->scheduleUpdate([&](double) { ++oldTicks; });
    auto next = sceneWith("new", &newLayer);
    newLayer->add(Sprite::create("new.png"));
    newLayer->scheduleUpdate([&](double) { ++newTicks; });
    // Both trees exist already, each with a scene, a layer and a sprite; the drop of 3 checked
    // later is the whole old tree.
    const std::size_t before = Engine::liveNodeCount();
    oldLayer->scheduleOnce([&] { sm().replaceSceneWithFade(std::move(next), 0.5); }, 0);
    h.frames(1);
    EXPECT_TRUE(sm().isInTransition());
    // The new scene counts as running from the start of the fade, even while the old one is still
    // the one drawn.
    EXPECT_EQ(sm().getRunningScene(), newLayer->getParent());
    const int oldAtSwitch = oldTicks;

    fixtures::RecordingRenderer r;
    h.frames(6);  // 0.1 s into the fade: the old scene, darkening
    h.drawFrame(r);
    ASSERT_EQ(r.drawn.size(), 2u);
    EXPECT_EQ(r.drawn[0], "old.png");
    // Darkening takes the first half of the fade, 0.25 s. After 0.1 s it is 0.1 / 0.25 = 0.4 of
    // the way, and 0.4 * 255 = 102.
    EXPECT_EQ(r.drawn[1], "fill:102");
    // A tap during the fade must reach neither layer.
    h.tap({5, 5});
    EXPECT_EQ(oldLayer->touches + newLayer->touches, 0);

    // Half of the fade is 15 frames at 60 a second; with the 6 above, these 11 make 17.
    h.frames(11);  // past the middle: the old scene is gone, the new one lightens
    EXPECT_EQ(Engine::liveNodeCount(), before - 3);
    h.drawFrame(r);
    ASSERT_EQ(r.drawn.size(), 2u);
    EXPECT_EQ(r.drawn[0], "new.png");
    EXPECT_EQ(oldTicks, oldAtSwitch);  // frozen since the switch
    // Only input is held back from the new scene: its updates run throughout the fade.
    EXPECT_GT(newTicks, 20);

    h.advance(0.3);
    EXPECT_FALSE(sm().isInTransition());
    h.tap({5, 5});
    EXPECT_EQ(newLayer->touches, 1);
    h.drawFrame(r);
    EXPECT_EQ(r.drawn, std::vector<std::string>{"new.png"});
}

TEST_F(SceneTest, EndQuitsAfterTheFrameAndStopsTheLoop) {
    sm().runWithScene(sceneWith("main"));
    // Starts as true so that the check below fails if the callback never runs.
    bool endedInFrame = true;
    sm().getRunningScene()->scheduleOnce(
        [&] {
            sm().end();
            endedInFrame = sm().hasEnded();
        },
        0);
    h.frames(1);
    EXPECT_FALSE(endedInFrame);
    EXPECT_TRUE(sm().hasEnded());
    EXPECT_EQ(h.events("quit").size(), 1u);
    const auto frames = h.engine().frameCount();
    h.frames(3);
    // Once ended, further requests for frames leave the count where it was.
    EXPECT_EQ(h.engine().frameCount(), frames);
}

TEST_F(SceneTest, SettingsOfTheFrameLoop) {
    sm().setDesignResolution({768, 1024}, ResolutionPolicy::ExactFit);
    EXPECT_EQ(sm().getWinSize(), (Size{768, 1024}));
    sm().setAnimationInterval(1.0 / 60);
    EXPECT_DOUBLE_EQ(sm().getAnimationInterval(), 1.0 / 60);
    sm().setDisplayStats(false);
    EXPECT_FALSE(sm().isDisplayStats());
    EXPECT_FALSE(sm().hasView());
    EXPECT_TRUE(sm().createView("Bramble Tots"));
    EXPECT_TRUE(sm().hasView());
    EXPECT_EQ(h.backend().viewTitle(), "Bramble Tots");
    // A layer takes the design resolution as its size when created, without being in a scene.
    EXPECT_EQ((std::make_unique<Layer>())->getContentSize(), (Size{768, 1024}));
}
