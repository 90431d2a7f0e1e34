#pragma once
// The application object: at most one at a time (the game makes one per run), called at launch,
// background and foreground.

namespace engine {

class Application {
  public:
    /// Registers this object as the one application (a second one alive at the same time is a
    /// programmer mistake).
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Called once the engine is ready; returns false to quit.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    static Application* instance();
};

}  // namespace engine
