#pragma once
// The exit popup over a learning screen: leave (fade to the mode chooser), stay (close the
// popup) and more apps (the maker's developer page). Its buttons act when a touch ends.

#include <memory>
#include <vector>

#include "app/game_layer.h"

class ExitPopoupView : public GameLayer {
  public:
    /// The layer factory; null when the creation steps fail. The opener adds the popup at z 1000.
    static std::unique_ptr<ExitPopoupView> create();
    const char* className() const override { return "ExitPopoupView"; }

    /// The creation steps: its own key and touch listeners, "rectads" := true, the sprites,
    /// `isEndPopShow` := true.
    bool init() override;
    /// Gives up `isEndPopShow` if the popup still holds it, so a popup taken away with its
    /// screen (a step that replaces the screen while the popup is open) leaves no flag behind.
    ~ExitPopoupView() override;
    /// The same when the popup leaves the scene.
    void onExit() override;

    /// A touch ended or was cancelled: the buttons.
    void touchEnded(const std::vector<engine::Touch>& touches);
    /// A key was released: stops all sound effects; the popup stays open.
    void keyReleased(int keyCode);
    /// Opens the developer page (1.0 s after a release on more apps).
    void more_app();

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;

    engine::Layer* contentLayer = nullptr;
    engine::Sprite* backdropSprite = nullptr;
    engine::Sprite* frameSprite = nullptr;
    engine::Sprite* titleSprite = nullptr;
    engine::Sprite* stayButton = nullptr;
    engine::Sprite* moreAppsButton = nullptr;
    engine::Sprite* leaveButton = nullptr;

  private:
    /// Clears `isEndPopShow` once, if this popup set it and leave or stay has not cleared it.
    void releaseOpenFlag();

    /// This popup set `isEndPopShow` and nothing has cleared it since.
    bool holdsOpenFlag_ = false;

    /// Shrinks the button by 0.1 from its scale now and springs it back with a back-out ease.
    static void buttonPulse(engine::Node* button);
};
