#pragma once
// The way between screens. Every screen is named by a Route, and a screen opens another only
// through these functions, never by naming its class. They are defined in router/router.cpp,
// the one file that knows every screen class.

#include <memory>
#include <optional>

#include "app/game_layer.h"

namespace engine {
class Scene;
}

/// Every screen of the game.
enum class Route {
    Main,         ///< the title screen
    ModeChooser,  ///< the five mode buttons
    Cards,        ///< the animal cards (`card_int`)
    Puzzle,       ///< the picture puzzle (`puzzle_int`)
    Spelling,     ///< the spelling game (`splling_int`)
    PlayChooser,  ///< the play-item chooser
    BalloonGame,  ///< the balloon game for `play_int`
    Quiz,         ///< the picture quiz (`quiz_int`)
};

/// A new scene holding one new layer of the route's screen at z 0.
std::unique_ptr<engine::Scene> routeScene(Route route);

/// The route of the screen the running scene shows; none when no scene runs or it shows none
/// of the game's screens.
std::optional<Route> runningRoute();

/// Replaces the running scene with a new scene of the route: at once, or behind a fade through
/// black of `fadeSeconds` when that is above 0.
void openRoute(Route route, double fadeSeconds = 0);

/// Says that the route's screen opens next (a tap that opens it after a delay), so that its
/// first pictures are decoded ahead before it is built. Changes nothing on the screen.
void expectRoute(Route route);

/// A new settings panel for a learning screen; never null.
std::unique_ptr<GameLayer> makeSettingsPanel();

/// A new exit popup; null when its creation steps fail.
std::unique_ptr<GameLayer> makeExitPopup();
