#pragma once
// The animal cards: one animal at a time with its animated figure, its caption, a turning sun
// with blinking eyes, a play button and next / back buttons. Opening a card plays the animal's
// two recordings; the caption replays the first, the play button the second.

#include <memory>
#include <vector>

#include "app/game_layer.h"
#include "app/item_stepper.h"
#include "games/parts/animal_figures.h"

namespace engine {
class Sprite;
}

class card_level : public GameLayer {
  public:
    /// A new scene holding one new card screen for the current `card_int`.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when the creation steps fail.
    static std::unique_ptr<card_level> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "card_level";
    const char* className() const override { return kClassName; }

    card_level();
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    void onKeyReleased(int keyCode) override;

    /// 1.0 s after creation: the sun turns, its eyes blink, the first recording plays, the
    /// figure animates; touches open 1.0 s later and the second recording follows at 1.5 s.
    void first_effect();
    /// Plays the current animal's second recording.
    void sound_effect();
    /// Replaces the scene with a fresh card for the (already changed) `card_int`.
    void next_effect();
    /// Opens the screen to touches again.
    void touch_true();

    // The screen's pictures; plain references into the scene graph, valid while it lives.
    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* panelSprite = nullptr;
    engine::Sprite* sunBackSprite = nullptr;
    engine::Sprite* sunSprite = nullptr;
    engine::Sprite* sunEyesSprite = nullptr;  ///< child of sunSprite, hidden until it blinks
    engine::Sprite* playButton = nullptr;
    engine::Sprite* nextButton = nullptr;  ///< opacity 255 active, 150 switched off
    engine::Sprite* captionSprite = nullptr;
    engine::Sprite* backButton = nullptr;      ///< opacity 255 active, 150 switched off
    engine::Sprite* animalBody = nullptr;      ///< the figure's body, child of this layer
    std::vector<engine::Sprite*> animalParts;  ///< the figure's parts, children of the body
    engine::Node* settingsPanel = nullptr;     ///< the settings overlay at z 1010

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;  ///< true from creation until the intro's touch_true
    using GameLayer::winSize;

  private:
    BuiltFigure figure_;
    ItemStepper stepper_;
};
