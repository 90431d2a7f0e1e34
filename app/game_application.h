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

/// Blocks of at least this many bytes (a picture's pixels, a scaled copy) are mapped on their own.
inline constexpr int kOwnMappingBytes = 128 << 10;

/// Sets up glibc's malloc (nothing elsewhere) for the threads that decode pictures ahead beside
/// the frame thread: each thread keeps its own heap, so a decode never holds the lock the frame
/// waits for, and every block of kOwnMappingBytes or more is mapped on its own and given back
/// when freed (glibc would otherwise raise that threshold once such a block is freed, and keep
/// the pixels in a heap: one heap's lock held while another thread frees a picture into it, and
/// what one heap keeps the others never reuse). The game's main() calls it first, before any
/// thread starts.
void setUpHeaps();
