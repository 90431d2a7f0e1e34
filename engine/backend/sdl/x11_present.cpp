#include "engine/sdl/x11_present.h"

#include <SDL_syswm.h>

#include <thread>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <string_view>
#include <vector>
#endif

namespace engine::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Present::State {
    ::Display* display = nullptr;  // ours, not SDL's: only our completions and errors come here
    ::Window window = 0;
    Visual* visual = nullptr;  // the window's
    unsigned depth = 0;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    GC gc = nullptr;
    int completion = 0;  // the event type of MIT-SHM's completion
    bool busy = false;
    bool failed = false;
    // The window's pixels, made again for each new size.
    XShmSegmentInfo shm{};
    bool attached = false;
    XImage* image = nullptr;
    SDL_Surface* surface = nullptr;

    State() { forgetImage(); }
    ~State();
    [[nodiscard]] bool makeImage(int w, int h, std::string& why);
    void dropImage();
    void forgetImage() {
        shm = XShmSegmentInfo{};
        shm.shmid = -1;
        shm.shmaddr = reinterpret_cast<char*>(-1);
        attached = false;
        image = nullptr;
        surface = nullptr;
    }
};

namespace {

// [SECTION] Errors on our connection
// Xlib's error handler is one for the whole process (the window guard has one too): ours takes
// the errors of our connection and hands every other on.

::Display* watched = nullptr;
int firstError = 0;  // the first error code on `watched` since it was opened
int (*otherHandler)(::Display*, XErrorEvent*) = nullptr;
bool handlerInstalled = false;

int onXError(::Display* display, XErrorEvent* error) {
    if (display == watched) {
        if (firstError == 0) firstError = error->error_code;
        return 0;
    }
    return otherHandler ? otherHandler(display, error) : 0;
}

void watch(::Display* display) {
    assert((!watched || !display) && "one X11Present at a time");
    if (!handlerInstalled) {
        otherHandler = XSetErrorHandler(onXError);
        handlerInstalled = true;
    }
    watched = display;
    firstError = 0;
}

std::string xError(::Display* display, int code) {
    char text[128] = {};
    XGetErrorText(display, code, text, sizeof text);
    return std::string(text) + " (X error " + std::to_string(code) + ")";
}

// Shared memory reaches only a server on this machine: a display named ":N" or "unix:N". A
// forwarded display (ssh's "localhost:10") answers the extension's query but its server is
// elsewhere.
bool isLocal(std::string_view name) {
    return name.rfind(':', 0) == 0 || name.rfind("unix:", 0) == 0;
}

bool hostIsLittleEndian() {
    const std::uint16_t one = 1;
    return *reinterpret_cast<const std::uint8_t*>(&one) == 1;
}

}  // namespace

void X11Present::State::dropImage() {
    if (surface) SDL_FreeSurface(surface);
    if (attached) {
        XShmDetach(display, &shm);
        XSync(display, False);  // the server has let go of the memory before it is freed
    }
    if (image) XDestroyImage(image);  // the shared memory is not its to free
    if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
    if (shm.shmid >= 0 && !attached) shmctl(shm.shmid, IPC_RMID, nullptr);
    forgetImage();
}

X11Present::State::~State() {
    dropImage();
    if (gc) XFreeGC(display, gc);
    if (display) {
        XCloseDisplay(display);
        watch(nullptr);
    }
}

bool X11Present::State::makeImage(int w, int h, std::string& why) {
    if (w <= 0 || h <= 0) {
        why = "the window has no size";
        return false;
    }
    image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm,
                            static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image || image->bits_per_pixel != 32 ||
        (image->byte_order == LSBFirst) != hostIsLittleEndian()) {
        why = "the window's visual is not one of 32 bits a pixel in this machine's byte order";
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h);
    // Only this user may read the frames; the server checks the connection's own credentials.
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        why = "no shared memory of " + std::to_string(bytes) + " bytes";
        return false;
    }
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
        why = "cannot map the shared memory";
        return false;
    }
    image->data = shm.shmaddr;
    shm.readOnly = True;
    XShmAttach(display, &shm);
    XSync(display, False);  // once for each size: the server says whether it could attach
    if (firstError) {
        why = "the display refused the shared memory: " + xError(display, firstError);
        return false;
    }
    attached = true;
    // Gone once both sides let go of it, even if the game is killed.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    surface =
        SDL_CreateRGBSurfaceWithFormatFrom(image->data, w, h, 32, image->bytes_per_line, format);
    if (!surface) {
        why = std::string("cannot wrap the shared memory (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window, std::string& why) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) {
        why = std::string("no window-system information (") + SDL_GetError() + ")";
        return nullptr;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
        why = "not an X11 window";
        return nullptr;
    }
    const char* name = DisplayString(info.info.x11.display);
    if (!name || !isLocal(name)) {
        why = std::string("the display ") + (name ? name : "") + " is not on this machine";
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->display = XOpenDisplay(name);
    if (!s->display) {
        why = std::string("cannot open a second connection to the display ") + name;
        return nullptr;
    }
    watch(s->display);
    // Asked by name first: Xlib's own query prints a line of its own where it is missing.
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XQueryExtension(s->display, "MIT-SHM", &opcode, &event, &error) ||
        !XShmQueryVersion(s->display, &major, &minor, &pixmaps)) {
        why = "the display has no MIT-SHM";
        return nullptr;
    }
    s->window = info.info.x11.window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(s->display, s->window, &attributes) || firstError) {
        why = "cannot read the window's attributes";
        return nullptr;
    }
    s->visual = attributes.visual;
    s->depth = static_cast<unsigned>(attributes.depth);
    s->format = SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(s->visual->red_mask),
                                           static_cast<Uint32>(s->visual->green_mask),
                                           static_cast<Uint32>(s->visual->blue_mask), 0);
    if (s->format == SDL_PIXELFORMAT_UNKNOWN) {
        why = "the window's visual is not one of 32 bits a pixel in this machine's byte order";
        return nullptr;
    }
    s->gc = XCreateGC(s->display, s->window, 0, nullptr);
    s->completion = XShmGetEventBase(s->display) + ShmCompletion;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (!s->gc || !s->makeImage(w, h, why)) {
        if (why.empty()) why = "cannot make a graphics context";
        return nullptr;
    }
    return std::unique_ptr<X11Present>(new X11Present(std::move(s)));
}

