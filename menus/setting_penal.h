#pragma once
// The settings panel every learning screen carries: a gear in the top-left corner that slides
// out a home button and a leave button (which opens the exit popup inside the panel).

#include <memory>
#include <vector>

#include "app/game_layer.h"

class setting_penal : public GameLayer {
  public:
    /// Tag of a button that may be pressed, and of one that may not.
    static constexpr int kActive = 10;
    static constexpr int kInactive = 100;

    /// The layer factory; null when the creation steps fail. The panel has no scene of its own.
    static std::unique_ptr<setting_penal> create();
    const char* className() const override { return "setting_penal"; }

    /// The creation steps: the three buttons stacked under the gear.
    bool init() override;
    void onTouchesBegan(const std::vector<engine::Touch>& touches) override;

    /// Slides home and leave out and makes them active (`setting_bool` := true).
    void Setting_btn_effect_Open();
    /// Slides them back under the gear and makes them inactive (`setting_bool` := false).
    void Setting_btn_effect_Close();
    /// Re-arms the panel's touch gate (0.8 s after the gear or home).
    void Touch_true();
    /// Goes to the main screen (0.4 s after home).
    void Home_page();
    /// Opens the exit popup inside the panel unless one is open (0.4 s after leave).
    void Level_page();

    using GameLayer::scaleAvg;
    using GameLayer::scaleX;
    using GameLayer::scaleY;
    using GameLayer::touchLocked;
    using GameLayer::winSize;

    /// 1 the gear, 2 home, 3 leave (index 0 unused).
    engine::Sprite* settingButtons[4] = {};
    /// Home and leave are slid out.
    bool panelOpen = false;

  private:
    /// The panel pulse, used by all three buttons.
    void panelPulse(engine::Node* button) const;
};
