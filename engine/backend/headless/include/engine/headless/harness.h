#pragma once
// Headless runs for tests: a virtual clock of fixed frames, recorded sound, and helpers that
// push touches and keys the way a scripted run does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/geometry.h"
#include "engine/platform.h"
#include "engine/sound.h"
#include "engine/trace.h"

namespace engine {
class Node;
}

namespace engine::headless {

/// One call of the recorded sound player.
struct SoundCall {
    std::string path;  // full path as played, or "" for stop-all
    bool stopAll = false;
};

/// No window and no sound device. Pictures are decoded only for their sizes; sounds are
/// recorded; text is measured by a simple deterministic rule (0.6 × size per character wide,
/// 1.2 × size high); links and log lines are recorded.
class HeadlessBackend : public Backend {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;
    ImageLoader& images() override;
    SoundPlayer& sound() override;
    FontMetrics& fonts() override;
    Platform& platform() override;
    bool hasView() const override { return view_; }
    bool createView(const std::string& title, Size design) override;

    const std::vector<SoundCall>& soundCalls() const;
    /// Full paths of the sounds asked for ahead (preloadEffect), in order.
    const std::vector<std::string>& soundsAskedAhead() const;
    const std::vector<std::string>& openedLinks() const;
    /// Debug lines as "tag: text", in order.
    const std::vector<std::string>& logLines() const;
    const std::string& viewTitle() const { return title_; }

    struct Detail;

  private:
    std::unique_ptr<Detail> d_;
    bool view_ = false;
    std::string title_;
};

struct HarnessOptions {
    std::vector<std::string> searchPaths;  // empty: the bundled assets folder
    std::string storePath;                 // empty: in memory
    std::uint64_t seed = 1;                // the seeded random source
    double frame = 1.0 / 60.0;
    Size design{};  // the design size the scene manager starts with (none: the test sets it)
};

/// An engine on the headless backend, with a recording trace, for tests.
class Harness {
  public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    Engine& engine() { return *engine_; }
    HeadlessBackend& backend() { return backend_; }
    RecordingTrace& trace() { return trace_; }
    std::vector<std::string>& errors() { return errors_; }

    /// Runs n frames.
    void frames(int n);
    /// Runs frames until `seconds` more of virtual time have passed (rounded to whole frames).
    void advance(double seconds);
    /// Virtual time of the engine.
    double now() const;
    /// Draws one frame through `renderer` as a backend's loop does: beginFrame, the engine's
    /// draw, endFrame.
    void drawFrame(Renderer& renderer);

    void touchBegan(Vec2 p, int id = 0);
    void touchMoved(Vec2 p, int id = 0);
    void touchEnded(Vec2 p, int id = 0);
    void touchCancelled(Vec2 p, int id = 0);
    /// Touch began, then ended three frames later at the same point; returns after the frame
    /// that handled the end.
    void tap(Vec2 p);
    /// Began at `from`, a move every frame along the line, ended at `to`.
    void drag(Vec2 from, Vec2 to, double seconds);
    void keyRelease();

    /// Names of the sound files played, in order, from the trace ("sound" events).
    std::vector<std::string> soundsPlayed() const;
    /// Trace events with that name.
    std::vector<TraceEvent> events(const std::string& ev) const;
    void clearTrace() { trace_.events.clear(); }

  private:
    HarnessOptions options_;
    HeadlessBackend backend_;
    RecordingTrace trace_;
    std::vector<std::string> errors_;
    std::unique_ptr<Engine> engine_;
};

/// Depth-first search of a subtree in drawing order.
Node* findNode(Node* root, const std::function<bool(Node*)>& match);
/// The first picture node showing `pictureName`.
Node* findPicture(Node* root, const std::string& pictureName);
/// The world-space centre of a node's bounding box.
Vec2 worldCentre(const Node* node);

}  // namespace engine::headless
