/*
 * Moves a numbered item one step when a touch lands on an active control. attach has to run before
 * press, because it supplies the screen and both sprites. A control's opacity doubles as its
 * on/off state, and that is what keeps the item between the style's bounds.
 */
#include "app/item_stepper.h"

#include <cassert>
#include <utility>

#include "app/game_constants.h"
#include "app/game_layer.h"
#include "engine/engine.h"
#include "engine/sound.h"
#include "engine/sprite.h"

void ItemStepper::attach(GameLayer& screen, engine::Sprite* back, engine::Sprite* next,
                         std::function<void()> reopen) {
    screen_ = &screen;
    back_ = back;
    next_ = next;
    reopen_ = std::move(reopen);
    // With bounds 1 and 9, item 1 dims back and item 9 dims next; a range of one item dims both.
    if (item_ <= style_.first) back_->setOpacity(kDimmedOpacity);
    if (item_ >= style_.last) next_->setOpacity(kDimmedOpacity);
}

bool ItemStepper::press(engine::Vec2 point, std::function<void(int)> stepped) {
    assert(screen_ && "ItemStepper::press before attach");
    if (screen_->touchLocked) return false;
    if (GameLayer::hits(next_, point) && next_->getOpacity() == kActiveOpacity) {
        step(next_, back_, +1, std::move(stepped));
        return true;
    }
    if (GameLayer::hits(back_, point) && back_->getOpacity() == kActiveOpacity) {
        step(back_, next_, -1, std::move(stepped));
        return true;
    }
    return false;
}

void ItemStepper::step(engine::Sprite* pressed, engine::Sprite* other, int direction,
                       std::function<void(int)> stepped) {
    GameLayer& screen = *screen_;
    if (style_.stopSoundsFirst) engine::engine().audio().stopAllEffects();
    screen.touchLocked = true;
    item_ += direction;
    // Any step leaves room to go the other way: stepping back from 9 to 8 makes next usable again.
    other->setOpacity(kActiveOpacity);
    const bool atBound = direction > 0 ? item_ >= style_.last : item_ <= style_.first;
    if (style_.dimAtBound && atBound) pressed->setOpacity(kDimmedOpacity);
    playSound(style_.clickSound);
    screen.pressPulse(pressed, style_.pulseFactor, style_.pulseStep);
    if (style_.unlockDelay > 0) {
        // The timed step holds the stepper and the screen by address, so both must still exist
        // when the delay ends.
        screen.scheduleOnce(
            [this, &screen] {
                if (reopen_) {
                    reopen_();
                } else {
                    screen.touchLocked = false;
                }
            },
            style_.unlockDelay, style_.unlockName);
    }
    // Without a name the callback runs before press returns, with the item already changed and the
    // gate closed.
    if (!style_.stepName) {
        stepped(direction);
        return;
    }
    screen.scheduleOnce([stepped = std::move(stepped), direction] { stepped(direction); },
                        style_.stepDelay, style_.stepName);
}
