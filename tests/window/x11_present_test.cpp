// The window's pixels pushed through memory shared with X show exactly what SDL's own push of
// a window surface shows, frame after frame of changed rectangles; where that push cannot be
// had, it says why and the caller keeps SDL's.

#include "engine/sdl/x11_present.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/window/xvfb.h"

// Xlib's headers (SDL's window-system header brings them) define macros (None, Status, Bool)
// that clash with the ones above: last.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

constexpr int kW = 200, kH = 150;

// SDL's video on `display` through `driver`, for the life of a test.
class Video {
  public:
    Video(const std::string& display, const char* driver) : x11_(std::strcmp(driver, "x11") == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", driver, 1);
        // X's own framebuffer, as the game asks for (not one through a renderer's texture,
        // which pushes the whole surface).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~Video() {
        for (SDL_Window* w : windows_) SDL_DestroyWindow(w);
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return ok_; }
    // A shown window at (x, y), once X has exposed it.
    SDL_Window* window(int x, int y) {
        SDL_Window* w = SDL_CreateWindow("t", x, y, kW, kH, SDL_WINDOW_SHOWN);
        if (!w) return nullptr;
        windows_.push_back(w);
        const Uint32 id = SDL_GetWindowID(w);
        SDL_Event e;
        for (int i = 0; x11_ && i < 100; ++i)
            if (SDL_WaitEventTimeout(&e, 100) && e.type == SDL_WINDOWEVENT &&
                e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                return w;
        return w;
    }

  private:
    bool x11_;
    bool ok_ = false;
    std::vector<SDL_Window*> windows_;
};

// The window's pixels as X shows them, 0xRRGGBB each, row by row (empty if unreadable).
std::vector<std::uint32_t> shown(::Display* x, SDL_Window* window, int w, int h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return {};
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, px, y) & 0xFFFFFFul));
    XDestroyImage(image);
    return out;
}

void fill(SDL_Surface* s, const SDL_Rect& r, std::mt19937& random) {
    SDL_Rect c{};
    const SDL_Rect all{0, 0, s->w, s->h};
    if (!SDL_IntersectRect(&r, &all, &c)) return;
    for (int y = c.y; y < c.y + c.h; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = c.x; x < c.x + c.w; ++x) row[x] = static_cast<std::uint32_t>(random());
    }
}

// At the window's first size and again once it is resized (the same connection, new memory).
TEST(X11Present, FramesOfChangedRectanglesShowWhatSdlsPushShowsBeforeAndAfterAResize) {
    bt_test::XvfbServer server;
    if (!server.ok()) GTEST_SKIP() << "no Xvfb";
    Video video(server.name(), "x11");
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    SDL_Window* ours = video.window(0, 0);
    SDL_Window* sdls = video.window(300, 0);
    ASSERT_TRUE(ours && sdls);
    std::string why;
    auto present = engine::sdl::X11Present::open(ours, why);
    ASSERT_TRUE(present) << why;
    ::Display* x = XOpenDisplay(server.name().c_str());
    ASSERT_NE(x, nullptr);
    std::mt19937 rects(25);
    const SDL_Point sizes[] = {{kW, kH}, {240, 110}};
    for (const SDL_Point size : sizes) {
        const int w = size.x, h = size.y;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        if (w != kW) {
            for (SDL_Window* window : {ours, sdls}) SDL_SetWindowSize(window, w, h);
            SDL_PumpEvents();
            ASSERT_TRUE(present->resize(ours, why)) << why;
        }
        SDL_Surface* a = present->surface();
        SDL_Surface* b = SDL_GetWindowSurface(sdls);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->format->format, b->format->format) << "the window's own format, as SDL's";
        ASSERT_EQ(a->w, w);
        ASSERT_EQ(a->h, h);
        ASSERT_EQ(b->w, w);

        // Each frame writes the same into both: a whole first frame, then a few rectangles,
        // some reaching past the window's right or bottom edge, and a scribble left unpushed
        // (it must not show). (SDL's push misplaces a rectangle that starts left of or above
        // the window; the drawer's never do.)
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(present->waitUntilFree(why)) << why;
            EXPECT_FALSE(present->busy());
            std::vector<SDL_Rect> damage;
            if (frame == 0) {
                damage.push_back({0, 0, w, h});
            } else {
                for (int i = 0, n = 1 + static_cast<int>(rects() % 3); i < n; ++i) {
                    const int rx = static_cast<int>(rects() % static_cast<unsigned>(w));
                    const int ry = static_cast<int>(rects() % static_cast<unsigned>(h));
                    damage.push_back({rx, ry, 10 + static_cast<int>(rects() % 90),
                                      10 + static_cast<int>(rects() % 70)});
                }
            }
            const SDL_Rect scribble{static_cast<int>(rects() % static_cast<unsigned>(w)),
                                    static_cast<int>(rects() % static_cast<unsigned>(h)), 15, 15};
            for (SDL_Surface* s : {a, b}) {
                std::mt19937 pixels(static_cast<unsigned>(frame) + 1);
                for (const SDL_Rect& r : damage) fill(s, r, pixels);
                fill(s, scribble, pixels);
            }
            ASSERT_TRUE(present->push(damage.data(), static_cast<int>(damage.size()), why)) << why;
            EXPECT_TRUE(present->busy());
            SDL_UpdateWindowSurfaceRects(sdls, damage.data(), static_cast<int>(damage.size()));
        }
        ASSERT_TRUE(present->waitUntilFree(why)) << why;

        const std::vector<std::uint32_t> mine = shown(x, ours, w, h), theirs = shown(x, sdls, w, h);
        ASSERT_EQ(mine.size(), static_cast<std::size_t>(w * h));
        ASSERT_EQ(theirs.size(), mine.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) differ += mine[i] != theirs[i];
        EXPECT_EQ(differ, 0u) << "pixels unlike SDL's push";
        // Not two black windows: the first frame's noise is there.
        std::size_t black = 0;
        for (const std::uint32_t p : mine) black += p == 0;
        EXPECT_LT(black, mine.size() / 100);
    }
    XCloseDisplay(x);
}

