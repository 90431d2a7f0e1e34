/*
 * Owns the services of a run and moves it forward one frame at a time. step() advances the clock
 * and the fade, hands out input, runs timers, actions and particles, lets the scene manager end
 * the frame, and then frees what was removed. Call-backs may add or remove things while these
 * phases run, so the loops go by index, spent entries are marked dead or left as holes, and
 * removed nodes wait in the graveyard until the phases are over. Drawing is a separate pass over
 * the node tree.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/backend.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/property_list.h"
#include "engine/sprite.h"
#include "engine_detail.h"
#include "node_detail.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
std::uint64_t g_engineSerial = 0;
constexpr double kEpsilon = 1e-9;
}  // namespace

// [SECTION] Construction -----------------------------------------------------------------------

Engine::Detail::Detail(Engine& self, Backend& b, EngineOptions& options)
    : backend(b), serial(++g_engineSerial) {
    // The sink and the clock come first because the log and several services below are handed this
    // trace. The search paths must be set before loadForecast() looks for its file.
    trace.setSink(options.trace);
    trace.setClock(&time);
    log.setTrace(&trace);
    log.setCapture(options.errorCapture);
    resources.setSearchPaths(options.searchPaths);
    textures = std::make_unique<TextureCache>(backend.images(), resources, log);
    loadForecast();
    audio = std::make_unique<AudioImpl>(backend.sound(), resources, log, trace);
    platform = std::make_unique<TracedPlatform>(backend.platform(), trace);
    random = options.random ? std::move(options.random) : makePlatformRandom();
    input = std::make_unique<InputDispatcherImpl>(self);
    store = std::make_unique<KeyValueStore>(options.storePath, log, &trace);
}

Engine::Engine(Backend& backend, EngineOptions options) {
    assert(!g_current && "only one engine may exist at a time");
    g_current = this;
    // d_ is still null while Detail is being built, so nothing made there may call the engine's
    // accessors yet. The scene manager is made after d_ is set.
    d_ = std::make_unique<Detail>(*this, backend, options);
    d_->scenes = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    // Nodes and scenes go while g_current and the services still exist, so that a destructor can
    // still reach the engine through currentDetail().
    detail::sceneManagerShutdown(*d_->scenes);
    d_->graveyard.clear();
    d_->scenes.reset();
    g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current && "no engine is running");
    return *g_current;
}
bool Engine::hasCurrent() {
    return g_current != nullptr;
}

SceneManager& Engine::sceneManager() {
    return *d_->scenes;
}
TextureCache& Engine::textures() {
    return *d_->textures;
}
void Engine::expectScene(const std::string& screenName) {
    if (auto it = d_->firstPictures.find(screenName); it != d_->firstPictures.end())
        d_->textures->expectNext(it->second);
}
ResourcePath& Engine::resources() {
    return d_->resources;
}
KeyValueStore& Engine::store() {
    return *d_->store;
}
Audio& Engine::audio() {
    return *d_->audio;
}
Platform& Engine::platform() {
    return *d_->platform;
}
RandomSource& Engine::random() {
    return *d_->random;
}
InputDispatcher& Engine::input() {
    return *d_->input;
}
Log& Engine::log() {
    return d_->log;
}
Trace& Engine::trace() {
    return d_->trace;
}
Backend& Engine::backend() {
    return d_->backend;
}
Engine::Detail& Engine::detail() {
    return *d_;
}
double Engine::time() const {
    return d_->time;
}
std::uint64_t Engine::frameCount() const {
    return d_->frame;
}

namespace detail {
Engine::Detail* currentDetail() {
    return g_current ? &g_current->detail() : nullptr;
}

bool actionCancelled() {
    // Answers for the action that runActions() is ticking; outside a tick currentNode is null and
    // the answer is no. An action counts as cancelled when it was marked stopped, its node is
    // dead, or the node's actionEpoch has changed since the tick began.
    Engine::Detail* ed = currentDetail();
    if (!ed || !ed->currentNode) return false;
    return ed->currentStopped || ed->currentNode->detail().dead ||
           ed->currentNode->detail().actionEpoch != ed->currentEpoch;
}

void registerParticles(ParticleSystem* system) {
    Engine::Detail* ed = currentDetail();
    if (!ed) return;
    // Must come before add(): an index left from an earlier engine would make add() take the
    // system as already registered.
    ed->adopt(system->detail());
    ed->particleSystems.add(*system);
}
}  // namespace detail

// [SECTION] Frame step -------------------------------------------------------------------------

void Engine::pushInput(InputEvent event) {
    d_->queue.push_back(std::move(event));
}

void Engine::step(double dt) {
    Detail& d = *d_;
    if (!d.scenes->isAnimating() || d.scenes->hasEnded()) return;
    assert(!d.inFrame && "Engine::step called from inside a frame");
    if (dt < 0) dt = 0;
    d.inFrame = true;
    ++d.frame;
    d.time += dt;
    detail::sceneManagerAdvanceFade(*d.scenes, dt);

    // Input: dropped while a transition runs.
    std::vector<InputEvent> events;
    // Taking the whole queue at once leaves input pushed by a handler for the next frame. During a
    // transition the batch is taken but not dispatched, so it is lost, not delayed.
    events.swap(d.queue);
    if (!d.scenes->isInTransition())
        for (const InputEvent& e : events) d.input->dispatch(e);

    d.runTimers(dt);
    d.runActions(dt);
    d.runParticles(dt);
    detail::sceneManagerEndOfFrame(*d.scenes);

    // Removed nodes go now; their destructors may bury nothing more, but loop to be sure.
    bool sceneGone = d.scenes->getRunningScene() != d.lastRunning;
    while (!d.graveyard.empty()) {
        std::vector<std::unique_ptr<Node>> dead;
        // Swapped out first, so that a node buried by a destructor lands in the emptied graveyard
        // and not in the vector being destroyed.
        dead.swap(d.graveyard);
        for (const auto& n : dead) sceneGone = sceneGone || dynamic_cast<const Scene*>(n.get());
        dead.clear();
    }
    // The pictures of a screen that is gone go with it, unless the next screen shows them too
    // (it was built before the old one left, so it already shares them). Only at a screen's end:
    // a picture a screen leaves and shows again (a button's pressed face) stays decoded.
    if (sceneGone) d.textures->releaseUnused();
    // A new screen runs: what it and the screens after it show is decoded while it plays, from
    // the next frame on (its first frame, which builds and first draws it, is the heaviest).
    if (d.aheadPending) d.textures->decodeAhead(*d.aheadPending);
    d.aheadPending = nullptr;
    if (const Scene* running = d.scenes->getRunningScene();
        running != d.lastRunning && running && !d.forecast.empty())
        if (auto it = d.forecast.find(sceneName(*running)); it != d.forecast.end())
            d.aheadPending = &it->second;
    d.lastRunning = d.scenes->getRunningScene();
    d.sweepTimers();
    d.compactRegistries();
    d.inFrame = false;
}

// A missing or unreadable forecast only costs speed: the pictures are decoded when asked for.
void Engine::Detail::loadForecast() {
    const auto path = resources.find(TextureCache::kForecastFile);
    if (!path) return;
    std::string error;
    const auto list = loadPropertyList(*path, error);
    if (!list || !list->isDict()) return;
    auto names = [](const PlistValue& array) {
        std::vector<std::string> out;
        for (const PlistValue& name : array.items())
            if (name.type() == PlistValue::Type::String) out.push_back(name.text());
        return out;
    };
    // Each array here belongs to one screen. The dictionary under kFirstPicturesKey is not an
    // array, so this loop passes over it.
    for (const auto& [screen, value] : list->entries()) {
        if (value.isArray()) forecast[screen] = names(value);
    }
    if (const PlistValue* first = list->find(TextureCache::kFirstPicturesKey);
        first && first->isDict())
        for (const auto& [screen, value] : first->entries()) firstPictures[screen] = names(value);
}

void Engine::Detail::bury(std::unique_ptr<Node> node) {
    // Destruction waits for the end of step(), so code further up the call stack can still use the
    // node.
    graveyard.push_back(std::move(node));
}

void Engine::Detail::runTimers(double dt) {
    // Timers scheduled during this phase are appended and are not looked at before the next
    // frame (their scheduledFrame is this frame).
    const std::size_t n = timers.size();
    for (std::size_t i = 0; i < n; ++i) {
        Timer* t = timers[i].get();
        if (t->dead || t->scheduledFrame == frame || !t->node->isRunning()) continue;
        t->elapsed += dt;
        switch (t->kind) {
            case Timer::Kind::PerFrame:
                // A timer unscheduled by its own call is only marked; it is freed after the phase.
                t->perFrame(dt);
                break;
            case Timer::Kind::Once:
                if (t->elapsed >= t->interval - kEpsilon) {
                    // Marked and counted before the call, with the function moved out, so a
                    // call-back that changes timers finds this one already spent.
                    t->dead = true;
                    ++deadTimers;
                    --t->node->detail().timerCount;
                    auto fn = std::move(t->fn);
                    fn();
                }
                break;
            case Timer::Kind::Repeat: {
                if (t->interval <= 0) {
                    t->fn();
                    break;
                }
                // Several intervals in one long frame fire several times (bounded).
                for (int k = 0;
                     k < 1000 && !timers[i]->dead && t->elapsed >= t->interval - kEpsilon; ++k) {
                    // An interval of 0.25 with 0.6 elapsed fires twice and keeps 0.1, so the
                    // rhythm does not drift with the frame length. Firing within the slack can
                    // leave a tiny negative, which becomes 0.
                    t->elapsed -= t->interval;
                    if (t->elapsed < 0) t->elapsed = 0;
                    t->fn();
                    if (!t->node->isRunning()) break;
                }
                break;
            }
        }
    }
}

void Engine::Detail::sweepTimers() {
    // Whoever marks a timer dead must also raise deadTimers, or this early return leaves the entry
    // in the list.
    if (deadTimers == 0) return;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [](const std::unique_ptr<Timer>& t) { return t->dead; }),
                 timers.end());
    deadTimers = 0;
}

void Engine::Detail::runActions(double dt) {
    inActionPhase = true;
    // Nodes that get their first action during this phase are appended and ticked too, so an
    // action started by a call-back runs at elapsed 0 in this same frame.
    for (std::size_t i = 0; i < actionNodes.nodes.size(); ++i) {
        Node* node = actionNodes.nodes[i];
        if (!node || !node->isRunning()) continue;
        auto& nd = node->detail();
        for (std::size_t k = 0; k < nd.actions.size(); ++k) {
            if (nd.actions[k].dead) continue;
            // Slots are indexed afresh at each use because a call-back may add actions and so move
            // the vector; the Action itself stays put on the heap.
            Action* a = nd.actions[k].action.get();
            double elapsed;
            if (!nd.actions[k].ticked) {
                nd.actions[k].ticked = true;
                // The first tick applies time 0 whatever dt is, so a new action is not charged for
                // time before it existed.
                elapsed = 0;
            } else {
                nd.actions[k].elapsed += dt;
                elapsed = nd.actions[k].elapsed;
            }
            currentAction = a;
            currentNode = node;
            currentEpoch = nd.actionEpoch;
            currentStopped = false;
            a->advanceTo(elapsed);
            // Read before currentNode is cleared, since without it actionCancelled() answers no. A
            // cancelled action gets no stop() from this loop.
            const bool cancelled = detail::actionCancelled();
            currentAction = nullptr;
            currentNode = nullptr;
            if (cancelled) continue;
            if (!a->isForever() && elapsed >= a->duration() - kEpsilon) {
                a->stop();
                if (!nd.actions[k].dead) {
                    // Erasing now would shift the slots under k, so the node is noted and swept
                    // after the loop. A zero duration gets here on its first tick.
                    nd.actions[k].dead = true;
                    sweepNodes.push_back(node);
                }
            }
            if (!node->isRunning()) break;
        }
    }
    inActionPhase = false;
    for (Node* n : sweepNodes) {
        auto& v = n->detail().actions;
        v.erase(std::remove_if(v.begin(), v.end(), [](const ActionSlot& s) { return s.dead; }),
                v.end());
    }
    sweepNodes.clear();
}

void Engine::Detail::runParticles(double dt) {
    for (std::size_t i = 0; i < particleSystems.nodes.size(); ++i) {
        Node* n = particleSystems.nodes[i];
        if (n && n->isRunning()) static_cast<ParticleSystem*>(n)->simulate(dt);
    }
}

void Engine::Detail::compactRegistries() {
    actionNodes.compact();
    particleSystems.compact();
}

void Engine::Detail::adopt(Node::Detail& node) const {
    // A different serial means the indexes point into another engine's lists, so they are reset to
    // -1, which stands for not registered.
    if (node.engineSerial == serial) return;
    node.engineSerial = serial;
    node.actionRegIndex = -1;
    node.particleRegIndex = -1;
}

void NodeRegistry::add(Node& node) {
    // place picks the index field that belongs to this registry, so one node can be in the action
    // and the particle list at once.
    int& index = node.detail().*place;
    if (index >= 0) return;
    index = int(nodes.size());
    nodes.push_back(&node);
}

void NodeRegistry::remove(Node& node) {
    int& index = node.detail().*place;
    // The slot is nulled, not erased, so other nodes' indexes and running loops still hold. The
    // comparison keeps a stale index from clearing another node's slot.
    if (index >= 0 && std::size_t(index) < nodes.size() && nodes[std::size_t(index)] == &node) {
        nodes[std::size_t(index)] = nullptr;
        ++holes;
    }
    index = -1;
}

void NodeRegistry::compact() {
    // Compacts when holes are more than half the slots and more than 16: 17 of 30 qualifies, 16 of
    // 20 does not. Order is kept and the indexes are rewritten.
    if (holes <= nodes.size() / 2 || holes <= 16) return;
    std::vector<Node*> kept;
    kept.reserve(nodes.size() - holes);
    for (Node* n : nodes)
        if (n) {
            n->detail().*place = int(kept.size());
            kept.push_back(n);
        }
    nodes.swap(kept);
    holes = 0;
}

// [SECTION] Drawing ----------------------------------------------------------------------------

namespace detail {
void drawNode(const Node& node, const AffineTransform& parentWorld, Renderer& r) {
    if (!node.isVisible()) return;
    const AffineTransform world = parentWorld.concat(node.nodeToParentTransform());
    const auto& kids = node.getChildren();
    std::size_t i = 0;
    // Relies on children in ascending z-order: with -1, 0 and 2, the first is drawn behind the
    // node and the others over it.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) drawNode(*kids[i], world, r);
    Node::Detail::draw(node, r, world);
    for (; i < kids.size(); ++i) drawNode(*kids[i], world, r);
}
}  // namespace detail

void Engine::drawFrame(Renderer& renderer, const std::function<void(Renderer&)>& overlay) {
    renderer.beginFrame();
    draw(renderer);
    if (overlay) overlay(renderer);
    renderer.endFrame();
}

void Engine::draw(Renderer& renderer) {
    detail::sceneManagerDraw(*d_->scenes, renderer);
}

void Engine::drawTree(Node& root, Renderer& renderer) {
    AffineTransform parent;
    // Puts the root where it stands in the full tree. Ancestors give only their transform: an
    // invisible one does not hide the root.
    if (root.getParent()) parent = root.getParent()->nodeToWorldTransform();
    detail::drawNode(root, parent, renderer);
}

}  // namespace engine
