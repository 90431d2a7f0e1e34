#include "engine/scene_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine_detail.h"
#include "node_detail.h"

namespace engine {

struct SceneManager::Detail {
    std::unique_ptr<Scene> running;
    std::unique_ptr<Scene> pending;
    bool hasPending = false;
    double pendingFade = 0;  // 0: no transition
    // The fade: the old scene drawn (frozen) during the first half.
    std::unique_ptr<Scene> fadingOut;
    bool fading = false;
    double fadeElapsed = 0, fadeDuration = 0;

    Size winSize{};  // none until the game sets its design resolution
    double interval = 1.0 / 60.0;
    bool stats = false;
    bool animating = true;
    bool endRequested = false;
    bool ended = false;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine), d_(std::make_unique<Detail>()) {}

SceneManager::~SceneManager() = default;

std::string sceneName(const Scene& scene) {
    for (const Node* n : scene.getChildren()) {
        if (std::string(n->kind()) == "layer") {
            const std::string cls = n->className();
            return cls.empty() ? "layer" : cls;
        }
    }
    return scene.kind();
}

namespace {

// Takes a scene out of the run: onExit over it, then every action, timer and listener of it
// stops. The caller destroys it (or keeps it to draw during a fade).
void retire(Engine& e, Scene& scene) {
    Node::Detail::exitTree(scene);
    Node::Detail::cleanupTree(scene);
    (void)e;
}

// Lets a scene go: destroyed at the end of the frame, or at once outside one. A scene that never
// ran (a replacement overtaken by a later one in the same frame) is retired here too: its layers
// made listeners, timers and actions while they were built, and none of them may act, or stay
// registered, once the scene is gone.
void release(Engine& e, std::unique_ptr<Scene> scene) {
    if (!scene) return;
    retire(e, *scene);
    Engine::Detail& ed = e.detail();
    if (ed.inFrame) ed.bury(std::move(scene));
}

}  // namespace

void SceneManager::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (d_->running) {
        replaceScene(std::move(scene));
        return;
    }
    d_->running = std::move(scene);
    Node::Detail::enterTree(*d_->running);
    engine_.trace().emit("scene", {{"name", sceneName(*d_->running)}});
}

void SceneManager::replaceScene(std::unique_ptr<Scene> scene) {
    replaceSceneWithFade(std::move(scene), 0);
}

void SceneManager::replaceSceneWithFade(std::unique_ptr<Scene> scene, double seconds) {
    if (!scene) return;
    // A second replacement in the same frame wins; the first never runs.
    if (d_->pending) release(engine_, std::move(d_->pending));
    d_->pending = std::move(scene);
    d_->hasPending = true;
    d_->pendingFade = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    if (!engine_.detail().inFrame) detail::sceneManagerEndOfFrame(*this);
}

Scene* SceneManager::getRunningScene() const {
    return d_->running.get();
}
bool SceneManager::isInTransition() const {
    return d_->fading;
}

void SceneManager::setDesignResolution(Size size, ResolutionPolicy) {
    d_->winSize = size;
}
Size SceneManager::getWinSize() const {
    return d_->winSize;
}
void SceneManager::setAnimationInterval(double seconds) {
    d_->interval = seconds;
}
double SceneManager::getAnimationInterval() const {
    return d_->interval;
}
void SceneManager::setDisplayStats(bool on) {
    d_->stats = on;
}
bool SceneManager::isDisplayStats() const {
    return d_->stats;
}
void SceneManager::stopAnimation() {
    d_->animating = false;
}
void SceneManager::startAnimation() {
    d_->animating = true;
}
bool SceneManager::isAnimating() const {
    return d_->animating;
}

void SceneManager::end() {
    d_->endRequested = true;
    if (!engine_.detail().inFrame) detail::sceneManagerEndOfFrame(*this);
}
bool SceneManager::hasEnded() const {
    return d_->ended;
}

bool SceneManager::hasView() const {
    return engine_.backend().hasView();
}
bool SceneManager::createView(const std::string& title) {
    return engine_.backend().createView(title, d_->winSize);
}

namespace detail {

void sceneManagerAdvanceFade(SceneManager& sm, double dt) {
    auto& d = *sm.d_;
    if (!d.fading) return;
    d.fadeElapsed += dt;
    if (d.fadingOut && d.fadeElapsed >= d.fadeDuration / 2 - 1e-9)
        release(sm.engine_, std::move(d.fadingOut));
    if (d.fadeElapsed >= d.fadeDuration - 1e-9) {
        d.fading = false;
        d.fadeElapsed = d.fadeDuration = 0;
    }
}

void sceneManagerEndOfFrame(SceneManager& sm) {
    auto& d = *sm.d_;
    Engine& e = sm.engine_;
    if (d.hasPending) {
        d.hasPending = false;
        std::unique_ptr<Scene> old = std::move(d.running);
        const double fade = d.pendingFade;
        d.pendingFade = 0;
        if (old) retire(e, *old);
        // A fade still running from an earlier switch is cut short.
        if (d.fadingOut) release(e, std::move(d.fadingOut));
        d.fading = false;
        if (fade > 0 && old) {
            d.fadingOut = std::move(old);
            d.fading = true;
            d.fadeElapsed = 0;
            d.fadeDuration = fade;
        } else {
            release(e, std::move(old));
        }
        d.running = std::move(d.pending);
        Node::Detail::enterTree(*d.running);
        e.trace().emit("scene", {{"name", sceneName(*d.running)}});
    }
    if (d.endRequested && !d.ended) {
        d.ended = true;
        e.trace().emit("quit");
    }
}

void sceneManagerDraw(SceneManager& sm, Renderer& r) {
    auto& d = *sm.d_;
    if (d.fading && d.fadeDuration > 0) {
        const double t = std::clamp(d.fadeElapsed / d.fadeDuration, 0.0, 1.0);
        if (d.fadingOut) {
            drawNode(*d.fadingOut, AffineTransform{}, r);
            r.fillScreen(Color3B::black(), std::uint8_t(std::lround(std::min(1.0, t * 2) * 255)));
        } else {
            if (d.running) drawNode(*d.running, AffineTransform{}, r);
            r.fillScreen(Color3B::black(),
                         std::uint8_t(std::lround(std::clamp(2 - t * 2, 0.0, 1.0) * 255)));
        }
        return;
    }
    if (d.running) drawNode(*d.running, AffineTransform{}, r);
}

void sceneManagerShutdown(SceneManager& sm) {
    auto& d = *sm.d_;
    if (d.running) {
        Node::Detail::exitTree(*d.running);
        Node::Detail::cleanupTree(*d.running);
    }
    d.running.reset();
    d.pending.reset();
    d.fadingOut.reset();
}

}  // namespace detail

}  // namespace engine
