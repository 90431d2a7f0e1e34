#pragma once
// The play-item chooser: a strip of the 18 animals, one page on screen at a time. Next and back
// slide the strip by one window width; play opens the balloon game for the animal on show, handed
// over in `play_int`.

#include <array>
#include <memory>
#include <vector>

#include "app/game_constants.h"
#include "app/game_layer.h"
#include "app/item_stepper.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

class play_level : public GameLayer {
  public:
    /// Number of pages (animals) on the strip.
    static constexpr int kPageCount = kAnimalCount;

    /// A new scene holding one chooser at z 0.
    static std::unique_ptr<engine::Scene> scene();
    /// The layer factory; null when creation fails.
    static std::unique_ptr<play_level> create();
    /// The class name, which names its scene (the forecast, the trace).
    static constexpr const char* kClassName = "play_level";
    const char* className() const override { return kClassName; }

    play_level();
    /// Builds the screen; sets `play_int` to 1, so the chooser always opens on animal 1.
    bool init() override;
    /// Next, back and play, in that order; ignored while an exit popup is open.
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;
    /// Drags the play button to the touch and logs the location (in any state).
    void onTouchesMoved(const std::vector<engine::Touch>& touches) override;
    /// Any key: back to the mode chooser.
    void onKeyReleased(int keyCode) override;

    /// Re-arms the screen after a slide.
    void touch_true();
    /// Replaces the running scene by the balloon game (no transition).
    void play_area();

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

    engine::Sprite* bgSprite = nullptr;     ///< "play_bg_ipad.png", z 1
    engine::Sprite* panelSprite = nullptr;  ///< "card_panel_objects.png", z 2
    engine::Sprite* nextButton = nullptr;   ///< opacity 255 active, 150 off (on page 18)
    engine::Sprite* backButton = nullptr;   ///< opacity 255 active, 150 off (on page 1)
    engine::Sprite* playButton = nullptr;   ///< follows a dragged finger
    engine::Node* itemStrip = nullptr;      ///< the sliding container of the pages, z 100
    std::array<engine::Node*, kPageCount>
        itemPages{};  ///< page i + 1, at x = i × kDesignWidth × scaleX
    std::array<engine::Sprite*, kPageCount> itemCaptions{};  ///< "card_text_%d.png"
    std::array<engine::Sprite*, kPageCount> itemPictures{};  ///< "play_item_%d.png"
    int pageIndex = 0;                      ///< page on show, from 0; always play_int − 1
    engine::Node* settingsPanel = nullptr;  ///< the settings overlay, z 10000

  private:
    ItemStepper stepper_;
};
