#pragma once
// A window's pixels pushed to the X server without waiting for it.
//
// SDL's push of a window surface (SDL_UpdateWindowSurfaceRects) waits for the server's answer
// after every push, which wakes the drawing thread a second time each frame. Here the window's
// pixels live in memory shared with the server (MIT-SHM) on a connection of our own: a push
// sends the changed rectangles and returns at once, the server tells when it has read them (its
// completion event, left in the socket until the next frame looks, without blocking), and the
// memory is drawn into again only after that, so no frame is torn.

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

namespace engine::sdl {

class X11Present {
  public:
    /// For `window` at its size in pixels, or null with `why` set where it cannot be had (not
    /// an X11 window, a remote display, no MIT-SHM, a visual of other than 32 bits a pixel, a
    /// failure): the caller then pushes through SDL. `why` stays empty in a build without X11.
    static std::unique_ptr<X11Present> open(SDL_Window* window, std::string& why);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    /// The memory to draw into: the window's size, in the window's pixel format; owned here.
    SDL_Surface* surface() const;
    /// For the window's size now (the same connection, new memory where the size changed;
    /// surface() is then another). False, with `why` set, after a failure.
    [[nodiscard]] bool resize(SDL_Window* window, std::string& why);
    /// To be called before drawing into surface(): takes the server's answer to the last push
    /// if it has come (without blocking), else waits for it, at most a second. False, with
    /// `why` set, when the server reported a failure or never answered (`why` empty when the
    /// window is gone); nothing is pushed after that.
    [[nodiscard]] bool waitUntilFree(std::string& why);
    /// Sends the rectangles (window pixels, clipped to the window) and returns without waiting.
    /// False, with `why` set, after a failure.
    [[nodiscard]] bool push(const SDL_Rect* rects, int count, std::string& why);
    /// A push has been sent that the server has not answered yet (as last seen).
    bool busy() const;

    struct State;

  private:
    explicit X11Present(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// Whether SDL's own connection to the X server may have something for the game, asked without
/// reading from it: SDL's pump reads the socket and flushes every time (two system calls and
/// Xlib's locks, the largest part of a still frame), though nearly every frame it finds nothing.
class X11InputWatch {
  public:
    /// For `window`'s connection; null where it is not an X11 window (or no X11 in this build).
    static std::unique_ptr<X11InputWatch> open(SDL_Window* window);
    ~X11InputWatch();
    X11InputWatch(const X11InputWatch&) = delete;
    X11InputWatch& operator=(const X11InputWatch&) = delete;

    /// True when the socket has bytes to read, Xlib holds events already read, or SDL's queue
    /// holds events. The socket is not asked again when the last sleepUntil watched it to its
    /// end and nothing came.
    bool waiting();
    /// Sleeps until `until`, watching the socket meanwhile: what comes wakes nothing before
    /// `until`, and the next waiting() says so. With `wakeOnInput`, what comes ends the sleep
    /// at once instead: returns true then.
    bool sleepUntil(std::chrono::steady_clock::time_point until, bool wakeOnInput = false);

    struct State;

  private:
    explicit X11InputWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace engine::sdl
