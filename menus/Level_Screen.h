#pragma once
// The mode chooser: five mode buttons on a board, modes 2 and 4 locked behind an advertisement
// until one has been watched in this process, and a home button.

#include <memory>
#include <vector>

#include "app/game_layer.h"

class Level_Screen : public GameLayer {
  public:
    /// The scene factory: a scene holding one mode chooser.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when the creation steps fail.
    static std::unique_ptr<Level_Screen> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "Level_Screen";
    const char* className() const override { return kClassName; }

    /// The creation steps: host calls, board, the buttons popping up, the locks.
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    /// Any key goes back to the main screen.
    void onKeyReleased(int keyCode) override;

    /// Goes to the main screen (0.3 s after home).
    void home_effect();
    /// Opens the screen of `selectedMode` (0.3 s after a mode button).
    void level_effect();
    /// The unlock poll, each frame while an unlock is awaited.
    void unlockPoll();

    /// The mode whose lock the awaited advertisement lifts: `selectedMode` when it carries a
    /// lock, otherwise the locked mode whose tap asked for the advertisement.
    int modeToUnlock() const;

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

    engine::Sprite* bgSprite = nullptr;
    engine::Sprite* boardSprite = nullptr;
    /// Mode buttons 1..5 (index 0 unused).
    engine::Sprite* modeButtons[6] = {};
    /// Shades and lock icons of modes 2 and 4 (other entries null).
    engine::Sprite* lockShades[6] = {};
    engine::Sprite* lockIcons[6] = {};
    engine::Sprite* homeButton = nullptr;
    /// Mode number of the last mode button hit; 0 at creation.
    int selectedMode = 0;
    /// The locked mode whose tap last asked for the unlocking advertisement; 0 when none.
    int requestedUnlock = 0;
};
