/*
 * Creates balloons below the window, moves them up, finds them by touch and takes them away. The
 * field shares numbering through the global balloonCounter, and a balloon's tag links its sprite
 * to its number in live_. A caller makes a balloon, then starts its rise; the callbacks of rise
 * and burst decide what happens next, since neither removes the balloon itself.
 */
#include "games/parts/balloons.h"

#include <utility>

#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"

namespace balloons {

float drawStartX(float pictureWidth, float windowWidth, engine::RandomSource& random) {
    const int minX = static_cast<int>(pictureWidth / 2);
    const int maxX = static_cast<int>(windowWidth - pictureWidth / 2);
    // Drawn before the width check, so each call uses up exactly one random value whichever way it
    // returns.
    const std::uint32_t draw = random.next();
    // No room between the two bounds: the modulo would divide by zero (or wrap round for a
    // wider picture), so such a balloon rises from the middle.
    if (maxX <= minX) return windowWidth / 2;
    const auto range = static_cast<std::uint32_t>(maxX - minX);
    // For a picture 100 wide in a window 800 wide the bounds are 50 and 750; a draw of 1500 gives
    // 1500 % 700 + 50 = 150. The upper bound itself is never reached.
    return static_cast<float>(draw % range + static_cast<std::uint32_t>(minX));
}

int drawRiseSeconds(engine::RandomSource& random) {
    return static_cast<int>(random.next() % 8u) + 5;
}

engine::Sprite* BalloonField::make(const std::string& picture, float scaleX, float scaleY) {
    ++balloonCounter;
    auto sprite = engine::Sprite::create(picture);
    sprite->setTag(tagOf(balloonCounter));
    sprite->setScale(scaleX, scaleY);
    const engine::Size window = engine::engine().sceneManager().getWinSize();
    const float x =
        drawStartX(sprite->getContentSize().width, window.width, engine::engine().random());
    // Must come after setScale, because the bounding box height includes the scale.
    sprite->setPosition(x, -sprite->getBoundingBox().size.height);
    live_.insert(balloonCounter);
    return layer_.add(std::move(sprite), kZOrder);
}

void BalloonField::rise(engine::Sprite* balloon, std::function<void(engine::Sprite*)> onTop) {
    const int seconds = drawRiseSeconds(engine::engine().random());
    const float top = engine::engine().sceneManager().getWinSize().height;
    balloon->runAction(
        engine::seq(engine::moveTo(seconds, {balloon->getPosition().x, top}),
                    engine::callFunc([balloon, onTop = std::move(onTop)] { onTop(balloon); })));
}

engine::Sprite* BalloonField::balloonAt(engine::Vec2 point) {
    for (auto it = live_.begin(); it != live_.end();) {
        engine::Node* node = layer_.getChildByTag(tagOf(*it));
        if (!node) {
            // Left the layer some other way; forget it.
            it = live_.erase(it);
            continue;
        }
        // The cast relies on only balloon sprites carrying tags above kTagBase in this layer.
        if (node->getBoundingBox().containsPoint(point)) return static_cast<engine::Sprite*>(node);
        ++it;
    }
    return nullptr;
}

void BalloonField::burst(engine::Sprite* balloon, std::vector<std::string> frames,
                         std::function<void(engine::Sprite*)> onDone) {
    // A rise still in progress keeps running beside the frames, so its onTop may also fire if the
    // balloon reaches the top before it is removed.
    balloon->runAction(
        engine::seq(engine::animateFrames(std::move(frames), kBurstFrameSeconds),
                    engine::callFunc([balloon, onDone = std::move(onDone)] { onDone(balloon); })));
}

void BalloonField::remove(engine::Node* balloon) {
    // The number is recovered from the tag, 9000012 giving 12, and this must happen before
    // removeFromParent, which may destroy the sprite.
    live_.erase(balloon->getTag() - kTagBase);
    balloon->stopAllActions();
    balloon->removeFromParent();
}

}  // namespace balloons
