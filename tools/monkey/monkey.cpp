#include "tools/monkey/monkey.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/game_constants.h"
#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "host/desktop_host.h"
#include "menus/main_Screen.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace monkey {
namespace {

using engine::Vec2;

constexpr std::size_t kHistory = 50;

// [SECTION] The record of what was sent, printed when anything goes wrong.

struct Journal {
    std::uint64_t seed = 0;
    long event = 0;
    std::string screen = "(none)";
    std::deque<std::string> last;

    void add(std::string line) {
        last.push_back(std::to_string(event) + ": " + line);
        if (last.size() > kHistory) last.pop_front();
    }
    std::string report(const std::string& what) const {
        std::ostringstream out;
        out << "monkey: " << what << "\n  seed " << seed << ", event " << event << ", screen "
            << screen << "\n  last " << last.size() << " events:\n";
        for (const auto& line : last) out << "    " << line << "\n";
        return out.str();
    }
};

Journal* g_journal = nullptr;

void printJournal(const char* what) {
    if (!g_journal) return;
    std::fputs(g_journal->report(what).c_str(), stderr);
    std::fflush(stderr);
}

void onFatalSignal(int sig) {
    printJournal(sig == SIGABRT ? "aborted" : "crashed (fatal signal)");
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void onSanitizerDeath() {
    printJournal("sanitizer finding");
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Heap in use, in kB. Resident size would mislead: under AddressSanitizer freed blocks sit in a
// quarantine of up to 256 MB before they are reused, and glibc keeps freed pages mapped.
long liveHeapKb() {
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// [SECTION] The run.

class Monkey {
  public:
    explicit Monkey(const Options& options)
        : options_(options), rng_(options.seed * 0x9E3779B97F4A7C15ull + 1) {
        journal_.seed = options.seed;
        g_journal = &journal_;
        std::signal(SIGSEGV, onFatalSignal);
        std::signal(SIGABRT, onFatalSignal);
        std::signal(SIGFPE, onFatalSignal);
        std::signal(SIGBUS, onFatalSignal);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(onSanitizerDeath);
    }
    ~Monkey() { g_journal = nullptr; }

    Result run() {
        Result result;
        try {
            start();
            while (journal_.event < options_.events && result.ok) {
                ++journal_.event;
                if (options_.tourEvery > 0 && journal_.event % options_.tourEvery == 0) {
                    tour();
                } else {
                    randomEvent();
                }
                settle(uniform(1, 20));
                if (auto problem = check(); !problem.empty()) {
                    result.ok = false;
                    result.report = journal_.report(problem);
                }
            }
        } catch (const std::exception& e) {
            result.ok = false;
            result.report = journal_.report(std::string("exception: ") + e.what());
        }
        result.events = journal_.event;
        result.gameSeconds = earlierRuns_ + (harness_ ? harness_->now() : 0);
        result.screensVisited = switches_;
        result.distinctScreens = static_cast<int>(screens_.size());
        result.peakRssKb = peakRssKb();
        host_bridge::setHost(nullptr);
        return result;
    }

  private:
    void start() {
        resetSharedState();
        engine::headless::HarnessOptions ho;
        ho.seed = options_.seed;
        if (!options_.assets.empty()) ho.searchPaths = {options_.assets};
        harness_ = std::make_unique<engine::headless::Harness>(ho);
        harness_->errors();  // missing files are reported, not fatal
        host_ = std::make_unique<host::DesktopHost>(harness_->engine(), host::AdMode::Off);
        host_bridge::setHost(host_.get());
        app_.reset(gameStartHook());
        app_->applicationDidFinishLaunching();
        settle(2);
        lastAnswer_ = harness_->now();
    }

    // Runs frames and reads what happened in them.
    void settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            harness_->frames(1);
            host_->update(1.0 / 60.0);
            if (host_->isShowingGate()) {
                // A web page waits behind the host's grown-up gate, which a child cannot pass:
                // a grown-up sends it away with the back key at once.
                journal_.add("a grown-up closes the gate");
                (void)host_->takeInput(engine::KeyReleasedEvent{});
            }
            readTrace();
            if (harness_->engine().sceneManager().hasEnded()) restartAfterQuit();
        }
    }

    void readTrace() {
        auto& events = harness_->trace().events;
        for (const auto& e : events) {
            if (e.ev == "scene") {
                journal_.screen = e.get("name");
                screens_.insert(journal_.screen);
                ++switches_;
                if (journal_.screen == "main_Screen") mainScreenDue_ = harness_->now() + 1.0;
            }
            if (e.ev == "sound" || e.ev == "scene" || e.ev == "host" || e.ev == "link" ||
                e.ev == "gate" || e.ev == "store" || e.ev == "stop_sounds") {
                lastAnswer_ = harness_->now();
            }
        }
        events.clear();
        harness_->errors().clear();
    }

    // The main screen's key release quits; the child presses on, as a parent would restart.
    void restartAfterQuit() {
        journal_.add("application ended; starting again");
        earlierRuns_ += harness_->now();
        app_.reset();
        host_bridge::setHost(nullptr);
        host_.reset();
        harness_.reset();
        start();
    }

    std::string check() {
        const double now = harness_->now();
        if (tappedSinceAnswer_ >= 20 && now - lastAnswer_ > options_.stuckSeconds) {
            return "the screen stopped answering for " +
                   std::to_string(static_cast<int>(now - lastAnswer_)) + " s of game time";
        }
        if (mainScreenDue_ > 0 && now >= mainScreenDue_ && journal_.screen == "main_Screen") {
            mainScreenDue_ = 0;
            const std::size_t nodes = engine::Engine::liveNodeCount();
            const long heap = liveHeapKb();
            if (mainNodes_ == 0) {
                mainNodes_ = nodes;
            } else if (nodes > mainNodes_) {
                return "live nodes grew across returns to the main screen: " +
                       std::to_string(mainNodes_) + " -> " + std::to_string(nodes);
            }
            ++mainVisits_;
            // The first visits fill the picture cache; after that memory must stay level.
            if (mainVisits_ == 3) mainHeap_ = heap;
            if (mainHeap_ > 0 && heap > mainHeap_ + 64 * 1024) {
                return "heap grew across returns to the main screen: " + std::to_string(mainHeap_) +
                       " kB -> " + std::to_string(heap) + " kB";
            }
        }
        return {};
    }

    // [SECTION] Events.

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float uniformf(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng_);
    }
    Vec2 anywhere() { return {uniformf(0, kDesignWidth), uniformf(0, kDesignHeight)}; }

    // Pictures of the running scene a child could aim at: visible, not transparent, on screen.
    std::vector<Vec2> targets() {
        std::vector<Vec2> out;
        auto* scene = harness_->engine().sceneManager().getRunningScene();
        if (!scene) return out;
        collect(scene, out);
        return out;
    }
    void collect(engine::Node* node, std::vector<Vec2>& out) {
        if (!node->isVisible()) return;
        if (std::string_view(node->kind()) == "picture" && node->getOpacity() > 0) {
            const Vec2 c = engine::headless::worldCentre(node);
            if (c.x >= 0 && c.x <= kDesignWidth && c.y >= 0 && c.y <= kDesignHeight &&
                node->getBoundingBox().size.width > 0) {
                out.push_back(c);
            }
        }
        for (auto* child : node->getChildren()) collect(child, out);
    }
    Vec2 aim() {
        auto t = targets();
        if (t.empty()) return anywhere();
        Vec2 p = t[static_cast<std::size_t>(uniform(0, static_cast<int>(t.size()) - 1))];
        return {p.x + uniformf(-8, 8), p.y + uniformf(-8, 8)};
    }

    static std::string at(Vec2 p) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
        return buf;
    }

