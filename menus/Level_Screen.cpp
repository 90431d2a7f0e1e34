#include "menus/Level_Screen.h"

#include "app/host_bridge.h"
#include "app/names.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/key_value_store.h"
#include "games/Puzzle.h"
#include "games/Quiz_area.h"
#include "games/Spalling_level.h"
#include "games/card_level.h"
#include "games/play_level.h"
#include "menus/main_Screen.h"

namespace {

/// Where the mode buttons stand, in design units, by mode number.
constexpr engine::Vec2 kModePlaces[6] = {
    {0, 0}, {387, 775}, {396, 607}, {390, 435}, {398, 272}, {374, 98},
};

constexpr const char* kUnlockPoll = "unlockPoll";

bool hasLock(int mode) {
    return mode == 2 || mode == 4;
}

}  // namespace

std::unique_ptr<engine::Scene> Level_Screen::scene() {
    return createScene<Level_Screen>();
}
std::unique_ptr<Level_Screen> Level_Screen::create() {
    return createLayer<Level_Screen>();
}

// [SECTION] Creation

bool Level_Screen::init() {
    if (!GameLayer::init()) return false;
    host_bridge::callHost("showInterstitial");
    host_bridge::callHost("cacheInterstitial");
    clearRectAds();
    setTouchEnabled(true);
    setKeypadEnabled(true);

    bgSprite =
        addSprite("main_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX, scaleY, 1);
    boardSprite = addSprite("levle_board.png", {389 * scaleX, 491 * scaleY}, scaleX, scaleY, 2);

    for (int i = 1; i <= 5; ++i) {
        const std::string picture = numberedName("level_%d.png", i);
        modeButtons[i] = addSprite(picture, {}, 0, 0, 2);
        modeButtons[i]->runAction(
            engine::seq(engine::delay(i * 0.3), engine::scaleTo(0.5, scaleAvg)));
        if (i % 2 == 0) {
            lockShades[i] = addSprite(picture, {}, scaleAvg, scaleAvg, 2);
            lockShades[i]->runAction(engine::tintTo(0, engine::Color3B::black()));
            lockShades[i]->setOpacity(150);
            const engine::Size shade = lockShades[i]->getContentSize();
            lockIcons[i] = addSprite("LS_Video.png", {shade.width / 2, shade.height / 2}, 1, 1, 2,
                                     lockShades[i]);
        }
    }

    for (int i = 1; i <= 5; ++i) {
        const engine::Vec2 place{kModePlaces[i].x * scaleX, kModePlaces[i].y * scaleY};
        modeButtons[i]->setPosition(place);
        if (lockShades[i]) lockShades[i]->setPosition(place);
    }
    homeButton = addSprite("Setting_2.png", {72 * scaleX, 850 * scaleY}, scaleAvg, scaleAvg, 100);

    for (int mode : {2, 4}) {
        if (isAdSeen[mode]) {
            lockIcons[mode]->setVisible(false);
            lockShades[mode]->setVisible(false);
        }
    }
    return true;
}

// [SECTION] Input

void Level_Screen::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    const engine::Vec2 point = firstTouchLocation(touches);
    if (!touchLocked && hits(homeButton, point)) {
        touchLocked = true;
        playSound("button_more.mp3");
        pressPulse(homeButton, 0.95f);
        scheduleOnce([this] { home_effect(); }, 0.3, "home_effect");
    }
    // The pulses below leave a button's pop-up running: a button still growing keeps growing.
    for (int i = 1; i <= 5; ++i) {
        if (touchLocked || !hits(modeButtons[i], point)) continue;
        selectedMode = i;
        const bool locked = lockIcons[i] && lockIcons[i]->isVisible();
        if (!locked) {
            touchLocked = true;
            playSound("levelButtonClick.mp3");
            pressPulse(modeButtons[i], 0.95f);
            scheduleOnce([this] { level_effect(); }, 0.3, "level_effect");
        } else {
            requestedUnlock = i;
            host_bridge::callHost("ApplovinInterstitial");
            if (!isScheduled(kUnlockPoll))
                scheduleUpdate([this](double) { unlockPoll(); }, kUnlockPoll);
        }
    }
}

void Level_Screen::onKeyReleased(int) {
    stopAllActions();
    goToScene<main_Screen>();
}

// [SECTION] Timed steps

void Level_Screen::home_effect() {
    goToScene<main_Screen>();
}

void Level_Screen::level_effect() {
    switch (selectedMode) {
        case 1:
            goToScene<card_level>();
            break;
        case 2:
            goToScene<Puzzle>();
            break;
        case 3:
            goToScene<Spalling_level>();
            break;
        case 4:
            goToScene<play_level>();
            break;
        case 5:
            goToScene<Quiz_area>();
            break;
        default:
            break;
    }
}

int Level_Screen::modeToUnlock() const {
    return hasLock(selectedMode) ? selectedMode : requestedUnlock;
}

void Level_Screen::unlockPoll() {
    if (!engine::engine().store().getBool(host_bridge::kAllowApplovin, false)) return;
    host_bridge::storeFlag(host_bridge::kAllowApplovin, false);
    unschedule(kUnlockPoll);
    const int mode = modeToUnlock();
    if (!hasLock(mode)) return;
    lockIcons[mode]->setVisible(false);
    lockShades[mode]->setVisible(false);
    isAdSeen[mode] = true;
}
