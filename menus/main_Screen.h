#pragma once
// The main screen: the animals, the title board, the play button that leads to the mode
// chooser, the more-apps button and the video button.

#include <memory>
#include <vector>

#include "app/game_layer.h"

class main_Screen : public GameLayer {
  public:
    /// The scene factory: a scene holding one main screen.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when the creation steps fail.
    static std::unique_ptr<main_Screen> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "main_Screen";
    const char* className() const override { return kClassName; }

    /// The creation steps: host call, sprites, the entry animation 1.0 s later.
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    /// Any key quits the application.
    void onKeyReleased(int keyCode) override;

    /// Entry animation (1.0 s after creation): board and play button slide in.
    void first_effect();
    /// The board's endless bob (1.0 s after first_effect).
    void second_effect();
    /// Pulses one of the two titles, picked at random (every 2.0 s).
    void title_Effect();
    /// Goes to the mode chooser (0.3 s after play).
    void playarea();
    /// Re-arms the touch gate (0.8 s after more apps).
    void touch_true();
    /// Asks for the video advertisement (0.3 s after the video button).
    void showVideoAd();

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* animalsSprite = nullptr;
    engine::Sprite* boardSprite = nullptr;
    /// Titles 1 and 2 (index 0 unused), children of the board.
    engine::Sprite* titleSprites[3] = {};
    engine::Sprite* playButton = nullptr;
    engine::Sprite* videoButton = nullptr;
    engine::Sprite* moreAppsButton = nullptr;
};
