#pragma once
// The skeleton every screen layer and overlay shares: the factories, the design factors, the
// touch gate, the press pulse, the one way to play a sound and the way learning screens open the
// exit popup. It names no screen: screens open one another through app/route.h.

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"

namespace engine {
class Scene;
}

/// Base of the game's layers.
class GameLayer : public engine::Layer {
  public:
    /// Base creation and the design factors.
    bool init() override;

  protected:
    /// Sets winSize and the three factors from the scene manager's window size.
    void computeScaleFactors();

    /// The first touch of an event in this layer's own coordinates. With no touch at all it is
    /// a point that no bounding box contains.
    engine::Vec2 firstTouchLocation(const std::vector<engine::Touch>& touches) const;

    /// Makes a picture, places it and adds it to `parent` (this layer when null).
    engine::Sprite* addSprite(const std::string& picture, engine::Vec2 position, float scaleX,
                              float scaleY, int z, engine::Node* parent = nullptr);

    /// The press pulse: scale-to (`step` s, scaleAvg × factor), then scale-to (`step` s,
    /// scaleAvg). The button's running actions go on.
    void pressPulse(engine::Node* button, float factor, double step = 0.1) const;

    /// Whether a button is hit: the point lies in its bounding box.
    static bool hits(const engine::Node* button, engine::Vec2 point);

    /// The learning screens' key release: stop this layer's own actions, then open an exit
    /// popup at z 1000 unless one is open.
    void openExitPopup();

    /// Opens an exit popup inside `parent` at z 1000 unless one is open (the settings panel uses
    /// this with itself as the parent).
    static void openExitPopupIn(engine::Node* parent);

    /// Store "rectads" := false and flush.
    static void clearRectAds();

    engine::Size winSize;
    float scaleX = 1;
    float scaleY = 1;
    float scaleAvg = 1;
    bool touchLocked = false;

  private:
    friend class ItemStepper;
};

/// The one way the game plays a sound effect: once, at pitch 1.0, pan 0.0 and gain 1.0.
void playSound(const std::string& name);
/// Asks for a sound a screen will play soon to be decoded ahead, between frames, so that its
/// first play does not decode it in that frame.
void preloadSound(const std::string& name);

/// The layer factory: constructs a T, runs its creation steps, and returns it; null when they
/// fail.
template <class T>
std::unique_ptr<T> createLayer() {
    auto layer = std::make_unique<T>();
    if (!layer->init()) return nullptr;
    return layer;
}

/// The scene factory: an empty scene holding one layer of T at z 0.
template <class T>
std::unique_ptr<engine::Scene> createScene() {
    auto scene = engine::Scene::create();
    if (auto layer = createLayer<T>()) scene->addChild(std::move(layer), 0);
    return scene;
}
