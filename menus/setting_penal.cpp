/*
 * Folds two buttons behind a third and slides them out when it is tapped. The tag on each button
 * says whether it takes touches: button 1 is active from the start, 2 and 3 only while the panel
 * is unfolded. A touch chooses at most one button, and the main effect follows in a scheduled
 * step. The shared isEndPopShow flag silences the panel while the exit popup is open.
 */
#include "menus/setting_penal.h"

#include "app/names.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"

std::unique_ptr<setting_penal> setting_penal::create() {
    return createLayer<setting_penal>();
}

// [SECTION] Creation

bool setting_penal::init() {
    if (!GameLayer::init()) return false;
    setTouchEnabled(true);
    // Keys reach the panel but it has no handler of its own: the screen under it answers them.
    setKeypadEnabled(true);
    clearRectAds();
    for (int i = 1; i <= 3; ++i) {
        // All three start at one point; z 4 - i gives 3, 2 and 1, so button 1 covers the others.
        settingButtons[i] = addSprite(numberedName("Setting_%d.png", i),
                                      {60 * scaleX, 880 * scaleY}, scaleAvg, scaleAvg, 4 - i);
        settingButtons[i]->setTag(kInactive);
    }
    settingButtons[1]->setTag(kActive);
    return true;
}

// [SECTION] Input

void setting_penal::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (isEndPopShow) return;
    const engine::Vec2 point = firstTouchLocation(touches);
    int hit = 0;
    for (int i = 1; i <= 3 && hit == 0; ++i) {
        if (!touchLocked && settingButtons[i]->getTag() == kActive &&
            hits(settingButtons[i], point)) {
            hit = i;
        }
    }
    switch (hit) {
        case 1: {
            playSound("button_more.mp3");
            panelOpen = !panelOpen;
            // The gate stays shut for 0.8 s, longer than the 0.5 s slide, so the panel cannot be
            // reversed halfway.
            touchLocked = true;
            scheduleOnce([this] { Touch_true(); }, 0.8, "Touch_true");
            if (panelOpen) {
                scheduleOnce([this] { Setting_btn_effect_Open(); }, 0, "Setting_btn_effect_Open");
            } else {
                scheduleOnce([this] { Setting_btn_effect_Close(); }, 0, "Setting_btn_effect_Close");
            }
            panelPulse(settingButtons[1]);
            // Both angles are two whole turns, so the button ends upright.
            settingButtons[1]->runAction(engine::rotateTo(0.3, panelOpen ? 720.0f : -720.0f));
            break;
        }
        case 2:
            playSound("button_more.mp3");
            touchLocked = true;
            scheduleOnce([this] { Touch_true(); }, 0.8, "Touch_true");
            expectRoute(Route::Main);
            // Runs at 0.4 s, before the gate reopens at 0.8 s, so no other panel button can be
            // taken in between.
            scheduleOnce([this] { Home_page(); }, 0.4, "Home_page");
            panelPulse(settingButtons[2]);
            break;
        case 3:
            // No gate here: a second tap schedules Level_page again, which then finds the popup
            // open and does nothing.
            playSound("button_more.mp3");
            scheduleOnce([this] { Level_page(); }, 0.4, "Level_page");
            panelPulse(settingButtons[3]);
            break;
        default:
            break;
    }
}

// [SECTION] Timed steps

void setting_penal::Setting_btn_effect_Open() {
    setting_bool = true;
    for (int i = 2; i <= 3; ++i) {
        // Button 2 goes to 980 - 200 = 780 and button 3 to 680, which is 100 and 200 units below
        // button 1.
        settingButtons[i]->runAction(
            engine::moveTo(0.5, {60 * scaleX, static_cast<float>(980 - 100 * i) * scaleY}));
        settingButtons[i]->setTag(kActive);
    }
}

void setting_penal::Setting_btn_effect_Close() {
    setting_bool = false;
    for (int i = 2; i <= 3; ++i) {
        settingButtons[i]->runAction(engine::moveTo(0.5, {60 * scaleX, 880 * scaleY}));
        // Inactive as soon as the slide back starts, so a button on its way behind button 1 takes
        // no touch.
        settingButtons[i]->setTag(kInactive);
    }
}

void setting_penal::Touch_true() {
    touchLocked = false;
}

void setting_penal::Home_page() {
    setting_bool = false;
    openRoute(Route::Main);
}

void setting_penal::Level_page() {
    setting_bool = false;
    openExitPopupIn(this);
}

void setting_penal::panelPulse(engine::Node* button) const {
    pressPulse(button, 0.95f, 0.3);
}
