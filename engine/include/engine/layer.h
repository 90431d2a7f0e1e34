#pragma once
// Scenes and layers: a scene is the root of what is shown; a layer fills the window and
// receives touches and keys.

#include <memory>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"

namespace engine {

/// The root of a running scene. Its content size is the window size.
class Scene : public Node {
  public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    const char* kind() const override { return "scene"; }
};

/// A full-window layer placed by its lower-left corner. Subclasses override init() for their
/// creation steps and the touch and key handlers below.
class Layer : public Node {
  public:
    Layer();
    const char* kind() const override { return "layer"; }

    /// Base creation: sizes the layer to the window. Returns false on failure.
    virtual bool init();

    /// Registers an all-at-once touch listener for this layer (scene-graph priority) that calls
    /// the onTouches* handlers below. A second call has no effect.
    void setTouchEnabled(bool enabled);
    /// Registers a key listener for this layer that calls onKeyReleased. A second call has no
    /// effect.
    void setKeypadEnabled(bool enabled);

    virtual void onTouchesBegan(const std::vector<Touch>& touches) { (void)touches; }
    virtual void onTouchesMoved(const std::vector<Touch>& touches) { (void)touches; }
    virtual void onTouchesEnded(const std::vector<Touch>& touches) { (void)touches; }
    /// By default a cancelled touch is ignored.
    virtual void onTouchesCancelled(const std::vector<Touch>& touches) { (void)touches; }
    virtual void onKeyReleased(int keyCode) { (void)keyCode; }

  private:
    int touchHandle_ = -1;
    int keyHandle_ = -1;
};

}  // namespace engine