    void randomEvent() {
        const int roll = uniform(1, 100);
        if (roll <= 45) {
            const Vec2 p = aim();
            journal_.add("tap button " + at(p));
            harness_->tap(p);
            ++tappedSinceAnswer_;
        } else if (roll <= 55) {
            const Vec2 p = anywhere();
            journal_.add("tap " + at(p));
            harness_->tap(p);
        } else if (roll <= 68) {
            const Vec2 from = aim(), to = uniform(0, 1) ? aim() : anywhere();
            const double seconds = uniformf(0.05f, 1.0f);
            journal_.add("drag " + at(from) + " -> " + at(to));
            harness_->drag(from, to, seconds);
        } else if (roll <= 74) {
            burst();
        } else if (roll <= 79) {
            const Vec2 from = aim(), to = anywhere();
            journal_.add("cancel " + at(from) + " -> " + at(to));
            harness_->touchBegan(from);
            settle(uniform(1, 10));
            harness_->touchMoved(to);
            settle(uniform(1, 5));
            harness_->touchCancelled(to);
        } else if (roll <= 83) {
            // On the main screen the back key quits; a child seldom means that.
            if (journal_.screen == "main_Screen" && uniform(1, 10) > 2) return;
            journal_.add("key release");
            harness_->keyRelease();
        } else if (roll <= 85) {
            journal_.add("background / foreground");
            app_->applicationDidEnterBackground();
            settle(uniform(1, 30));
            app_->applicationWillEnterForeground();
        } else if (roll <= 87) {
            journal_.add("host grants AllowApplovin");
            harness_->engine().store().setBool(host_bridge::kAllowApplovin, true);
        } else {
            const int frames = uniform(6, 180);
            journal_.add("wait " + std::to_string(frames) + " frames");
            settle(frames);
        }
        if (roll <= 55 && lastAnswer_ >= harness_->now() - 1.0) tappedSinceAnswer_ = 0;
    }

