/*
 * Runs an engine on the headless backend by stepping it a fixed amount of virtual time per frame,
 * so what a test sees does not depend on the wall clock. The touch functions just queue an event,
 * and a later step has to run before the game reacts. The tap, drag and key helpers run those
 * frames themselves. Sounds and events are read back by filtering the recorded trace, and the free
 * functions search the node tree for a picture and give a world point to touch.
 */
#include "engine/headless/harness.h"

#include <cmath>

#include "engine/backend.h"
#include "engine/node.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"

namespace engine::headless {

namespace {
EngineOptions makeOptions(HarnessOptions& o, RecordingTrace& trace,
                          std::vector<std::string>& errors) {
    EngineOptions e;
    e.searchPaths = o.searchPaths.empty() ? std::vector<std::string>{BT_ASSETS_DIR} : o.searchPaths;
    e.storePath = o.storePath;
    e.random = makeSeededRandom(o.seed);
    e.trace = &trace;
    e.errorCapture = &errors;
    return e;
}
}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)) {
    // The engine holds the addresses of the trace and the error list, so both must outlive it.
    engine_ = std::make_unique<Engine>(backend_, makeOptions(options_, trace_, errors_));
    if (options_.design.width > 0 && options_.design.height > 0)
        engine_->sceneManager().setDesignResolution(options_.design, ResolutionPolicy::ExactFit);
}

Harness::~Harness() {
    // The engine goes first, while the backend, trace and error list it refers to still exist.
    engine_.reset();
}

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step(options_.frame);
}

void Harness::advance(double seconds) {
    // Rounds to the nearest frame: at 1/60 s, 0.5 s runs 30 frames and 0.008 s runs none.
    frames(int(std::llround(seconds / options_.frame)));
}

double Harness::now() const {
    return engine_->time();
}

void Harness::drawFrame(Renderer& renderer) {
    engine_->drawFrame(renderer);
}

void Harness::touchBegan(Vec2 p, int id) {
    engine_->pushInput(TouchEvent{TouchPhase::Began, id, p});
}
void Harness::touchMoved(Vec2 p, int id) {
    engine_->pushInput(TouchEvent{TouchPhase::Moved, id, p});
}
void Harness::touchEnded(Vec2 p, int id) {
    engine_->pushInput(TouchEvent{TouchPhase::Ended, id, p});
}
void Harness::touchCancelled(Vec2 p, int id) {
    engine_->pushInput(TouchEvent{TouchPhase::Cancelled, id, p});
}

void Harness::tap(Vec2 p) {
    touchBegan(p);
    frames(3);
    touchEnded(p);
    frames(1);
}

void Harness::drag(Vec2 from, Vec2 to, double seconds) {
    touchBegan(from);
    frames(1);
    // At least one move, so a zero-second drag still reaches its end and the division below is
    // defined. At 1/60 s, 0.1 s gives 6 moves and 8 frames in all.
    const int n = std::max(1, int(std::llround(seconds / options_.frame)));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        touchMoved(from + (to - from) * t);
        frames(1);
    }
    touchEnded(to);
    frames(1);
}

void Harness::keyRelease() {
    engine_->pushInput(KeyReleasedEvent{0});
    frames(1);
}

std::vector<std::string> Harness::soundsPlayed() const {
    std::vector<std::string> out;
    for (const auto& e : trace_.events)
        if (e.ev == "sound") out.push_back(e.get("file"));
    return out;
}

std::vector<TraceEvent> Harness::events(const std::string& ev) const {
    std::vector<TraceEvent> out;
    for (const auto& e : trace_.events)
        if (e.ev == ev) out.push_back(e);
    return out;
}

Node* findNode(Node* root, const std::function<bool(Node*)>& match) {
    if (!root) return nullptr;
    if (match(root)) return root;
    for (Node* c : root->getChildren())
        if (Node* f = findNode(c, match)) return f;
    return nullptr;
}

Node* findPicture(Node* root, const std::string& pictureName) {
    return findNode(root, [&](Node* n) {
        auto* s = dynamic_cast<Sprite*>(n);
        return s && s->pictureName() == pictureName;
    });
}

Vec2 worldCentre(const Node* node) {
    // The box is in the parent's coordinates, so the parent converts it; a node without one is
    // taken as already in world space.
    const Rect box = node->getBoundingBox();
    const Vec2 mid{box.midX(), box.midY()};
    const Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(mid) : mid;
}

}  // namespace engine::headless
