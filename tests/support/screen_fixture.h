#pragma once
// Opens any screen of the game on the headless harness by its route, the way the game does:
// as the first scene, or in place of the running one. Every screen test opens screens here.

#include <memory>
#include <string>
#include <utility>

#include "app/game_constants.h"
#include "app/route.h"
#include "engine/headless/harness.h"
#include "engine/node.h"
#include "engine/scene_manager.h"

namespace bt_test {

/// Harness options for the game's screens: the game's design size, as its start sets it.
inline engine::headless::HarnessOptions gameOptions() {
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    return options;
}

/// The running scene's screen layer (its first child) as a Screen; null when there is none or
/// it is of another class.
template <class Screen = engine::Node>
Screen* runningScreen(engine::headless::Harness& h) {
    engine::Scene* scene = h.engine().sceneManager().getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<Screen*>(scene->getChildren().front());
}

/// Class name of the running screen layer ("" when none).
inline std::string runningScreenName(engine::headless::Harness& h) {
    engine::Node* screen = runningScreen(h);
    return screen ? screen->className() : "";
}

/// Runs `scene` (the first one, or in place of the running one), lets `frames` frames pass and
/// returns the running screen layer as a Screen.
template <class Screen = engine::Node>
Screen* runScene(engine::headless::Harness& h, std::unique_ptr<engine::Scene> scene,
                 int frames = 1) {
    auto& scenes = h.engine().sceneManager();
    if (scenes.getRunningScene()) {
        scenes.replaceScene(std::move(scene));
    } else {
        scenes.runWithScene(std::move(scene));
    }
    h.frames(frames);
    return runningScreen<Screen>(h);
}

/// Opens a new screen of `route` the same way.
template <class Screen = engine::Node>
Screen* openScreen(engine::headless::Harness& h, Route route, int frames = 1) {
    return runScene<Screen>(h, routeScene(route), frames);
}

}  // namespace bt_test
