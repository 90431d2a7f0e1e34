// bramble-forecast: plays the tour headless and writes, for each screen, the pictures asked for
// while it runs (its own later pictures and those of the screens opened from it), in the order
// first asked for, and under "first pictures" those each screen asks for as it is built. The engine
// decodes a screen's list ahead while the screen plays, so a screen opened from it finds its
// pictures decoded. Written to assets/PictureForecast.plist; run again when the screens or the tour
// change (an outdated list only costs speed).
//
//   bramble-forecast TOUR_SCRIPT OUT.plist [SEED ...]      (default seed 7, the tour's)
#define SDL_MAIN_HANDLED
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/script.h"
#include "engine/sdl/script_runner.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture_cache.h"
#include "host/desktop_host.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The tour's input without its shots and dumps (they change nothing).
std::string inputOf(const std::string& path) {
    std::ifstream in(path);
    std::string out, line;
    while (std::getline(in, line)) {
        char command[16] = {};
        double t = 0;
        if (std::sscanf(line.c_str(), "at %lf %15s", &t, command) == 2 &&
            (std::string(command) == "shot" || std::string(command) == "dump"))
            continue;
        out += line + "\n";
    }
    return out;
}

// For each screen, the pictures asked for while it runs, grouped by what they were for: its own
// (asked for in a frame that stayed on it) and each screen opened from it (asked for in the frame
// that opened it, where the new screen is built). The list written interleaves the groups, one
// picture of each in turn, so that within the cache's budget for decoding ahead every screen
// that may come next has its first pictures ready. A screen's opening frame needs all of its
// group at once, so a group (and each screen's first pictures) goes largest first: one picture is
// decoded by one thread, and the largest (a background, 12 ms) must start first for the
// several threads that decode ahead to finish together.
struct Forecast {
    struct Screen {
        std::vector<std::string> groups;                           // "" (its own) first
        std::map<std::string, std::vector<std::string>> pictures;  // by group
    };
    std::vector<std::string> order;  // screens in the order first seen
    std::map<std::string, Screen> screens;
    // For each screen, the pictures asked for in the frame that first built it, in order:
    // decoded first when a screen says it opens next. (A screen built again for its next item
    // shows other pictures; the first visit is the one the forecast's budget cannot cover.)
    std::vector<std::string> builtOrder;
    std::map<std::string, std::vector<std::string>> first;
    std::map<std::string, long> pixels;  // of each picture seen

    // The opening frames' pictures, largest first (of the same size, in the order asked for).
    void largestFirst() {
        auto larger = [&](const std::string& a, const std::string& b) {
            return pixels[a] > pixels[b];
        };
        for (auto& [screen, s] : screens)
            for (auto& [group, names] : s.pictures)
                if (!group.empty()) std::stable_sort(names.begin(), names.end(), larger);
        for (auto& [screen, names] : first) std::stable_sort(names.begin(), names.end(), larger);
    }

    void addFirst(const std::string& screen, const std::vector<std::string>& pictures) {
        if (!first.try_emplace(screen).second) return;
        builtOrder.push_back(screen);
        for (const std::string& p : pictures)
            if (std::find(first[screen].begin(), first[screen].end(), p) == first[screen].end())
                first[screen].push_back(p);
    }

    void add(const std::string& screen, const std::string& group, const std::string& picture) {
        auto [it, fresh] = screens.try_emplace(screen);
        if (fresh) order.push_back(screen);
        Screen& s = it->second;
        for (const auto& [g, names] : s.pictures)
            if (std::find(names.begin(), names.end(), picture) != names.end()) return;
        if (!s.pictures.count(group)) s.groups.push_back(group);
        s.pictures[group].push_back(picture);
    }
    std::vector<std::string> list(const std::string& screen) const {
        const Screen& s = screens.at(screen);
        std::vector<std::string> out;
        for (std::size_t i = 0;; ++i) {
            bool any = false;
            for (const std::string& g : s.groups) {
                const auto& names = s.pictures.at(g);
                if (i < names.size()) {
                    out.push_back(names[i]);
                    any = true;
                }
            }
            if (!any) return out;
        }
    }
};

