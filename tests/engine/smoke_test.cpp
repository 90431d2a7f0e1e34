/*
 * Runs one scene on a headless engine with no picture files and checks that a timer and a move
 * action both finish on time.
 */
#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"

using namespace engine;

TEST(Smoke, SceneRunsTimersAndActions) {
    headless::Harness h;
    auto scene = Scene::create();
    auto* layer = scene->add(std::make_unique<Layer>());
    h.engine().sceneManager().runWithScene(std::move(scene));
    int fired = 0;
    layer->scheduleOnce([&] { ++fired; }, 0.3);
    auto* n = layer->add(Node::create());
    n->runAction(moveTo(0.5, {100, 0}));
    // 0.3 s is 18 frames at 60 a second, so frame 17 is still too early.
    h.frames(17);
    EXPECT_EQ(fired, 0);
    h.frames(1);
    EXPECT_EQ(fired, 1);
    // Makes 48 frames, 0.8 s, past the end of the 0.5 s move.
    h.frames(30);
    EXPECT_FLOAT_EQ(n->getPosition().x, 100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}
