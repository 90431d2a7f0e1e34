#pragma once
// Engine-internal state shared by the core's source files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/resources.h"
#include "engine/scene_manager.h"
#include "engine/sound.h"
#include "engine/texture_cache.h"
#include "engine/trace.h"
#include "node_detail.h"

namespace engine {

class Scene;

class ParticleSystem;
class Action;

/// A timer of a node. Timers live in one list in the order they were scheduled, which is also
/// the order in which timers due in the same frame fire.
struct Timer {
    enum class Kind { Once, Repeat, PerFrame };
    Node* node = nullptr;
    Kind kind = Kind::Once;
    std::function<void()> fn;
    std::function<void(double)> perFrame;
    double interval = 0;  // delay of a one-shot, interval of a repeating timer
    double elapsed = 0;
    std::string key;
    std::uint64_t scheduledFrame = 0;  // it starts counting in the frame after this one
    bool dead = false;
};

/// The game's view of sound, over the backend's player.
class AudioImpl : public Audio {
  public:
    AudioImpl(SoundPlayer& player, const ResourcePath& path, Log& log, Trace& trace)
        : player_(player), path_(path), log_(log), trace_(trace) {}
    unsigned playEffect(const std::string& name, bool loop, float pitch, float pan,
                        float gain) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void preloadEffect(const std::string& name) override;

  private:
    SoundPlayer& player_;
    const ResourcePath& path_;
    Log& log_;
    Trace& trace_;
};

/// The backend's platform with every call recorded in the trace.
class TracedPlatform : public Platform {
  public:
    TracedPlatform(Platform& inner, Trace& trace) : inner_(inner), trace_(trace) {}
    bool openLink(const std::string& text) override;
    void debugLog(const std::string& tag, const std::string& text) override;

  private:
    Platform& inner_;
    Trace& trace_;
};

/// Scene-graph-priority dispatch of touches and keys.
class InputDispatcherImpl : public InputDispatcher {
  public:
    explicit InputDispatcherImpl(Engine& engine) : engine_(engine) {}
    int addTouchListener(Node* owner, TouchListener listener) override;
    int addKeyListener(Node* owner, KeyListener listener) override;
    void removeListener(int handle) override;
    void removeListenersOf(Node* owner) override;

    /// Delivers one queued event to every listener of the running scene, front-most first.
    void dispatch(const InputEvent& event);
    std::size_t listenerCount() const { return entries_.size(); }

    struct Entry {
        int handle = 0;
        Node* owner = nullptr;
        bool isTouch = true;
        TouchListener touch;
        KeyListener key;
        bool removed = false;
    };

  private:
    /// Gives `e` its handle and owner and appends it; returns the handle.
    int add(Node* owner, std::shared_ptr<Entry> e);
    void erase(std::size_t index);
    Engine& engine_;
    std::vector<std::shared_ptr<Entry>> entries_;  // in order of adding
    int nextHandle_ = 1;
    struct TouchState {
        int id;
        Vec2 start, last;
    };
    std::vector<TouchState> touches_;
};

/// Nodes a frame phase visits, in order of registration; each node keeps its place in its own
/// detail. A node that goes away leaves a hole (null), so a phase walking the list by index is
/// not disturbed; the holes are squeezed out between frames once they are most of the list.
struct NodeRegistry {
    explicit NodeRegistry(int Node::Detail::*slot) : place(slot) {}
    /// Appends `node` unless it is already in the list.
    void add(Node& node);
    /// Leaves a hole where `node` is, if it is in the list.
    void remove(Node& node);
    /// Squeezes out the holes once they are most of the list (and more than a few).
    void compact();

    std::vector<Node*> nodes;
    std::size_t holes = 0;
    int Node::Detail::*place;  // the node's index in `nodes`, -1 when not in the list
};

struct Engine::Detail {
    Detail(Engine& self, Backend& backend, EngineOptions& options);

    Backend& backend;
    std::uint64_t serial;  // distinguishes this engine from earlier ones at the same address
    double time = 0;
    std::uint64_t frame = 0;
    bool inFrame = false;
    bool inActionPhase = false;

    Trace trace;
    Log log;
    ResourcePath resources;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<AudioImpl> audio;
    std::unique_ptr<TracedPlatform> platform;
    std::unique_ptr<RandomSource> random;
    std::unique_ptr<InputDispatcherImpl> input;
    std::unique_ptr<SceneManager> scenes;

    std::vector<InputEvent> queue;
    std::vector<std::unique_ptr<Node>> graveyard;
    // The running scene at the end of the last frame: when another runs, pictures no one holds
    // any longer are let go.
    const Scene* lastRunning = nullptr;
    // The forecast of the screen that began to run in the last frame, decoded ahead from this
    // frame on; null when none.
    const std::vector<std::string>* aheadPending = nullptr;
    // The pictures each screen (by its name) has been seen to ask for while it runs, its own and
    // the next screens': decoded ahead once it runs.
    std::unordered_map<std::string, std::vector<std::string>> forecast;
    // The pictures each screen asks for as it is built, by its name: decoded first once it is
    // expected (Engine::expectScene).
    std::unordered_map<std::string, std::vector<std::string>> firstPictures;

    // Nodes with actions, in order of their first action.
    NodeRegistry actionNodes{&Node::Detail::actionRegIndex};
    std::vector<Node*> sweepNodes;  // nodes whose stopped actions wait to be erased
    // The action being ticked and whether it was stopped while it ran.
    Action* currentAction = nullptr;
    Node* currentNode = nullptr;
    std::uint64_t currentEpoch = 0;
    bool currentStopped = false;

    NodeRegistry particleSystems{&Node::Detail::particleRegIndex};

    std::vector<std::unique_ptr<Timer>> timers;
    std::size_t deadTimers = 0;

    /// Buries a removed node (destroyed at the end of the frame).
    void bury(std::unique_ptr<Node> node);
    void loadForecast();
    void runTimers(double dt);
    void runActions(double dt);
    void runParticles(double dt);
    void sweepTimers();
    void compactRegistries();
    /// Makes `node`'s registrations this engine's: those left from an earlier engine are void.
    void adopt(Node::Detail& node) const;
};

namespace detail {
/// The current engine's detail, or null.
Engine::Detail* currentDetail();
/// True when the action being ticked was stopped (or its node removed) while it ran: composite
/// actions stop stepping their children then.
bool actionCancelled();
/// Registration of nodes with the current engine (see node.cpp / engine.cpp).
void registerParticles(ParticleSystem* system);
void unregisterNode(Node& node);
void stopActionsOf(Node& node);
void stopTimersOf(Node& node);
/// Draws a subtree under a parent transform.
void drawNode(const Node& node, const AffineTransform& parentWorld, Renderer& r);
}  // namespace detail

}  // namespace engine
