/*
 * Fits a screen layer to the window size and gives its screens the shared steps for placing
 * pictures, reading touches and opening the exit popup. The scale factors are set during init, and
 * pressPulse reads them later. A touch goes through firstTouchLocation, which turns it into layer
 * coordinates, and then to hits. One flag outside the layer, isEndPopShow, lets a single exit
 * popup be open at a time.
 */
#include "app/game_layer.h"

#include <limits>

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/sound.h"

bool GameLayer::init() {
    if (!engine::Layer::init()) return false;
    computeScaleFactors();
    return true;
}

void GameLayer::computeScaleFactors() {
    winSize = engine::engine().sceneManager().getWinSize();
    scaleX = winSize.width / kDesignWidth;
    scaleY = winSize.height / kDesignHeight;
    // A window size of 1536 by 1024 gives factors 2 and 1, so the average is 1.5.
    scaleAvg = (scaleX + scaleY) / 2;
}

engine::Vec2 GameLayer::firstTouchLocation(const std::vector<engine::Touch>& touches) const {
    if (touches.empty()) {
        // NaN compares false with every edge, so no button is hit by an empty event.
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    return convertToNodeSpace(touches.front().location);
}

engine::Sprite* GameLayer::addSprite(const std::string& picture, engine::Vec2 position, float sx,
                                     float sy, int z, engine::Node* parent) {
    auto sprite = engine::Sprite::create(picture);
    sprite->setPosition(position);
    sprite->setScale(sx, sy);
    engine::Node* into = parent ? parent : this;
    // The parent takes over the sprite, so the caller gets a plain pointer that must not be
    // deleted.
    return into->add(std::move(sprite), z);
}

void GameLayer::pressPulse(engine::Node* button, float factor, double step) const {
    if (!button) return;
    button->runAction(
        engine::seq(engine::scaleTo(step, scaleAvg * factor), engine::scaleTo(step, scaleAvg)));
}

bool GameLayer::hits(const engine::Node* button, engine::Vec2 point) {
    return button && button->getBoundingBox().containsPoint(point);
}

void GameLayer::openExitPopup() {
    // Runs even when a popup is already open, because the check for that sits in openExitPopupIn.
    stopAllActions();
    openExitPopupIn(this);
}

void GameLayer::openExitPopupIn(engine::Node* parent) {
    if (isEndPopShow || !parent) return;
    // Set before the popup is built, so a second request arriving meanwhile is turned away.
    isEndPopShow = true;
    auto popup = makeExitPopup();
    if (!popup) {
        // Nothing was opened, so nothing may wait for it to close.
        isEndPopShow = false;
        return;
    }
    parent->add(std::move(popup), zorder::kExitPopup);
}

void GameLayer::clearRectAds() {
    host_bridge::storeFlag(host_bridge::kRectAds, false);
}

void playSound(const std::string& name) {
    engine::engine().audio().playEffect(name);
}

void preloadSound(const std::string& name) {
    engine::engine().audio().preloadEffect(name);
}
