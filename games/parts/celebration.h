#pragma once
// The celebration of a finished puzzle or spelling round, and the burst of a correct drop.
// One Celebration belongs to one screen layer and runs on that layer's own actions and timers,
// so everything it started ends with the layer's scene.
//
// Time line from showRightShapeParticles (t = 0): at 2 s showLevelCompleteParticles clears
// selectedBalloon and starts a 0.5 s repeating timer (first balloon at 2.5 s); at 15 s
// stopBalloons stops it; balloons in flight rise on until they leave or are touched. Both
// delayed steps are actions on the layer, so the layer's stopAllActions (the back key) cancels
// whichever has not run yet.

#include "engine/geometry.h"
#include "games/parts/balloons.h"

namespace engine {
class Node;
class Sprite;
class ParticleSystem;
}  // namespace engine

/// Celebration balloons and particles. The screens forward their operations of the same names.
class Celebration {
  public:
    static constexpr const char* kParticleFile = "fruit.plist";
    static constexpr const char* kRightShapeSound = "rightShape.mp3";
    static constexpr const char* kBurstSound = "bubble_burst.mp3";
    /// Key of the repeating balloon timer on the layer.
    static constexpr const char* kBalloonTimer = "setupSchedule";
    static constexpr double kFirstStepDelay = 2.0;
    static constexpr double kStopDelay = 15.0;
    static constexpr double kBalloonInterval = 0.5;
    static constexpr double kBurstEmission = 0.3;
    static constexpr int kDropBurstZ = 1002;

    /// `layer` is the screen layer that owns this piece (as a member); balloons, particles,
    /// actions and timers go onto it.
    explicit Celebration(engine::Node& layer) : layer_(layer), balloons_(layer) {}

    /// The layer's design factors (balloons are scaled by them); set when the layer computes
    /// them. Both default to 1.
    void setScale(float scaleX, float scaleY) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
    }

    /// The correct-drop burst: "fruit.plist" at `at`, emitting for 0.3 s, added to the layer at
    /// z 1002; plays "rightShape.mp3". Returns the system (owned by the layer; earlier ones stay
    /// in the layer until the scene ends).
    engine::ParticleSystem* correctDropBurst(engine::Vec2 at);

    /// The puzzle's board burst: "fruit.plist" at the board's position, emitting for 0.3 s,
    /// added to the layer at the board's z + 1. Returns the system (owned by the layer).
    engine::ParticleSystem* boardBurst(const engine::Node& board);

    /// Starts the celebration: on the layer, a 2 s delay then showLevelCompleteParticles, and at
    /// the same time a 15 s delay then stopBalloons. (The puzzle calls boardBurst first.)
    void showRightShapeParticles();

    /// Sets selectedBalloon to 0 and starts the 0.5 s repeating timer that calls setupSchedule.
    void showLevelCompleteParticles();

    /// One tick of the balloon timer: createNewBalloon.
    void setupSchedule();

    /// Makes one balloon: balloonCounter + 1; when selectedBalloon is 0 it becomes
    /// (draw & 3) + 1 and stays for the celebration; picture "balloon%d.png" with that colour;
    /// start x and rise time drawn (in that order, after the colour); at the top
    /// balloonMoveFinished.
    void createNewBalloon();

    /// Stops the repeating balloon timer; balloons in flight go on.
    void stopBalloons();

    /// A balloon's rise has ended: removes it from the layer, stopping its actions.
    void balloonMoveFinished(engine::Node* balloon);

    /// A touched balloon's burst has ended: removes it from the layer, stopping its actions.
    void balloonTouched(engine::Node* balloon);

    /// The balloon touch (the screen checks first that it allows popping, that balloonCounter
    /// is above 0 and that no exit popup shows): the oldest balloon under `point` (layer
    /// coordinates) runs the five burst frames "balloon%d_%d.png" of colour selectedBalloon,
    /// 0.05 s each, then balloonTouched; its rise goes on. Plays "bubble_burst.mp3" when a
    /// balloon was found. Returns the balloon, or null when none is under the point.
    engine::Sprite* balloonTouch(engine::Vec2 point);

    /// The balloon bookkeeping (tests, benchmarks).
    balloons::BalloonField& balloons() { return balloons_; }

  private:
    engine::Node& layer_;
    balloons::BalloonField balloons_;
    float scaleX_ = 1;
    float scaleY_ = 1;
};

/// The celebration's steps under the names a celebrating screen carries, written once for
/// every such screen: `Screen` derives from this and holds its Celebration as `celebration`.
template <class Screen>
class CelebrationSteps {
  public:
    void showLevelCompleteParticles() { steps().showLevelCompleteParticles(); }
    void setupSchedule() { steps().setupSchedule(); }
    void createNewBalloon() { steps().createNewBalloon(); }
    void stopBalloons() { steps().stopBalloons(); }
    void balloonMoveFinished(engine::Node* balloon) { steps().balloonMoveFinished(balloon); }
    void balloonTouched(engine::Node* balloon) { steps().balloonTouched(balloon); }

  private:
    Celebration& steps() { return static_cast<Screen&>(*this).celebration; }
};
