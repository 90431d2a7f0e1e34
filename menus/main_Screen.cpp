/*
 * Slides in the title board and play button, then keeps them moving while waiting for a tap. The
 * entry is a chain of timed steps: init schedules first_effect, which schedules second_effect and
 * the repeating title pulse. Play and more apps share the touch gate; play leaves it closed
 * because the screen is about to change, while more apps reopens it through touch_true. A key
 * release ends the scene manager.
 */
#include "menus/main_Screen.h"

#include "app/host_bridge.h"
#include "app/names.h"
#include "app/route.h"
#include "engine/action.h"
#include "engine/platform.h"

std::unique_ptr<engine::Scene> main_Screen::scene() {
    return createScene<main_Screen>();
}
std::unique_ptr<main_Screen> main_Screen::create() {
    return createLayer<main_Screen>();
}

// [SECTION] Creation

bool main_Screen::init() {
    if (!GameLayer::init()) return false;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    host_bridge::callHost("cacheInterstitial");
    clearRectAds();

    bgSprite =
        addSprite("main_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX, scaleY, 1);
    animalsSprite = addSprite("animals.png", {378 * scaleX, 361 * scaleY}, scaleX, scaleY, 2);
    // Starts 1000 design units above its resting height of 872; the play button likewise starts
    // out of place, at -455 instead of 455.
    boardSprite = addSprite("main_board.png", {372 * scaleX, 1872 * scaleY}, scaleX, scaleY, 2);
    // The titles are placed in the board's own space, so they travel and bob with it.
    titleSprites[1] = addSprite(numberedName("title_%d.png", 1), {316, 57}, 1, 1, 2, boardSprite);
    titleSprites[2] = addSprite(numberedName("title_%d.png", 2), {312, 144}, 1, 1, 2, boardSprite);
    playButton =
        addSprite("paly button.png", {380 * scaleX, -455 * scaleY}, scaleAvg, scaleAvg, 100);
    videoButton = addSprite("video.png", {85, 555}, scaleX * 0.8f, scaleX * 0.8f, 1);
    moreAppsButton = addSprite("moreapps.png", {710 * scaleX, 555 * scaleY}, scaleAvg * 0.8f,
                               scaleAvg * 0.8f, 1);

    scheduleOnce([this] { first_effect(); }, 1.0, "first_effect");
    return true;
}

// [SECTION] Input

void main_Screen::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    const engine::Vec2 point = firstTouchLocation(touches);
    if (!touchLocked && hits(playButton, point)) {
        touchLocked = true;
        // first_effect leaves an endless scale pulse on this button, which would compete with the
        // press pulse.
        playButton->stopAllActions();
        playSound("play_btn_click.mp3");
        pressPulse(playButton, 0.95f);
        expectRoute(Route::ModeChooser);
        scheduleOnce([this] { playarea(); }, 0.3, "playarea");
    } else if (!touchLocked && hits(moreAppsButton, point)) {
        touchLocked = true;
        moreAppsButton->stopAllActions();
        playSound("button_more.mp3");
        pressPulse(moreAppsButton, 0.9f);
        host_bridge::openLink(host_bridge::developerPageUrl());
        scheduleOnce([this] { touch_true(); }, 0.8, "touch_true");
    } else if (hits(videoButton, point)) {
        // The video button has no gate: every tap asks again, even while the screen is locked.
        playSound("play_btn_click.mp3");
        pressPulse(videoButton, 0.9f);
        scheduleOnce([this] { showVideoAd(); }, 0.3, "showVideoAd");
    }
}

void main_Screen::onKeyReleased(int) {
    stopAllActions();
    engine::engine().sceneManager().end();
}

// [SECTION] Timed steps

void main_Screen::first_effect() {
    schedule([this] { title_Effect(); }, 2.0, "title_Effect");
    boardSprite->runAction(engine::moveTo(0.5, {372 * scaleX, 872 * scaleY}));
    playButton->runAction(engine::moveTo(0.5, {380 * scaleX, 455 * scaleY}));
    // Runs alongside the slide above: one action changes the position, the other the scale.
    playButton->runAction(engine::repeatForever(
        engine::seq(engine::scaleTo(1.0, scaleAvg * 0.95f), engine::scaleTo(1.0, scaleAvg))));
    // The slide takes 0.5 s, so the board is at rest before the bob starts moving it.
    scheduleOnce([this] { second_effect(); }, 1.0, "second_effect");
}

void main_Screen::second_effect() {
    boardSprite->runAction(
        engine::repeatForever(engine::seq(engine::moveTo(0.5, {372 * scaleX, 882 * scaleY}),
                                          engine::moveTo(0.5, {372 * scaleX, 872 * scaleY}))));
}

void main_Screen::title_Effect() {
    // The lowest bit decides: an odd draw picks title 2, an even one title 1.
    const bool second = (engine::engine().random().next() & 1u) != 0;
    engine::Sprite* title = titleSprites[second ? 2 : 1];
    // Three rounds of 0.6 s last 1.8 s, which ends before the next call 2.0 s later, so pulses on
    // one title do not overlap.
    title->runAction(engine::repeat(
        engine::seq(engine::scaleTo(0.3, 0.9f, 0.9f), engine::scaleTo(0.3, 1.0f, 1.0f)), 3));
}

void main_Screen::playarea() {
    openRoute(Route::ModeChooser);
}

void main_Screen::touch_true() {
    touchLocked = false;
}

void main_Screen::showVideoAd() {
    host_bridge::openLink("Applovin_Inter");
}