bool play(const std::string& text, std::uint64_t seed, Forecast& forecast) {
    std::string error;
    auto script = engine::script::parse(text, error);
    if (!script) {
        std::fprintf(stderr, "bramble-forecast: %s\n", error.c_str());
        return false;
    }
    resetSharedState();
    engine::sdl::BackendOptions b;
    b.headless = true;
    engine::sdl::SdlBackend backend(b);
    std::vector<std::string> errors;
    engine::EngineOptions o;
    o.searchPaths = {BT_ASSETS_DIR};
    o.random = engine::makeSeededRandom(seed);
    o.errorCapture = &errors;
    engine::Engine engine(backend, std::move(o));
    // The frame's requests, by the screen running when they were made.
    std::vector<std::pair<std::string, std::string>> asked;
    engine.textures().setRequestObserver([&](const std::string& name) {
        if (const engine::Scene* s = engine.sceneManager().getRunningScene())
            asked.emplace_back(engine::sceneName(*s), name);
    });
    host::DesktopHost host(engine, host::AdMode::Off);
    host_bridge::setHost(&host);
    std::unique_ptr<GameApplication> app(gameStartHook());
    bool ok = app->applicationDidFinishLaunching();
    if (ok) {
        engine::sdl::RunHooks h;
        h.takeInput = [&](const engine::InputEvent& e) { return host.takeInput(e); };
        h.update = [&](double dt) { host.update(dt); };
        engine::sdl::ScriptPlayer player(engine, backend.fontLibrary(), *script, h,
                                         engine::sdl::RunOptions{});
        for (std::uint64_t k = 0;; ++k) {
            const engine::Scene* before = engine.sceneManager().getRunningScene();
            const bool more = player.frame(double(k) * kFrame, kFrame);
            const engine::Scene* after = engine.sceneManager().getRunningScene();
            const std::string group = after && after != before ? engine::sceneName(*after) : "";
            std::vector<std::string> built;
            for (const auto& [screen, name] : asked) {
                forecast.add(screen, group == screen ? "" : group, name);
                built.push_back(name);
            }
            if (!group.empty()) forecast.addFirst(group, built);
            asked.clear();
            if (!more) break;
        }
    }
    engine.textures().setRequestObserver({});
    for (const auto& [screen, s] : forecast.screens)
        for (const auto& [group, names] : s.pictures)
            for (const std::string& name : names) {
                const auto picture = engine.textures().get(name);
                forecast.pixels[name] = long(picture->width) * picture->height;
            }
    app.reset();
    host_bridge::setHost(nullptr);
    return ok;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bramble-forecast TOUR_SCRIPT OUT.plist [SEED ...]\n");
        return 2;
    }
    std::vector<std::uint64_t> seeds;
    for (int i = 3; i < argc; ++i) seeds.push_back(std::strtoull(argv[i], nullptr, 10));
    if (seeds.empty()) seeds.push_back(7);
    const std::string text = inputOf(argv[1]);
    Forecast forecast;
    for (std::uint64_t seed : seeds)
        if (!play(text, seed, forecast)) {
            std::fprintf(stderr, "bramble-forecast: the game did not start\n");
            return 1;
        }
    forecast.largestFirst();
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const std::string& screen : forecast.order) {
        out << "  <key>" << escaped(screen) << "</key>\n  <array>\n";
        for (const std::string& p : forecast.list(screen))
            out << "    <string>" << escaped(p) << "</string>\n";
        out << "  </array>\n";
    }
    out << "  <key>" << engine::TextureCache::kFirstPicturesKey << "</key>\n  <dict>\n";
    for (const std::string& screen : forecast.builtOrder) {
        out << "    <key>" << escaped(screen) << "</key>\n    <array>\n";
        for (const std::string& p : forecast.first.at(screen))
            out << "      <string>" << escaped(p) << "</string>\n";
        out << "    </array>\n";
    }
    out << "  </dict>\n</dict>\n</plist>\n";
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "bramble-forecast: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
