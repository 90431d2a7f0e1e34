// The game in a real window under Xvfb (started here), driven through X as a desktop would:
// keys, full screen, a resize, and every way of closing it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/grown_ups_corner.h"
#include "tests/support/gate_keys.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"
#include "tests/window/xvfb.h"

// Xlib's headers define macros (None, Status, Bool) that clash with the ones above: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";
// Waits are for another process to get somewhere; they end as soon as it does. This long
// only if something is wrong (or the machine is very slow, as under the sanitizers).
constexpr int kPatienceMs = 20000;
// Under LeakSanitizer: libdbus's own start-up allocation is not ours (see the file); whole
// stacks, so that its frames show.
const std::string kLeakOptions = "LSAN_OPTIONS=suppressions=" + std::string(BT_SOURCE_DIR) +
                                 "/tests/window/lsan.supp:fast_unwind_on_malloc=0";

// Starts `argv` with `env` added to (or, for "NAME=" with nothing after, taken from) this
// process's environment; its standard output comes back through `out` when asked for.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* out,
            int keepFd = -1, const std::string& errFile = "/dev/null") {
    int pipeFds[2] = {-1, -1};
    if (out && ::pipe(pipeFds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env) {
            const auto eq = e.find('=');
            if (eq + 1 == e.size())
                ::unsetenv(e.substr(0, eq).c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (out) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    if (out) {
        ::close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return pid;
}

// Lines from a pipe, each waited for at most kPatienceMs.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The next line; false at the end of the stream or when none comes in time.
    bool next(std::string& line) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                ended_ = true;
                return false;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    /// The stream has ended (the writer closed it or is gone).
    bool ended() const { return ended_; }

  private:
    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// One Xvfb for every test of this program, and one without MIT-SHM, where the game's frames
// go through SDL's own push.
struct Xvfb {
    static bt_test::XvfbServer& get() {
        static bt_test::XvfbServer d;
        return d;
    }
    static bt_test::XvfbServer& withoutSharedMemory() {
        static bt_test::XvfbServer d({"-extension", "MIT-SHM"});
        return d;
    }
};

class WindowTest : public ::testing::Test {
  public:
    void SetUp() override {
        if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;
        // tools/setup.sh installs xvfb; a machine without it cannot run these.
        if (!Xvfb::get().ok()) GTEST_SKIP() << "no Xvfb";
        x_ = XOpenDisplay(Xvfb::get().name().c_str());
        ASSERT_NE(x_, nullptr);
    }

    // The game starts on `server`'s display from now on.
    void useDisplay(const bt_test::XvfbServer& server) {
        ASSERT_TRUE(server.ok());
        if (x_) XCloseDisplay(x_);
        x_ = XOpenDisplay(server.name().c_str());
        ASSERT_NE(x_, nullptr);
        server_ = &server;
    }

    void TearDown() override {
        if (game_ > 0) {
            ::kill(game_, SIGKILL);
            ::waitpid(game_, nullptr, 0);
        }
        if (x_) XCloseDisplay(x_);
    }

    // Starts the game in a window of 384 × 512 points; waits for its main screen and window.
    void start(const std::string& script = "", const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{kBinary, "--store",  dir.file("store"), "--trace",
                                      "-",     "--assets", BT_ASSETS_DIR};
        if (!size.empty()) args.insert(args.end(), {"--size", size});
        args.insert(args.end(), extra.begin(), extra.end());
        if (!script.empty()) {
            std::ofstream(dir.file("s.script")) << script;
            args.insert(args.end(), {"--script", dir.file("s.script")});
        }
        int out = -1;
        game_ = spawn(args,
                      {"DISPLAY=" + server_->name(), "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                       "XDG_CONFIG_HOME=" + dir.file("config"), kLeakOptions},
                      &out, -1, dir.file("stderr"));
        ASSERT_GT(game_, 0);
        trace_ = std::make_unique<LineReader>(out);
        ASSERT_TRUE(waitFor(R"("ev":"window")")) << stderrText();
        window_ = findWindow();
        ASSERT_NE(window_, 0u);
        XSelectInput(x_, window_, StructureNotifyMask);
    }

    // Reads the trace up to a line holding `part`; the lines read on the way are in `seen`.
    bool waitFor(const std::string& part) {
        std::string line;
        while (trace_->next(line)) {
            seen.push_back(line);
            if (has(line, part)) return true;
        }
        return false;
    }

    std::string stderrText() { return bt_test::readFile(dir.file("stderr")); }

    // The game's top-level window, found by its process id.
    Window findWindow() {
        const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &kids, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x_, kids[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                if (items == 1 &&
                    *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(game_))
                    found = kids[i];
                XFree(data);
            }
        }
        if (kids) XFree(kids);
        return found;
    }

    void keyEvent(int type, KeySym sym, unsigned state) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = x_;
        e.xkey.window = window_;
        e.xkey.root = DefaultRootWindow(x_);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.state = state;
        e.xkey.keycode = XKeysymToKeycode(x_, sym);
        XSendEvent(x_, window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        XFlush(x_);
    }

    // Presses and releases `sym` with the modifiers of `state` (ControlMask, Mod1Mask for Alt)
    // held down around it.
    void key(KeySym sym, unsigned state = 0) {
        const KeySym modifier = (state & ControlMask) ? XK_Control_L : XK_Alt_L;
        if (state) keyEvent(KeyPress, modifier, 0);
        keyEvent(KeyPress, sym, state);
        keyEvent(KeyRelease, sym, state);
        if (state) keyEvent(KeyRelease, modifier, state);
    }

    // What a window manager sends when its close button is pressed.
    void closeByWindowManager() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_, window_, False, NoEventMask, &e);
        XFlush(x_);
    }

    // A click of the mouse at (x, y) in design units (the window is 384 × 512: half size).
    void click(double x, double y) {
        const int px = static_cast<int>(x / 2), py = static_cast<int>((1024 - y) / 2);
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = x_;
        e.xmotion.window = window_;
        e.xmotion.root = DefaultRootWindow(x_);
        e.xmotion.x = px;
        e.xmotion.y = py;
        e.xmotion.same_screen = True;
        XSendEvent(x_, window_, True, PointerMotionMask, &e);
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent b{};
            b.xbutton.type = type;
            b.xbutton.display = x_;
            b.xbutton.window = window_;
            b.xbutton.root = DefaultRootWindow(x_);
            b.xbutton.x = px;
            b.xbutton.y = py;
            b.xbutton.button = Button1;
            b.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            b.xbutton.same_screen = True;
            XSendEvent(x_, window_, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &b);
        }
        XFlush(x_);
    }

    // The overlays of the scene dump the script writes to out/gate.json ("" when none came).
    std::string gateOverlays() {
        std::string dump;
        for (int i = 0; i < kPatienceMs / 50 && dump.empty(); ++i) {
            ::usleep(50 * 1000);
            dump = bt_test::readFile(dir.file("out/gate.json"));
        }
        const auto overlays = dump.find("\"overlays\"");
        return overlays == std::string::npos ? std::string() : dump.substr(overlays);
    }

    // Taps the keys of the gate the trace line `shown` asks for, as a grown-up reads them.
    void tapGateKeys(const std::string& shown, const std::string& overlays) {
        const auto at = shown.find(R"("digits":")");
        ASSERT_NE(at, std::string::npos) << shown;
        for (const char d : shown.substr(at + 10, 4)) {
            const auto centre = fixture::gateKeyCentre(overlays, d);
            ASSERT_TRUE(centre) << d << " in " << overlays;
            click(centre->x, centre->y);
        }
    }

    // The game's exit code, once its trace has ended (the process is then on its way out).
    int exitCode() {
        std::string line;
        while (trace_->next(line)) seen.push_back(line);
        if (!trace_->ended()) return -1;  // still running: TearDown ends it
        int status = 0;
        if (::waitpid(game_, &status, 0) != game_) return -1;
        game_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The window's pixel at (x, y), as 0xRRGGBB.
    unsigned long pixel(int x, int y) {
        XImage* image = XGetImage(x_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFFul;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
        return p;
    }

    // The trace's events since the last look, leaving out sounds (they come on their own).
    std::vector<std::string> newEvents(std::size_t from) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < seen.size(); ++i)
            if (!has(seen[i], R"("ev":"sound")")) out.push_back(seen[i]);
        return out;
    }

    fixture::TempDir dir;
    std::string size = "384x512";  // the window's --size; empty: none given
    const bt_test::XvfbServer* server_ = &Xvfb::get();
    ::Display* x_ = nullptr;
    pid_t game_ = -1;
    Window window_ = 0;
    std::unique_ptr<LineReader> trace_;
    std::vector<std::string> seen;
};

// From the main screen into the animal cards, and a long tail so the run stays open.
constexpr const char* kIntoTheCards = "at 3 tap 380 455\nat 5.2 tap 387 775\nat 600 tap 1 1\n";

TEST_F(WindowTest, OnlyTheBackKeyOpensThePopupAndF11GoesFullScreenAndBack) {
    start(kIntoTheCards);
    ASSERT_TRUE(waitFor(R"("name":"card_level")"));
    const std::size_t before = seen.size();
    // A key that means nothing, then F11: once full screen is drawn, the first key has been
    // handled too (one queue, in order), and it changed nothing.
    key(XK_a);
    key(XK_space);
    key(XK_F11);
    ASSERT_TRUE(waitFor(R"("fullscreen":true)"));
    EXPECT_EQ(newEvents(before).size(), 1u) << newEvents(before).front();
    key(XK_F11);
    ASSERT_TRUE(waitFor(R"("width":384,"height":512,"fullscreen":false)"));
    // Escape opens the exit popup (it marks the store), and only one.
    key(XK_Escape);
    ASSERT_TRUE(waitFor(R"("key":"rectads","value":true)"));
}

// Either way the frames reach X (shared memory without waiting for the server; SDL's push
// where the display has no MIT-SHM, said in one line), a resized window shows them whole.
TEST_F(WindowTest, AResizedWindowKeepsThePictureAtThreeByFourWithBarsEitherWayItIsPushed) {
    struct Case {
        const char* name;
        bt_test::XvfbServer& server;
        bool throughSdl;
    };
    const Case cases[] = {{"MIT-SHM", Xvfb::get(), false},
                          {"no MIT-SHM", Xvfb::withoutSharedMemory(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        std::filesystem::remove_all(dir.file("config"));
        useDisplay(c.server);
        start();
        XResizeWindow(x_, window_, 600, 400);
        XFlush(x_);
        ASSERT_TRUE(waitFor(R"("width":600,"height":400)"));
        // The picture is 300 × 400 in the middle; the bars beside it are the clear colour
        // (black). The trace tells of a frame once it is sent; X may take a moment to show it.
        struct Probe {
            int x, y;
            bool picture;
        };
        const Probe probes[] = {{5, 200, false},   {140, 20, false}, {595, 380, false},
                                {460, 200, false}, {300, 200, true}, {160, 390, true}};
        std::string wrong = "not looked";
        for (int waited = 0; !wrong.empty() && waited < kPatienceMs; waited += 20) {
            if (waited > 0) ::usleep(20 * 1000);
            wrong.clear();
            int pictureLit = 0;
            for (const Probe& p : probes) {
                const unsigned long px = pixel(p.x, p.y);
                if (!p.picture && px != 0)
                    wrong += std::to_string(p.x) + "," + std::to_string(p.y) + " lit; ";
                pictureLit += p.picture && px != 0;
            }
            if (pictureLit == 0) wrong += "the picture is black";
        }
        EXPECT_EQ(wrong, "");
        // Closed, it leaves its size for the next start.
        closeByWindowManager();
        EXPECT_EQ(exitCode(), 0);
        const std::string settings =
            bt_test::readFile(dir.file("config/bramble-tots/desktop.conf"));
        EXPECT_TRUE(has(settings, "width=600\nheight=400\n")) << settings;
        EXPECT_EQ(has(stderrText(),
                      "bramble-tots: pushing frames through SDL's window surface "
                      "(the display has no MIT-SHM)"),
                  c.throughSdl)
            << stderrText();
    }
}

// The window's own keys want their modifiers exactly: plain Q does not quit, and M mutes only
// alone (Ctrl+M and Alt+M do nothing). With no size given, nor one remembered, the window is
// the design size scaled down to the display.
TEST_F(WindowTest, QuitWantsCtrlMuteWantsNoModifierAndTheFirstWindowFitsTheDisplay) {
    size.clear();
    start();
    // Xvfb's screen is 1024 × 800: 3 : 4 at the height less room for a title bar.
    EXPECT_TRUE(has(seen.back(), R"("width":564,"height":752,)")) << seen.back();
    key(XK_q);
    key(XK_m, ControlMask);
    key(XK_m, Mod1Mask);
    // One queue, in order: once full screen is drawn, the keys before it have been handled;
    // a key sent after that finds the run still going.
    key(XK_F11);
    ASSERT_TRUE(waitFor(R"("fullscreen":true)"));
    key(XK_F11);
    ASSERT_TRUE(waitFor(R"("fullscreen":false)")) << "plain Q ended the run";
    key(XK_q, ControlMask);
    EXPECT_EQ(exitCode(), 0) << stderrText();
    const std::string conf = dir.file("config/bramble-tots/desktop.conf");
    EXPECT_TRUE(has(bt_test::readFile(conf), "muted=false")) << bt_test::readFile(conf);

    start();
    key(XK_m);
    key(XK_q, ControlMask);
    EXPECT_EQ(exitCode(), 0) << stderrText();
    EXPECT_TRUE(has(bt_test::readFile(conf), "muted=true")) << bt_test::readFile(conf);
}

// Every way of closing ends the same: the store written, exit 0.
TEST_F(WindowTest, ClosingByAnyMeansExitsZeroWithTheStoreFlushed) {
    struct Way {
        const char* name;
        std::function<void(WindowTest&)> close;
    };
    const Way ways[] = {
        {"window manager", [](WindowTest& t) { t.closeByWindowManager(); }},
        {"window destroyed (xdotool windowclose)",
         [](WindowTest& t) {
             XDestroyWindow(t.x_, t.window_);
             XFlush(t.x_);
         }},
        {"Ctrl+Q", [](WindowTest& t) { t.key(XK_q, ControlMask); }},
        {"Escape on the main screen", [](WindowTest& t) { t.key(XK_Escape); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::filesystem::remove(dir.file("store"));
        seen.clear();
        start();
        way.close(*this);
        EXPECT_EQ(exitCode(), 0) << stderrText();
        // The run's last two events: the store written out, and the end.
        ASSERT_GE(seen.size(), 2u);
        const std::string last = seen[seen.size() - 2] + seen.back();
        EXPECT_TRUE(has(last, R"("ev":"flush")")) << last;
        EXPECT_TRUE(has(last, R"("ev":"quit")")) << last;
        EXPECT_TRUE(std::filesystem::exists(dir.file("store")));
    }
}

// In kiosk mode every way out asks the grown-up gate, and the game runs on until a grown-up
// passes it: reading the digits from the trace and the keys' places from a dump.
TEST_F(WindowTest, InKioskModeEveryWayOutAsksTheGateFirst) {
    struct Way {
        const char* name;
        std::function<void(WindowTest&)> ask;
        bool again;  // asking again while the gate is up changes nothing (the back key closes it)
    };
    const Way ways[] = {
        {"window manager", [](WindowTest& t) { t.closeByWindowManager(); }, true},
        {"Ctrl+Q", [](WindowTest& t) { t.key(XK_q, ControlMask); }, true},
        {"Escape on the main screen", [](WindowTest& t) { t.key(XK_Escape); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        seen.clear();
        std::filesystem::remove_all(dir.file("out"));
        std::filesystem::create_directories(dir.file("out"));
        start("at 2.5 dump gate.json\nat 600 tap 1 1\n", {"--kiosk", "--shots", dir.file("out")});
        way.ask(*this);
        ASSERT_TRUE(waitFor(R"("ev":"gate","for":"quit","state":"shown")")) << stderrText();
        const std::string shown = seen.back();
        if (way.again) way.ask(*this);
        const std::string overlays = gateOverlays();
        ASSERT_FALSE(overlays.empty()) << "no gate in the dump";
        EXPECT_FALSE(trace_->ended()) << "the game is still running";
        tapGateKeys(shown, overlays);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor(R"("ev":"gate","for":"quit","state":"passed")")) << stderrText();
        EXPECT_EQ(exitCode(), 0) << stderrText();
        ASSERT_GE(seen.size(), 2u);
        const std::string last = seen[seen.size() - 2] + seen.back();
        EXPECT_TRUE(has(last, R"("ev":"flush")")) << last;
        EXPECT_TRUE(has(last, R"("ev":"quit")")) << last;
    }
}

// The grown-ups' corner in a window: behind the gate (read as a grown-up reads it), its mute,
// volume and full screen act on the window as M and F11 do, and the next start keeps them.
TEST_F(WindowTest, TheCornersSoundAndFullScreenActOnTheWindowAndAreKept) {
    std::filesystem::create_directories(dir.file("out"));
    const std::string conf = dir.file("config/bramble-tots/desktop.conf");
    start("at 2 tap 710 555\nat 2.5 dump gate.json\nat 600 tap 1 1\n",
          {"--shots", dir.file("out"), "--settings", conf});
    ASSERT_TRUE(waitFor(R"("ev":"gate","for":"corner","state":"shown")")) << stderrText();
    const std::string shown = seen.back();
    const std::string overlays = gateOverlays();
    ASSERT_FALSE(overlays.empty()) << "no gate in the dump";
    tapGateKeys(shown, overlays);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor(R"("ev":"corner","state":"shown")")) << stderrText();
    click(host::corner_layout::kMute.x, host::corner_layout::kMute.y);
    ASSERT_TRUE(waitFor(R"("changed":"muted","value":true)"));
    const engine::Vec2 volume = host::corner_layout::volume(60);
    click(volume.x, volume.y);
    ASSERT_TRUE(waitFor(R"("changed":"volume","value":60)"));
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(x_, window_, &title) && title);
    EXPECT_TRUE(has(title, "(muted)")) << title << ": the window's title says what M says";
    XFree(title);
    click(host::corner_layout::kFullscreen.x, host::corner_layout::kFullscreen.y);
    ASSERT_TRUE(waitFor(R"("fullscreen":true)")) << "the window went full screen";
    key(XK_q, ControlMask);
    EXPECT_EQ(exitCode(), 0) << stderrText();
    const std::string kept = bt_test::readFile(conf);
    for (const char* line : {"volume=60\n", "muted=true\n", "fullscreen=true\n"})
        EXPECT_TRUE(has(kept, line)) << line << kept;

    seen.clear();
    start("at 600 tap 1 1\n", {"--settings", conf});
    EXPECT_TRUE(has(seen.back(), R"("fullscreen":true)")) << seen.back();
    key(XK_q, ControlMask);
    EXPECT_EQ(exitCode(), 0) << stderrText();
}

// With no display SDL would fall back to a driver that shows nothing; a window run says so.
TEST(NoDisplay, AWindowRunWithNoDisplaySaysSoAndExitsTwo) {
    if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;
    fixture::TempDir dir;
    const pid_t pid =
        spawn({kBinary, "--store", dir.file("store")},
              {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
               "XDG_CONFIG_HOME=" + dir.file("config"), kLeakOptions},
              nullptr, -1, dir.file("stderr"));
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string text = bt_test::readFile(dir.file("stderr"));
    EXPECT_TRUE(has(text, "bramble-tots: no display")) << text;
}

}  // namespace
