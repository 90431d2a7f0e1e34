/*
 * Runs a popping game in which a repeating timer sends up balloons, each with a random animal
 * picture. A balloon whose animal equals play_int is marked through its opacity when it is made,
 * and the touch handler reads that mark to tell a right pop from a wrong one. Right pops raise the
 * score until the winning count stops the timer and schedules the return to the chooser. Popped
 * balloons burst and then fall, while missed ones are removed at the end of their rise.
 */
#include "games/play_area.h"

#include <string>

#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/names.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/sprite.h"

namespace {

// [SECTION] Layout and timing
constexpr engine::Vec2 kScorePos{730, 850};
constexpr engine::Size kScoreBox{245, 32};
constexpr engine::Color3B kScoreColour{120, 91, 16};
constexpr int kScoreZ = 100;

constexpr const char* kBalloonPicture = "bollon_1.png";
// The burst frames; the first is the balloon's own picture.
constexpr const char* kBurstFrames[] = {"bollon_1.png", "bollon_2.png", "bollon_3.png",
                                        "bollon_4.png", "bollon_5.png"};
constexpr engine::Vec2 kItemPos{50, 50};  // in the balloon's unscaled pixels
// Applies on top of the balloon's own scale, since the picture is the balloon's child.
constexpr float kItemScale = 0.4f;
constexpr int kItemZ = 5000;

constexpr double kStartDelay = 2.0;
constexpr double kBalloonInterval = 1.0;
constexpr double kFallSeconds = 0.5;
// The end height of the fall, not a distance: with scaleY 0.5 a balloon drops to y = -250 from
// wherever it was popped.
constexpr float kFallDepth = -500;  // × scaleY
constexpr double kLeaveDelay = 1.0;

}  // namespace

std::unique_ptr<engine::Scene> play_area::scene() {
    return createScene<play_area>();
}
std::unique_ptr<play_area> play_area::create() {
    return createLayer<play_area>();
}

play_area::play_area() : balloonField_(*this) {}

// [SECTION] Creation

bool play_area::init() {
    if (!GameLayer::init()) return false;
    host_bridge::callHost("cacheInterstitial");
    settingsPanel = add(makeSettingsPanel(), zorder::kSettingsPanel);
    setTouchEnabled(true);
    setKeypadEnabled(true);

    bgSprite = addSprite("play_area_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX,
                         scaleY, 1);
    auto label = engine::Label::create("0", "Courier New", 50, kScoreBox, engine::HAlign::Center,
                                       engine::VAlign::Top);
    label->setColor(kScoreColour);
    label->setPosition(kScorePos.x * scaleX, kScorePos.y * scaleY);
    scoreLabel = add(std::move(label), kScoreZ);

    clearRectAds();
    showRightShapeParticles();
    // A right balloon plays the animal's second recording.
    preloadSound(numberedName("sound_2_%d.mp3", play_int));
    return true;
}

// [SECTION] Touch and key handlers

void play_area::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    // Once the winning pop is counted, balloons still in flight ignore touches; otherwise the
    // score would pass kPopsToWin during the wait before the chooser.
    if (isEndPopShow || balloonCounter <= 0 || rightPops == kPopsToWin) return;
    engine::Sprite* balloon = balloonField_.balloonAt(firstTouchLocation(touches));
    if (!balloon) return;

    // Right and wrong balloons burst alike; only the score and the sound differ.
    balloons::BalloonField::burst(balloon, {std::begin(kBurstFrames), std::end(kBurstFrames)},
                                  [this](engine::Sprite* b) { balloonTouched(b); });
    if (balloon->getOpacity() == kRightMark) {
        progress::recordProgress(progress::Moment::BalloonPopped, play_int);
        ++rightPops;
        // Leaving is only scheduled here, so the label below still gets to show the final score.
        if (rightPops == kPopsToWin) stopBalloons();
        scoreLabel->setString(std::to_string(rightPops));
        playSound(numberedName("sound_2_%d.mp3", play_int));
    } else {
        playSound("wrongShape.mp3");
    }
}

void play_area::onKeyReleased(int) {
    openExitPopup();
}

// [SECTION] Timed steps

void play_area::showRightShapeParticles() {
    runAction(engine::seq(engine::delay(kStartDelay),
                          engine::callFunc([this] { showLevelCompleteParticles(); })));
}

void play_area::showLevelCompleteParticles() {
    schedule([this] { setupSchedule(); }, kBalloonInterval, kBalloonTimer);
}

void play_area::setupSchedule() {
    createNewBalloon();
}

void play_area::createNewBalloon() {
    // The animal is drawn before the start x and the rise time, in that order.
    selectedBalloon = static_cast<int>(engine::engine().random().next() % kAnimalCount) + 1;
    engine::Sprite* balloon = balloonField_.make(kBalloonPicture, scaleX, scaleY);
    // selectedBalloon is overwritten by the next balloon, so the result of this comparison has to
    // travel with the balloon itself. Opacity 254 looks the same as 255 to the player.
    if (selectedBalloon == play_int) balloon->setOpacity(kRightMark);

    auto item = engine::Sprite::create(numberedName("play_item_%d.png", selectedBalloon));
    item->setTag(balloon->getTag());
    item->setPosition(kItemPos);
    item->setScale(kItemScale);
    // As a child of the balloon, the picture moves with it and needs no actions of its own.
    balloon->add(std::move(item), kItemZ);

    balloonField_.rise(balloon, [this](engine::Sprite* b) { balloonMoveFinished(b); });
}

void play_area::balloonMoveFinished(engine::Node* balloon) {
    balloonField_.remove(balloon);
}

void play_area::balloonTouched(engine::Sprite* balloon) {
    // The rise is still running when the burst ends. Left alone, it would pull against the fall,
    // and its end would call balloonMoveFinished and remove the balloon.
    balloon->stopAllActions();
    balloon->runAction(
        engine::moveTo(kFallSeconds, {balloon->getPosition().x, kFallDepth * scaleY}));
}

void play_area::stopBalloons() {
    // Must use the same key as the schedule call in showLevelCompleteParticles.
    unschedule(kBalloonTimer);
    scheduleOnce([this] { level_screen(); }, kLeaveDelay, "level_screen");
}

void play_area::level_screen() {
    openRoute(Route::PlayChooser);
}
