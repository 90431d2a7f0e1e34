#pragma once
// The application object and the library's start hook.

#include "engine/application.h"

/// Starts the game when the engine has launched; stops and restarts the frame loop when the
/// application goes to the background and comes back.
class GameApplication : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

/// The library's start hook: writes one debug line under the tag "main" (when an engine is
/// running) and returns a new GameApplication, owned by the caller. The game calls it once and
/// keeps the application for the life of the process.
GameApplication* gameStartHook();

/// Keeps the allocations of every thread in one heap (glibc's malloc; nothing elsewhere): the
/// threads that decode pictures ahead would each get a heap of their own, and what one frees
/// the others never reuse (a window's peak memory 5 to 9 MB higher). The game's main() calls it
/// first, before any thread starts.
void keepOneHeap();
