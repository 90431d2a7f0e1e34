/*
 * Sizes scenes and layers to the window and connects a layer to the input dispatcher, with one
 * handle for touches and one for keys; a negative handle means not registered.
 */
#include "engine/layer.h"

#include "engine/engine.h"
#include "engine/scene_manager.h"

namespace engine {

namespace {
Size windowSize() {
    return Engine::hasCurrent() ? Engine::current().sceneManager().getWinSize() : Size{};
}
}  // namespace

Scene::Scene() {
    setContentSize(windowSize());
}

Layer::Layer() {
    setContentSize(windowSize());
}

bool Layer::init() {
    // Read again here because a layer built before an engine was current got a zero size from its
    // constructor.
    setContentSize(windowSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled) {
    if (!Engine::hasCurrent()) return;
    InputDispatcher& input = Engine::current().input();
    // The handle tests make repeated calls do nothing, so enabling twice still leaves one
    // listener.
    if (enabled && touchHandle_ < 0) {
        TouchListener l;
        // The closures hold a bare this, so the registration must not outlive the layer.
        l.began = [this](const std::vector<Touch>& t) { onTouchesBegan(t); };
        l.moved = [this](const std::vector<Touch>& t) { onTouchesMoved(t); };
        l.ended = [this](const std::vector<Touch>& t) { onTouchesEnded(t); };
        l.cancelled = [this](const std::vector<Touch>& t) { onTouchesCancelled(t); };
        touchHandle_ = input.addTouchListener(this, std::move(l));
    } else if (!enabled && touchHandle_ >= 0) {
        input.removeListener(touchHandle_);
        touchHandle_ = -1;
    }
}

void Layer::setKeypadEnabled(bool enabled) {
    if (!Engine::hasCurrent()) return;
    InputDispatcher& input = Engine::current().input();
    if (enabled && keyHandle_ < 0) {
        KeyListener l;
        l.released = [this](int code) { onKeyReleased(code); };
        keyHandle_ = input.addKeyListener(this, std::move(l));
    } else if (!enabled && keyHandle_ >= 0) {
        input.removeListener(keyHandle_);
        keyHandle_ = -1;
    }
}

}  // namespace engine
