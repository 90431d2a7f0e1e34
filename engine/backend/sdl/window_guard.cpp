#include "engine/sdl/window_guard.h"

#include <SDL_syswm.h>

#include <atomic>

namespace engine::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::atomic<bool> lost{false};
unsigned long guarded = 0;  // the X window's id
int (*previous)(::Display*, XErrorEvent*) = nullptr;

int onXError(::Display* display, XErrorEvent* error) {
    // Xlib's default handler exits the process; for requests about the window after it is
    // gone, the window is simply lost.
    const bool aboutOurs = error->resourceid == guarded;
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        (aboutOurs || lost.load())) {
        lost = true;
        return 0;
    }
    return previous ? previous(display, error) : 0;
}

}  // namespace

void guardWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    guarded = info.info.x11.window;
    lost = false;
    if (!previous) previous = XSetErrorHandler(onXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool guardedWindowLost() {
    return lost.load();
}

void destroyWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ::Display* display = nullptr;
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        display = info.info.x11.display;
    SDL_DestroyWindow(window);
    // X answers the destruction of a window already gone with an error; take it here, while
    // the guard still listens, not when SDL closes the display with Xlib's default in place.
    if (display && lost.load()) XSync(display, False);
}

// Called for each of SDL's window-system events: the window's own DestroyNotify.
bool noteWindowSystemEvent(const SDL_SysWMmsg* msg) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg->msg.x11.event;
    if (e.type == DestroyNotify && e.xdestroywindow.window == guarded) lost = true;
    return lost.load();
}

#else

void guardWindow(SDL_Window*) {}
void destroyWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
}
bool guardedWindowLost() {
    return false;
}
bool noteWindowSystemEvent(const SDL_SysWMmsg*) {
    return false;
}

#endif

}  // namespace engine::sdl
