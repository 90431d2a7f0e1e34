#pragma once
// The balloon game: balloons rise one a second, each carrying the picture of a random animal;
// the player pops the ones that carry the animal chosen in the play-item chooser (`play_int`).
// Five right pops end the game and lead back to the chooser.

#include <memory>
#include <vector>

#include "app/game_layer.h"
#include "games/parts/balloons.h"

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine

class play_area : public GameLayer {
  public:
    /// Right pops that end the game.
    static constexpr int kPopsToWin = 5;
    /// Opacity that marks a balloon carrying the chosen animal (others keep 255).
    static constexpr int kRightMark = 254;
    /// Key of the repeating balloon timer on the layer.
    static constexpr const char* kBalloonTimer = "setupSchedule";

    /// A new scene holding one balloon game at z 0.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when creation fails.
    static std::unique_ptr<play_area> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "play_area";
    const char* className() const override { return kClassName; }

    play_area();
    /// Builds the screen and starts the game (first balloon 3 s later).
    bool init() override;
    /// Pops the oldest balloon under the first touch; counts it when it is a right one.
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    /// Any key: stop the layer's own actions and open the exit popup (once).
    void onKeyReleased(int keyCode) override;

    /// Starts the game: a 2 s delay on the layer, then showLevelCompleteParticles.
    void showRightShapeParticles();
    /// Starts the 1 s repeating timer that calls setupSchedule.
    void showLevelCompleteParticles();
    /// One tick of the balloon timer.
    void setupSchedule();
    /// Makes one balloon with a random animal and starts its rise.
    void createNewBalloon();
    /// A balloon reached the top unpopped: removed from the layer.
    void balloonMoveFinished(engine::Node* balloon);
    /// A popped balloon's burst ended: it falls to 500 × scaleY below the screen and stays there.
    void balloonTouched(engine::Sprite* balloon);
    /// The fifth right pop: no more balloons; the chooser 1 s later.
    void stopBalloons();
    /// Replaces the running scene by the play-item chooser (no transition).
    void level_screen();

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::winSize;

    engine::Sprite* bgSprite = nullptr;     ///< "play_area_bg_ipad.png", z 1
    engine::Label* scoreLabel = nullptr;    ///< shows rightPops, z 100
    int rightPops = 0;                      ///< right balloons popped on this screen, 0 to 5
    engine::Node* settingsPanel = nullptr;  ///< the settings overlay, z 10000

  private:
    balloons::BalloonField balloonField_;
};
