/*
 * Shows a chooser whose pages lie side by side on one strip node, which slides sideways while the
 * background, panel and buttons stay in place. A touch is offered to the stepper first, for next
 * and back; if it does not take it, the play button is tried, which opens the balloon game after a
 * short delay. The choice passes to that game through the shared play_int, and touchLocked keeps
 * presses from overlapping. A key release leads back to the mode chooser.
 */
#include "games/play_level.h"

#include <cstdio>

#include "app/game_constants.h"
#include "app/names.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/sprite.h"

namespace {

// [SECTION] Layout, in design units (multiplied by the design factors).
constexpr float kPageWidth = kDesignWidth;
constexpr engine::Vec2 kPanelPos{396, 556};
constexpr engine::Vec2 kNextPos{690, 85};
constexpr engine::Vec2 kBackPos{72, 85};
constexpr engine::Vec2 kPlayPos{417, 449};
constexpr engine::Vec2 kCaptionPos{367, 89};  // inside a page
constexpr engine::Vec2 kItemPos{426, 510};    // inside a page

constexpr int kStripZ = 100;
constexpr int kButtonZ = 100;
constexpr int kPageZ = 1;
constexpr int kInPageZ = 2;

constexpr float kPulse = 0.95f;
constexpr double kSlideSeconds = 0.5;  // also the lock after next or back
// Leaves time for the button's pulse and sound before the screen changes.
constexpr double kPlayDelay = 0.3;

/// Next and back slide the strip at once; the gate opens when the slide ends.
constexpr StepperStyle kStepper{.first = 1,
                                .last = play_level::kPageCount,
                                .pulseFactor = kPulse,
                                .unlockDelay = kSlideSeconds};

constexpr const char* kLogTag = "play_level";

}  // namespace

std::unique_ptr<engine::Scene> play_level::scene() {
    return createScene<play_level>();
}
std::unique_ptr<play_level> play_level::create() {
    return createLayer<play_level>();
}

play_level::play_level() : stepper_(kStepper, play_int) {}

// [SECTION] Creation

bool play_level::init() {
    if (!GameLayer::init()) return false;
    clearRectAds();
    // The strip starts at x = 0 with page 1 in view, so the shared choice must start at 1 as well,
    // whatever an earlier visit left in it.
    play_int = 1;
    setTouchEnabled(true);

    itemStrip = add(engine::Node::create(), kStripZ);
    itemStrip->setPosition(0, 0);
    settingsPanel = add(makeSettingsPanel(), zorder::kSettingsPanel);
    setKeypadEnabled(true);

    bgSprite =
        addSprite("play_bg_ipad.png", {winSize.width / 2, winSize.height / 2}, scaleX, scaleY, 1);
    panelSprite = addSprite("card_panel_objects.png", {kPanelPos.x * scaleX, kPanelPos.y * scaleY},
                            scaleX, scaleY, 2);
    nextButton = addSprite("next button.png", {kNextPos.x * scaleX, kNextPos.y * scaleY}, scaleAvg,
                           scaleAvg, kButtonZ);
    backButton = addSprite("back button.png", {kBackPos.x * scaleX, kBackPos.y * scaleY}, scaleAvg,
                           scaleAvg, kButtonZ);
    playButton = addSprite("card_paly button.png", {kPlayPos.x * scaleX, kPlayPos.y * scaleY},
                           scaleAvg, scaleAvg, kButtonZ);
    // Both buttons must exist by now, as the stepper is given their pointers. The callback clears
    // touchLocked through touch_true.
    stepper_.attach(*this, backButton, nextButton, [this] { touch_true(); });

    for (int i = 1; i <= kPageCount; ++i) {
        engine::Node* page = itemStrip->add(engine::Node::create(), kPageZ);
        // Page 1 sits at 0 and page 3 at 2 × kPageWidth × scaleX, so a slide of one page width
        // brings the neighbouring page into view.
        page->setPosition(static_cast<float>(i - 1) * kPageWidth * scaleX, 0);
        itemPages[i - 1] = page;
        itemCaptions[i - 1] = addSprite(numberedName("card_text_%d.png", i),
                                        {kCaptionPos.x * scaleX, kCaptionPos.y * scaleY}, scaleX,
                                        scaleY, kInPageZ, page);
        itemPictures[i - 1] = addSprite(numberedName("play_item_%d.png", i),
                                        {kItemPos.x * scaleX, kItemPos.y * scaleY}, scaleAvg,
                                        scaleAvg, kInPageZ, page);
    }
    return true;
}

// [SECTION] Touch and key handlers

void play_level::onTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (isEndPopShow || touches.empty()) return;
    const engine::Vec2 p = firstTouchLocation(touches);
    const bool stepped = stepper_.press(p, [this](int direction) {
        pageIndex += direction;
        // The strip moves against the step: direction 1 shifts it left by one page width, which
        // brings in the page on the right.
        const float slide = static_cast<float>(-direction) * kPageWidth * scaleX;
        // The target is worked out from the strip's present position, so a slide must have ended
        // before the next begins, or the strip would stop between pages. That is why the unlock
        // delay equals kSlideSeconds.
        itemStrip->runAction(
            engine::moveTo(kSlideSeconds, {itemStrip->getPosition().x + slide, 0}));
    });
    // A touch the stepper has taken never starts the game too, even where the buttons' areas meet.
    if (!stepped && hits(playButton, p) && !touchLocked) {
        // Not released on this path: the lock holds through the delay, so a second tap cannot
        // schedule the game again.
        touchLocked = true;
        playSound("button_more.mp3");
        pressPulse(playButton, kPulse);
        // Must name the same route that play_area opens when the delay ends.
        expectRoute(Route::BalloonGame);
        scheduleOnce([this] { play_area(); }, kPlayDelay, "play_area");
    }
}

void play_level::onTouchesMoved(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    const engine::Vec2 p = firstTouchLocation(touches);
    playButton->setPosition(p);
    char line[96];
    std::snprintf(line, sizeof line, "locationx:%2.0f   Locationy:%2.0f", p.x, p.y);
    engine::engine().platform().debugLog(kLogTag, line);
}

void play_level::onKeyReleased(int) {
    stopAllActions();
    openRoute(Route::ModeChooser);
}

// [SECTION] Timed steps

void play_level::touch_true() {
    // Reopens the play button, which tests this flag, after a step.
    touchLocked = false;
}

void play_level::play_area() {
    openRoute(Route::BalloonGame);
}