X11Present::X11Present(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Present::~X11Present() = default;

SDL_Surface* X11Present::surface() const {
    return state_->surface;
}

bool X11Present::busy() const {
    return state_->busy;
}

bool X11Present::resize(SDL_Window* window, std::string& why) {
    State& s = *state_;
    if (!waitUntilFree(why)) return false;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (s.surface && s.surface->w == w && s.surface->h == h) return true;
    s.dropImage();
    if (s.makeImage(w, h, why)) return true;
    s.failed = true;
    return false;
}

bool X11Present::waitUntilFree(std::string& why) {
    State& s = *state_;
    if (s.failed) {
        why = "an earlier failure";
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        // What the server has sent so far, read without blocking, up to the completion: an
        // error about the push would have come before it.
        while (s.busy && XEventsQueued(s.display, QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(s.display, &e);
            if (e.type == s.completion) s.busy = false;
        }
        if (firstError) {
            // A window that is gone ends the run (the window guard sees it): nothing to say.
            if (firstError != BadWindow && firstError != BadDrawable)
                why = "the display refused a frame: " + xError(s.display, firstError);
            s.failed = true;
            return false;
        }
        if (!s.busy) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{ConnectionNumber(s.display), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count()) + 1) == 0) {
            why = "the display did not take a frame within a second";
            s.failed = true;
            return false;
        }
    }
}

bool X11Present::push(const SDL_Rect* rects, int count, std::string& why) {
    State& s = *state_;
    assert(!s.busy && "a push before waitUntilFree");
    if (s.failed) {
        why = "an earlier failure";
        return false;
    }
    const SDL_Rect all{0, 0, s.surface->w, s.surface->h};
    std::vector<SDL_Rect> clipped;
    clipped.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (SDL_IntersectRect(&rects[i], &all, &r)) clipped.push_back(r);
    }
    for (std::size_t i = 0; i < clipped.size(); ++i) {
        const SDL_Rect& r = clipped[i];
        // Only the last asks for the completion event: the server takes them in order.
        const Bool tell = i + 1 == clipped.size() ? True : False;
        XShmPutImage(s.display, s.window, s.gc, s.image, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), tell);
    }
    if (clipped.empty()) return true;
    XFlush(s.display);
    s.busy = true;
    return true;
}

// [SECTION] SDL's connection, watched

struct X11InputWatch::State {
    ::Display* display = nullptr;  // SDL's, not ours
    bool came = false;             // the last sleep saw the socket readable
    bool watched = false;          // the last sleep watched the socket to its end, and nothing came
};

std::unique_ptr<X11InputWatch> X11InputWatch::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return nullptr;
    auto s = std::make_unique<State>();
    s->display = info.info.x11.display;
    return std::unique_ptr<X11InputWatch>(new X11InputWatch(std::move(s)));
}

bool X11InputWatch::waiting() {
    State& s = *state_;
    const bool came = s.came, watched = s.watched;
    s.came = s.watched = false;
    if (came || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    if (XEventsQueued(s.display, QueuedAlready) > 0) return true;
    if (watched) return false;
    pollfd p{ConnectionNumber(s.display), POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;  // an error too: the pump finds out what it is
}

bool X11InputWatch::sleepUntil(std::chrono::steady_clock::time_point until, bool wakeOnInput) {
    State& s = *state_;
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec wait{};
    wait.tv_sec = ns / 1000000000;
    wait.tv_nsec = ns % 1000000000;
    pollfd p{ConnectionNumber(s.display), POLLIN, 0};
    const int n = ::ppoll(&p, 1, &wait, nullptr);
    if (n == 0) {
        s.watched = true;
        return false;
    }
    // Something came (or the wait was cut short): the frame still waits for its time, unless
    // the window rests.
    s.came = true;
    if (wakeOnInput) return true;
    std::this_thread::sleep_until(until);
    return false;
}

#else

struct X11InputWatch::State {};

std::unique_ptr<X11InputWatch> X11InputWatch::open(SDL_Window*) {
    return nullptr;
}

bool X11InputWatch::waiting() {
    return true;
}

bool X11InputWatch::sleepUntil(std::chrono::steady_clock::time_point until, bool) {
    std::this_thread::sleep_until(until);
    return false;
}

struct X11Present::State {};

std::unique_ptr<X11Present> X11Present::open(SDL_Window*, std::string& why) {
    why.clear();
    return nullptr;
}
X11Present::X11Present(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Present::~X11Present() = default;
SDL_Surface* X11Present::surface() const {
    return nullptr;
}
bool X11Present::busy() const {
    return false;
}
bool X11Present::resize(SDL_Window*, std::string& why) {
    why = "no X11 in this build";
    return false;
}
bool X11Present::waitUntilFree(std::string& why) {
    why = "no X11 in this build";
    return false;
}
bool X11Present::push(const SDL_Rect*, int, std::string& why) {
    why = "no X11 in this build";
    return false;
}

#endif

X11InputWatch::X11InputWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11InputWatch::~X11InputWatch() = default;

}  // namespace engine::sdl
