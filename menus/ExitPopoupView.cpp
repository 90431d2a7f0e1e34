#include "menus/ExitPopoupView.h"

#include "app/host_bridge.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/input.h"
#include "engine/sound.h"

std::unique_ptr<ExitPopoupView> ExitPopoupView::create() {
    return createLayer<ExitPopoupView>();
}

// [SECTION] Creation

bool ExitPopoupView::init() {
    if (!engine::Layer::init()) return false;

    engine::KeyListener keys;
    keys.released = [this](int keyCode) { keyReleased(keyCode); };
    engine::engine().input().addKeyListener(this, std::move(keys));

    computeScaleFactors();

    // Touches that begin or move are only located; a press counts where the touch ends, and a
    // cancelled touch counts as ended at its last location.
    engine::TouchListener touch;
    touch.began = [this](const std::vector<engine::Touch>& t) { (void)firstTouchLocation(t); };
    touch.moved = [this](const std::vector<engine::Touch>& t) { (void)firstTouchLocation(t); };
    touch.ended = [this](const std::vector<engine::Touch>& t) { touchEnded(t); };
    touch.cancelled = [this](const std::vector<engine::Touch>& t) { touchEnded(t); };
    engine::engine().input().addTouchListener(this, std::move(touch));

    host_bridge::storeFlag(host_bridge::kRectAds, true);

    auto content = std::make_unique<engine::Layer>();
    if (!content->init()) return false;
    contentLayer = add(std::move(content), 10);

    backdropSprite =
        addSprite("Loading_Potrait_bachkground.png", {winSize.width / 2, winSize.height / 2},
                  scaleX, scaleY, 0, contentLayer);
    frameSprite = addSprite("Loading_Potrait_bachkground.png", {384 * scaleX, 512 * scaleY},
                            scaleAvg * 1.5f, scaleAvg * 1.5f, 0, contentLayer);
    titleSprite = addSprite("exit_title_3_2.png", {400 * scaleX, 234 * scaleY + 450}, scaleX,
                            scaleY, 0, contentLayer);
    stayButton = addSprite("exit_no.png", {536 * scaleX, 234 * scaleY + 250}, scaleX, scaleY, 0,
                           contentLayer);
    moreAppsButton = addSprite("exit_more.png", {357 * scaleX, 234 * scaleY + 250}, scaleX, scaleY,
                               0, contentLayer);
    leaveButton = addSprite("exit_yes.png", {165 * scaleX, 234 * scaleY + 250}, scaleX, scaleY, 0,
                            contentLayer);

    isEndPopShow = true;
    holdsOpenFlag_ = true;
    return true;
}

// Leave and stay clear the flag themselves. When the screen is replaced some other way while
// the popup is open (a next or back step scheduled before the back key), the popup goes with
// it; a flag left set would keep every later screen ignoring touches and refusing to open a
// popup. This is the one place that covers every screen.
void ExitPopoupView::releaseOpenFlag() {
    if (!holdsOpenFlag_) return;
    holdsOpenFlag_ = false;
    isEndPopShow = false;
}

ExitPopoupView::~ExitPopoupView() {
    releaseOpenFlag();
}

void ExitPopoupView::onExit() {
    releaseOpenFlag();
    GameLayer::onExit();
}

// [SECTION] Input

void ExitPopoupView::touchEnded(const std::vector<engine::Touch>& touches) {
    if (touches.empty()) return;
    const engine::Vec2 point = contentLayer->convertToNodeSpace(touches.front().location);
    if (hits(moreAppsButton, point)) {
        buttonPulse(moreAppsButton);
        scheduleOnce([this] { more_app(); }, 1.0, "more_app");
    }
    if (hits(leaveButton, point) && isEndPopShow) {
        isEndPopShow = false;
        holdsOpenFlag_ = false;
        buttonPulse(leaveButton);
        host_bridge::storeFlag(host_bridge::kRectAds, false);
        openRoute(Route::ModeChooser, 0.5);
    } else if (hits(stayButton, point) && isEndPopShow) {
        isEndPopShow = false;
        holdsOpenFlag_ = false;
        host_bridge::storeFlag(host_bridge::kRectAds, false);
        removeFromParent();
    }
}

void ExitPopoupView::keyReleased(int) {
    engine::engine().audio().stopAllEffects();
}

// [SECTION] Timed steps

void ExitPopoupView::more_app() {
    host_bridge::openLink(host_bridge::developerPageUrl());
}

void ExitPopoupView::buttonPulse(engine::Node* button) {
    const float sx = button->getScaleX();
    const float sy = button->getScaleY();
    button->runAction(engine::seq(engine::scaleTo(0.1, sx - 0.1f, sy - 0.1f),
                                  engine::easeBackOut(engine::scaleTo(0.1, sx, sy))));
}
