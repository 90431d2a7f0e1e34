/*
 * Offers five mode buttons and turns a tap into either a route change or a request for an
 * advertisement. An open mode closes the touch gate, and level_effect follows selectedMode to its
 * route 0.3 s later. A locked mode leaves the gate open, asks the host and starts a poll that
 * waits for a flag in the key-value store. The poll then hides the lock and records it in
 * isAdSeen, which lives outside the screen, so a chooser created later hides the same lock in
 * init.
 */
#include "menus/Level_Screen.h"

#include <iterator>

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/names.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/key_value_store.h"

namespace {

/// Where the mode buttons stand, in design units, by mode number.
constexpr engine::Vec2 kModePlaces[6] = {
    {0, 0}, {387, 775}, {396, 607}, {390, 435}, {398, 272}, {374, 98},
};

/// The screen each mode button opens: mode m opens kModeRoutes[m - 1].
constexpr Route kModeRoutes[] = {Route::Cards, Route::Puzzle, Route::Spelling, Route::PlayChooser,
                                 Route::Quiz};
// Buttons are numbered from 1, the route table from 0. A sixth route would also need larger place
// and sprite arrays, which end at index 5.
constexpr int kModeCount = static_cast<int>(std::size(kModeRoutes));

constexpr const char* kUnlockPoll = "unlockPoll";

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

    for (int i = 1; i <= kModeCount; ++i) {
        const std::string picture = numberedName("level_%d.png", i);
        modeButtons[i] = addSprite(picture, {}, 0, 0, 2);
        // Starts at scale 0 and waits its turn: mode 1 grows from 0.3 s to 0.8 s, mode 5 from 1.5
        // s to 2.0 s.
        modeButtons[i]->runAction(
            engine::seq(engine::delay(i * 0.3), engine::scaleTo(0.5, scaleAvg)));
        if (isLockedMode(i)) {
            lockShades[i] = addSprite(picture, {}, scaleAvg, scaleAvg, 2);
            lockShades[i]->runAction(engine::tintTo(0, engine::Color3B::black()));
            lockShades[i]->setOpacity(kDimmedOpacity);
            const engine::Size shade = lockShades[i]->getContentSize();
            // A child of the shade, so its place is in the shade's own space and the placing loop
            // below need not set it.
            lockIcons[i] = addSprite("LS_Video.png", {shade.width / 2, shade.height / 2}, 1, 1, 2,
                                     lockShades[i]);
        }
    }

    for (int i = 1; i <= kModeCount; ++i) {
        const engine::Vec2 place{kModePlaces[i].x * scaleX, kModePlaces[i].y * scaleY};
        modeButtons[i]->setPosition(place);
        if (lockShades[i]) lockShades[i]->setPosition(place);
    }
    homeButton = addSprite("Setting_2.png", {72 * scaleX, 850 * scaleY}, scaleAvg, scaleAvg, 100);

    for (int mode : kLockedModes) {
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
        expectRoute(Route::Main);
        scheduleOnce([this] { home_effect(); }, 0.3, "home_effect");
    }
    // The pulses below leave a button's pop-up running: a button still growing keeps growing.
    for (int i = 1; i <= kModeCount; ++i) {
        // touchLocked is read again for each button, so once an open mode is taken, an overlapping
        // later one is skipped.
        if (touchLocked || !hits(modeButtons[i], point)) continue;
        selectedMode = i;
        // Modes without a lock have a null icon. The icon's own visibility is the lock state, so
        // lifting a lock must hide the icon and not just its shade.
        const bool locked = lockIcons[i] && lockIcons[i]->isVisible();
        if (!locked) {
            touchLocked = true;
            playSound("levelButtonClick.mp3");
            pressPulse(modeButtons[i], 0.95f);
            expectRoute(kModeRoutes[i - 1]);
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
    openRoute(Route::Main);
}

// [SECTION] Timed steps

void Level_Screen::home_effect() {
    openRoute(Route::Main);
}

void Level_Screen::level_effect() {
    // Without the range check, the initial 0 would read the table at -1.
    if (selectedMode >= 1 && selectedMode <= kModeCount) openRoute(kModeRoutes[selectedMode - 1]);
}

int Level_Screen::modeToUnlock() const {
    // Example: a tap on locked mode 2 sets both fields to 2; a tap on open mode 1 before the flag
    // arrives makes selectedMode 1, and requestedUnlock still gives 2.
    return isLockedMode(selectedMode) ? selectedMode : requestedUnlock;
}

void Level_Screen::unlockPoll() {
    if (!engine::engine().store().getBool(host_bridge::kAllowApplovin, false)) return;
    // Consumed at once, so a later request waits for a flag of its own.
    host_bridge::storeFlag(host_bridge::kAllowApplovin, false);
    unschedule(kUnlockPoll);
    const int mode = modeToUnlock();
    if (!isLockedMode(mode)) return;
    lockIcons[mode]->setVisible(false);
    lockShades[mode]->setVisible(false);
    isAdSeen[mode] = true;
}
