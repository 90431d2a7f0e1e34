// The router: the one place that knows which class each screen is. Screens name each other only
// by Route (app/route.h), so menus/ and games/ never include one another.

#include <cassert>

#include "app/route.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "games/Puzzle.h"
#include "games/Quiz_area.h"
#include "games/Spalling_level.h"
#include "games/card_level.h"
#include "games/play_area.h"
#include "games/play_level.h"
#include "menus/ExitPopoupView.h"
#include "menus/Level_Screen.h"
#include "menus/main_Screen.h"
#include "menus/setting_penal.h"

std::unique_ptr<engine::Scene> routeScene(Route route) {
    switch (route) {
        case Route::Main:
            return main_Screen::scene();
        case Route::ModeChooser:
            return Level_Screen::scene();
        case Route::Cards:
            return card_level::scene();
        case Route::Puzzle:
            return Puzzle::scene();
        case Route::Spelling:
            return Spalling_level::scene();
        case Route::PlayChooser:
            return play_level::scene();
        case Route::BalloonGame:
            return play_area::scene();
        case Route::Quiz:
            return Quiz_area::scene();
    }
    assert(false && "a route without a screen");
    return main_Screen::scene();
}

namespace {

// The route of one screen layer; none for a layer that is no screen (an overlay, a panel).
std::optional<Route> routeOf(const engine::Node& n) {
    if (dynamic_cast<const main_Screen*>(&n)) return Route::Main;
    if (dynamic_cast<const Level_Screen*>(&n)) return Route::ModeChooser;
    if (dynamic_cast<const card_level*>(&n)) return Route::Cards;
    if (dynamic_cast<const Puzzle*>(&n)) return Route::Puzzle;
    if (dynamic_cast<const Spalling_level*>(&n)) return Route::Spelling;
    if (dynamic_cast<const play_level*>(&n)) return Route::PlayChooser;
    if (dynamic_cast<const play_area*>(&n)) return Route::BalloonGame;
    if (dynamic_cast<const Quiz_area*>(&n)) return Route::Quiz;
    return std::nullopt;
}

}  // namespace

std::optional<Route> runningRoute() {
    const engine::Scene* scene = engine::engine().sceneManager().getRunningScene();
    if (!scene) return std::nullopt;
    for (const engine::Node* n : scene->getChildren()) {
        if (const std::optional<Route> route = routeOf(*n)) return route;
    }
    return std::nullopt;
}

namespace {

// The name of the route's scene (the name of its screen's class).
const char* sceneNameOf(Route route) {
    switch (route) {
        case Route::Main:
            return main_Screen::kClassName;
        case Route::ModeChooser:
            return Level_Screen::kClassName;
        case Route::Cards:
            return card_level::kClassName;
        case Route::Puzzle:
            return Puzzle::kClassName;
        case Route::Spelling:
            return Spalling_level::kClassName;
        case Route::PlayChooser:
            return play_level::kClassName;
        case Route::BalloonGame:
            return play_area::kClassName;
        case Route::Quiz:
            return Quiz_area::kClassName;
    }
    assert(false && "a route without a screen");
    return main_Screen::kClassName;
}

}  // namespace

void expectRoute(Route route) {
    engine::engine().expectScene(sceneNameOf(route));
}

void openRoute(Route route, double fadeSeconds) {
    auto& scenes = engine::engine().sceneManager();
    if (fadeSeconds > 0) {
        scenes.replaceSceneWithFade(routeScene(route), fadeSeconds);
    } else {
        scenes.replaceScene(routeScene(route));
    }
}

std::unique_ptr<GameLayer> makeSettingsPanel() {
    auto panel = std::make_unique<setting_penal>();
    // Its creation steps only add pictures, which fall back to placeholders; they cannot fail.
    [[maybe_unused]] const bool built = panel->init();
    assert(built && "the settings panel could not be built");
    return panel;
}

std::unique_ptr<GameLayer> makeExitPopup() {
    return ExitPopoupView::create();
}