    // Several fingers at once, lifted in a random order.
    void burst() {
        const int fingers = uniform(2, 5);
        std::vector<std::pair<int, Vec2>> down;
        std::string line = "burst";
        for (int id = 1; id <= fingers; ++id) {
            const Vec2 p = uniform(0, 1) ? aim() : anywhere();
            down.emplace_back(id, p);
            harness_->touchBegan(p, id);
            line += " " + at(p);
        }
        journal_.add(line);
        settle(uniform(0, 3));
        for (auto& [id, p] : down)
            harness_->touchMoved(p + Vec2{uniformf(-30, 30), uniformf(-30, 30)}, id);
        std::shuffle(down.begin(), down.end(), rng_);
        for (auto& [id, p] : down) {
            if (uniform(0, 4) == 0) {
                harness_->touchCancelled(p, id);
            } else {
                harness_->touchEnded(p, id);
            }
            settle(uniform(0, 2));
        }
    }

    // [SECTION] The walk through every mode, on purpose.

    void tapPicture(const std::string& picture) {
        auto* scene = harness_->engine().sceneManager().getRunningScene();
        engine::Node* node = scene ? engine::headless::findPicture(scene, picture) : nullptr;
        if (!node) return;
        const Vec2 p = engine::headless::worldCentre(node);
        journal_.add("tour: tap \"" + picture + "\" " + at(p));
        harness_->tap(p);
    }

    void tour() {
        journal_.add("tour: back to the main screen");
        harness_->engine().sceneManager().replaceScene(main_Screen::scene());
        settle(150);
        harness_->engine().store().setBool(host_bridge::kAllowApplovin, false);
        for (int mode = 1; mode <= 5; ++mode) {
            tapPicture("paly button.png");
            settle(150);
            if (isLockedMode(mode)) {
                tapPicture(numbered("level_%d.png", mode));  // a locked mode asks the host
                harness_->engine().store().setBool(host_bridge::kAllowApplovin, true);
                settle(10);
            }
            tapPicture(numbered("level_%d.png", mode));
            settle(240);
            for (int i = 0; i < 10; ++i) {
                const Vec2 p = aim();
                journal_.add("tour: tap " + at(p));
                harness_->tap(p);
                settle(uniform(10, 60));
            }
            if (mode == 4) {  // into the balloon game and a while of it
                tapPicture("card_paly button.png");
                settle(300);
                for (int i = 0; i < 10; ++i) {
                    const Vec2 p = aim();
                    journal_.add("tour: tap " + at(p));
                    harness_->tap(p);
                    settle(30);
                }
            }
            harness_->engine().sceneManager().replaceScene(main_Screen::scene());
            settle(120);
        }
        lastAnswer_ = harness_->now();
        tappedSinceAnswer_ = 0;
    }

    static std::string numbered(const char* format, int n) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, n);
        return buf;
    }

    Options options_;
    std::mt19937_64 rng_;
    Journal journal_;
    std::unique_ptr<engine::headless::Harness> harness_;
    std::unique_ptr<host::DesktopHost> host_;
    std::unique_ptr<GameApplication> app_;
    std::set<std::string> screens_;
    int switches_ = 0;
    double lastAnswer_ = 0;
    double earlierRuns_ = 0;  // game time of runs that ended with the application
    int tappedSinceAnswer_ = 0;
    double mainScreenDue_ = 0;
    std::size_t mainNodes_ = 0;
    long mainHeap_ = 0;
    int mainVisits_ = 0;
};

}  // namespace

Result run(const Options& options) {
    return Monkey(options).run();
}

}  // namespace monkey
