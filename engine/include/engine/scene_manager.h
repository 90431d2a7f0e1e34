#pragma once
// Runs one scene at a time and replaces it; owns the frame-loop settings.

#include <memory>
#include <string>

#include "engine/geometry.h"

namespace engine {

class Scene;
class Engine;
class Renderer;
class SceneManager;
namespace detail {
// The scene manager's hooks of the frame step, called by the engine.
void sceneManagerAdvanceFade(SceneManager&, double);
void sceneManagerEndOfFrame(SceneManager&);
void sceneManagerDraw(SceneManager&, Renderer&);
void sceneManagerShutdown(SceneManager&);
}  // namespace detail

enum class ResolutionPolicy { ExactFit };

/// The scene manager. Replacing the running scene takes effect once the current frame's input,
/// timers and actions have run, before drawing; the old scene, with all its layers, actions and
/// timers, is released then.
/// A scene's name, as the trace gives it: the class name of its first layer.
std::string sceneName(const Scene& scene);

class SceneManager {
  public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void runWithScene(std::unique_ptr<Scene> scene);
    void replaceScene(std::unique_ptr<Scene> scene);
    /// Replaces the scene through a fade to black and back over `seconds`; input is ignored
    /// while it lasts.
    void replaceSceneWithFade(std::unique_ptr<Scene> scene, double seconds);
    Scene* getRunningScene() const;
    bool isInTransition() const;

    /// The design size, shown stretched over the whole window (exact fit).
    void setDesignResolution(Size size, ResolutionPolicy policy);
    /// The window size in design units.
    Size getWinSize() const;

    void setAnimationInterval(double seconds);
    double getAnimationInterval() const;
    void setDisplayStats(bool on);
    bool isDisplayStats() const;
    /// Stops / restarts the frame loop (background and foreground).
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const;
    /// Ends the application after the current frame.
    void end();
    bool hasEnded() const;

    /// Views are made by the backend.
    bool hasView() const;
    bool createView(const std::string& title);

    struct Detail;

  private:
    friend void detail::sceneManagerAdvanceFade(SceneManager&, double);
    friend void detail::sceneManagerEndOfFrame(SceneManager&);
    friend void detail::sceneManagerDraw(SceneManager&, Renderer&);
    friend void detail::sceneManagerShutdown(SceneManager&);
    Engine& engine_;
    std::unique_ptr<Detail> d_;
};

}  // namespace engine
