#pragma once
// A window closed from outside the game without asking (another program destroying it, as
// `xdotool windowclose` does) must end the run as a close does, not take the process down.

#include <SDL.h>

struct SDL_SysWMmsg;

namespace engine::sdl {

/// Watches `window` (X11 only; elsewhere a no-op): X's complaints about it once it is gone are
/// taken as its end instead of X's default of exiting the process.
void guardWindow(SDL_Window* window);

/// True once the guarded window has been destroyed from outside.
bool guardedWindowLost();

/// SDL_DestroyWindow, safe for a window already destroyed from outside.
void destroyWindow(SDL_Window* window);

/// Looks at one of SDL's window-system events (SDL_SYSWMEVENT) for the window's destruction;
/// true once it is lost.
bool noteWindowSystemEvent(const SDL_SysWMmsg* msg);

}  // namespace engine::sdl