// Where the push cannot be had it says why, and the window loop keeps SDL's (the window tests
// run the game on a display without MIT-SHM).
TEST(X11Present, WithoutMitShmOrX11ItIsNotHadAndSaysWhy) {
    struct Case {
        const char* name;
        std::vector<std::string> xvfb;
        const char* driver;
        const char* why;
    };
    const Case cases[] = {
        {"no MIT-SHM", {"-extension", "MIT-SHM"}, "x11", "the display has no MIT-SHM"},
        {"not X11", {}, "dummy", "no window-system information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bt_test::XvfbServer server(c.xvfb);
        if (!server.ok()) GTEST_SKIP() << "no Xvfb";
        Video video(server.name(), c.driver);
        ASSERT_TRUE(video.ok()) << SDL_GetError();
        SDL_Window* window = video.window(0, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        std::string why;
        EXPECT_EQ(engine::sdl::X11Present::open(window, why), nullptr);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
}

// The window loop pumps SDL's events only when its connection has something (or every few
// frames): whatever comes, from the server or from SDL's own queue, is seen without a pump, and
// ends the sleep of a window at rest.
TEST(X11InputWatch, SeesWhatTheServerSentAndWhatSdlQueuedWithoutReadingIt) {
    bt_test::XvfbServer server;
    if (!server.ok()) GTEST_SKIP() << "no Xvfb";
    Video video(server.name(), "x11");
    ASSERT_TRUE(video.ok()) << SDL_GetError();
    SDL_Window* window = video.window(0, 0);
    ASSERT_NE(window, nullptr);
    auto watch = engine::sdl::X11InputWatch::open(window);
    ASSERT_TRUE(watch);
    // Everything the window's opening brought, taken.
    auto drained = [&] {
        SDL_Event e;
        for (int i = 0; i < 50; ++i) {
            while (SDL_PollEvent(&e)) {
            }
            if (!watch->waiting()) return true;
            SDL_Delay(10);
        }
        return false;
    };
    ASSERT_TRUE(drained());

    SDL_Event user{};
    user.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    EXPECT_TRUE(watch->waiting()) << "an event in SDL's queue";
    ASSERT_TRUE(drained());

    // A key sent to the window by another client: seen in the socket, before any pump.
    ::Display* x = XOpenDisplay(server.name().c_str());
    ASSERT_NE(x, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.display = x;
    key.xkey.window = info.info.x11.window;
    key.xkey.root = DefaultRootWindow(x);
    key.xkey.keycode = XKeysymToKeycode(x, XK_space);
    key.xkey.same_screen = True;
    ASSERT_NE(XSendEvent(x, info.info.x11.window, True, KeyPressMask, &key), 0);
    XSync(x, False);
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        seen = watch->waiting();
        if (!seen) SDL_Delay(10);
    }
    EXPECT_TRUE(seen) << "the key in the socket";
    EXPECT_TRUE(drained());

    // The sleep between frames watches the socket: it lasts to its end either way, and the
    // next look says whether anything came.
    using Clock = std::chrono::steady_clock;
    const auto sleepFor = std::chrono::milliseconds(40);
    Clock::time_point until = Clock::now() + sleepFor;
    watch->sleepUntil(until);
    EXPECT_GE(Clock::now(), until);
    EXPECT_FALSE(watch->waiting()) << "nothing came";
    ASSERT_NE(XSendEvent(x, info.info.x11.window, True, KeyPressMask, &key), 0);
    XSync(x, False);
    until = Clock::now() + sleepFor;
    watch->sleepUntil(until);
    EXPECT_GE(Clock::now(), until) << "a key wakes nothing before the frame's time";
    EXPECT_TRUE(watch->waiting()) << "the key, seen by the sleep";
    EXPECT_TRUE(drained());

    // A resting window's sleep ends at what comes, and otherwise lasts to its end.
    ASSERT_NE(XSendEvent(x, info.info.x11.window, True, KeyPressMask, &key), 0);
    XSync(x, False);
    until = Clock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(watch->sleepUntil(until, true));
    EXPECT_LT(Clock::now(), until) << "a key ends a resting sleep";
    EXPECT_TRUE(watch->waiting()) << "the key, seen by the sleep";
    EXPECT_TRUE(drained());
    until = Clock::now() + sleepFor;
    EXPECT_FALSE(watch->sleepUntil(until, true));
    EXPECT_GE(Clock::now(), until);
    XCloseDisplay(x);
}

}  // namespace
