#pragma once
// A headless engine with one screen of the play mode running, and small look-ups into the scene.

#include <gtest/gtest.h>

#include <string>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/scene_manager.h"
#include "tests/support/screen_fixture.h"

class PlayFixture : public ::testing::Test {
  protected:
    explicit PlayFixture(engine::headless::HarnessOptions options = bt_test::gameOptions())
        : h(std::move(options)) {
        resetSharedState();
        h.engine().sceneManager().setDesignResolution({kDesignWidth, kDesignHeight},
                                                      engine::ResolutionPolicy::ExactFit);
    }
    ~PlayFixture() override { resetSharedState(); }

    /// Opens a new screen of `route` and lets one frame pass.
    template <class T>
    T* open(Route route) {
        bt_test::runScene(h, routeScene(route));
        return screen<T>();
    }

    /// The running scene's layer if it is a T, else null.
    template <class T>
    T* screen() const {
        engine::Scene* scene = h_().engine().sceneManager().getRunningScene();
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }

    /// Class name of the running scene's layer ("" when none).
    std::string runningClass() const {
        engine::Scene* scene = h_().engine().sceneManager().getRunningScene();
        if (!scene || scene->getChildren().empty()) return "";
        return scene->getChildren().front()->className();
    }

    /// Taps the centre of a node as drawn.
    void tapNode(const engine::Node* node) { h.tap(engine::headless::worldCentre(node)); }

    /// Number of times `name` was played.
    int playedCount(const std::string& name) const {
        int n = 0;
        for (const std::string& s : h_().soundsPlayed()) n += s == name;
        return n;
    }

    engine::headless::Harness h;

  private:
    engine::headless::Harness& h_() const { return const_cast<engine::headless::Harness&>(h); }
};
