#pragma once
// The engine: the services the game uses and the frame step a backend drives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"

namespace engine {

class Backend;
class Renderer;
class SceneManager;
class TextureCache;
class ResourcePath;
class KeyValueStore;
class Audio;
class Platform;
class RandomSource;
class InputDispatcher;
class Log;
class Trace;
class TraceSink;
class Node;

struct EngineOptions {
    std::vector<std::string> searchPaths;              // resource search path, in order
    std::string storePath;                             // empty: in memory only
    std::unique_ptr<RandomSource> random;              // null: the platform's own, unseeded
    TraceSink* trace = nullptr;                        // null: nothing recorded
    std::vector<std::string>* errorCapture = nullptr;  // null: error lines go to stderr
};

/// Holds every engine service for one run. Exactly one engine is current at a time: the game's
/// static factories reach the services through Engine::current(); tests make their own.
class Engine {
  public:
    Engine(Backend& backend, EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The current engine (a programmer mistake to call with none).
    static Engine& current();
    static bool hasCurrent();

    SceneManager& sceneManager();
    TextureCache& textures();
    ResourcePath& resources();
    KeyValueStore& store();
    Audio& audio();
    Platform& platform();
    RandomSource& random();
    InputDispatcher& input();
    Log& log();
    Trace& trace();
    Backend& backend();
    /// The screen whose layer's class is `screenName` (its scene's name) opens next: the
    /// pictures the forecast says it shows first are decoded ahead before any other. Changes
    /// nothing that is drawn, only when pictures are decoded; nothing where there is no forecast.
    void expectScene(const std::string& screenName);

    // ---- Frame loop (driven by a backend or a test) ---------------------------------------
    /// Queues an input event for the next frame.
    void pushInput(InputEvent event);
    /// One frame: advance the clock by dt, dispatch queued input, run timers, run actions and
    /// particles, switch scenes, release removed nodes. Does nothing while the loop is stopped
    /// (the queued input waits).
    void step(double dt);
    /// One whole frame through `renderer`: its beginFrame, the running scene (and a
    /// transition), `overlay` on top when given (the host's trees), its endFrame. Every loop,
    /// tool and test that makes a frame makes it here.
    void drawFrame(Renderer& renderer, const std::function<void(Renderer&)>& overlay = {});
    /// Draws the running scene (and a transition) through `renderer`, inside a frame begun by
    /// the caller (drawFrame does the whole frame); the engine never begins or ends one here.
    void draw(Renderer& renderer);
    /// Draws a tree that is not part of the running scene (an overlay of the host) on top, inside
    /// the caller's frame like draw().
    void drawTree(Node& root, Renderer& renderer);
    /// Virtual seconds of frames run so far.
    double time() const;
    std::uint64_t frameCount() const;
    /// Live nodes (for leak checks).
    static std::size_t liveNodeCount();

    struct Detail;
    Detail& detail();

  private:
    std::unique_ptr<Detail> d_;
};

/// Shorthands for the game's code.
inline Engine& engine() {
    return Engine::current();
}

}  // namespace engine
