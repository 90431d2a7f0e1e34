// The game binary: the application on the SDL2 backend, in a window or as a scripted,
// headless run. Options are listed by usage() and in the README ("Scripted runs").

#define SDL_MAIN_HANDLED
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/game_application.h"
#include "app/host_bridge.h"
#include "app/language.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "engine/engine.h"
#include "engine/file_reader.h"
#include "engine/key_value_store.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/property_list.h"
#include "engine/scene_manager.h"
#include "engine/script.h"
#include "engine/sdl/desktop_settings.h"
#include "engine/sdl/script_runner.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/window_loop.h"
#include "engine/trace.h"
#include "engine/trace_json.h"
#include "host/desktop_host.h"
#include "host/grown_ups_corner.h"
#include "host/page_calls.h"

namespace {

// The exit status when the run cannot start: a wrong option, no assets folder, a script or trace
// that cannot be opened, or no display. Status 1 is kept for runs that took place but failed to
// write some output.
constexpr int kUsageError = 2;

// The assets: --assets, else the installed ones beside the binary (<prefix>/share/bramble-tots
// from <prefix>/bin), else the source folder of the build tree.
std::string assetsFolder(const std::string& given) {
    // A given folder is returned unchecked; main tests whichever folder comes back, so a wrong
    // --assets stops the run instead of quietly falling back to another place.
    if (!given.empty()) return given;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The installed path is relative to the binary's folder, and normalizing folds any ".." by
    // text alone: /usr/bin with ../share/x becomes /usr/share/x.
    const auto installed = (exe.parent_path() / BT_INSTALLED_ASSETS).lexically_normal();
    // The first test reads the result of read_symlink, and only then does is_directory write to
    // the same ec. Swapping them would lose a failed link read, which leaves exe empty and the
    // path relative to the working folder.
    if (!ec && std::filesystem::is_directory(installed, ec)) return installed.string();
    return BT_ASSETS_DIR;
}

// The stream is a parameter because help that was asked for goes to standard output, while help
// after a wrong option goes to standard error.
void usage(std::FILE* out) {
    std::fputs(
        "usage: bramble-tots [options]\n"
        "  --headless            no window, no sound device, virtual clock (needs --script)\n"
        "  --script FILE         timed input, one command a line (see the README)\n"
        "  --trace FILE|-        observable events as JSON Lines ('-': standard output)\n"
        "  --shots DIR           folder for shot and dump files given as relative names\n"
        "  --seed N              a seeded random source (scripted runs)\n"
        "  --assets DIR          where pictures, sounds and data files are found\n",
        out);
    // Works out the default at run time, so the text names the folder this very binary would use,
    // installed or in the build tree.
    std::fprintf(out, "                        (default: %s)\n", assetsFolder("").c_str());
    std::fputs(
        "  --lang CODE           the language pack to play in (en, or a folder under\n"
        "                        <assets>/lang/; default: from LC_ALL, LC_MESSAGES or LANG)\n",
        out);
    std::fputs(
        "  --store FILE          the store's file (default: under the user's data folder)\n"
        "  --settings FILE       what the game keeps for the next start (window, sound, the\n"
        "                        grown-ups' corner; default: under the user's config folder,\n"
        "                        none in scripted runs)\n"
        "  --size WxH            window size in pixels (default: as last time, or fits the "
        "desktop)\n"
        "  --fullscreen          start in full screen (F11 switches in a window)\n"
        "  --volume 0..100       the sound's volume, remembered (default: as last time, or 100)\n"
        "  --mute                start muted, remembered (M switches in a window)\n"
        "  --ads simulate|grant|off  the desktop host's advertisements\n"
        "                        (default: grant in a window, off in scripted runs)\n"
        "  --rest-after SECONDS  a window nobody touches for this long steps 20 times a\n"
        "                        second, 10 after half a minute, until the next input\n"
        "                        (0: never; default 5, never in scripted runs)\n"
        "  --kiosk               keeps a child inside: no web pages, and every way out (the\n"
        "                        back key on the main screen, closing the window, Ctrl+Q)\n"
        "                        asks a grown-up first\n"
        "  --host none           run with no host: every host call is skipped\n"
        "  --version             the game's version\n",
        out);
}

// Holds the command line before any default is applied. Empty strings, zero sizes, a volume of -1
// and empty optionals mean "not given", so main can choose a default that depends on the kind of
// run or on the remembered settings.
struct Options {
    bool headless = false;
    std::string script, trace, shots, assets, store, settings;
    std::optional<std::string> lang;
    std::optional<std::uint64_t> seed;
    int width = 0, height = 0;
    std::optional<host::AdMode> ads;
    bool noHost = false;
    bool kiosk = false;
    bool fullscreen = false, mute = false;
    int volume = -1;  // -1: as remembered
    std::optional<double> restAfter;
};

// Takes the text only if all of it is a number: "80" passes, while "80px", "+80", " 80" and an
// empty text fail. Negative numbers do parse, so callers check the range themselves.
bool parseInt(std::string_view s, long long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Parses argv; returns false with `error` set when an option is wrong.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    // When an option with a value is repeated, the last one wins, since each simply overwrites its
    // field.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. The value is taken as it stands: "--script --mute" names a file called
        // "--mute" and mutes nothing.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = engine::quotedText(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--script") {
            if (!value(o.script)) return false;
        } else if (arg == "--trace") {
            if (!value(o.trace)) return false;
        } else if (arg == "--shots") {
            if (!value(o.shots)) return false;
        } else if (arg == "--assets") {
            if (!value(o.assets)) return false;
        } else if (arg == "--lang") {
            if (!value(v)) return false;
            // Stored as an optional, so even an empty --lang counts as given: it shuts out the
            // remembered language and the locale and leads to English.
            o.lang = v;
        } else if (arg == "--store") {
            if (!value(o.store)) return false;
        } else if (arg == "--settings") {
            if (!value(o.settings)) return false;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            std::uint64_t seed = 0;
            // Parsed straight into an unsigned 64-bit number rather than through parseInt, so the
            // full seed range is usable and a minus sign is refused.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || end != v.data() + v.size() || v.empty()) {
                error = "--seed needs a whole number, not " + engine::quotedText(v);
                return false;
            }
            o.seed = seed;
        } else if (arg == "--size") {
            if (!value(v)) return false;
            // "800x600" splits at index 3 into 800 and 600. A second 'x', as in "800x600x2", lands
            // in the height part and makes parseInt refuse it.
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(std::string_view(v).substr(0, x), w) ||
                !parseInt(std::string_view(v).substr(x + 1), h) || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels (64 to 8192), not " +
                        engine::quotedText(v);
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--mute") {
            o.mute = true;
        } else if (arg == "--volume") {
            long long volume = -1;
            if (!value(v)) return false;
            // The range is checked on the wide type before the cast to int. It also keeps -1 from
            // being typed, which Options uses for "as remembered".
            if (!parseInt(v, volume) || volume < 0 || volume > 100) {
                error = "--volume needs a whole number from 0 to 100, not " + engine::quotedText(v);
                return false;
            }
            o.volume = static_cast<int>(volume);
        } else if (arg == "--ads") {
            if (!value(v)) return false;
            if (v == "simulate")
                o.ads = host::AdMode::Simulate;
            else if (v == "grant")
                o.ads = host::AdMode::Grant;
            else if (v == "off")
                o.ads = host::AdMode::Off;
            else {
                error = "--ads takes simulate, grant or off, not " + engine::quotedText(v);
                return false;
            }
        } else if (arg == "--rest-after") {
            if (!value(v)) return false;
            char* end = nullptr;
            const double seconds = std::strtod(v.c_str(), &end);
            // Written as !(seconds >= 0) so that "nan", which strtod accepts, is refused too;
            // "inf" fails the upper bound. Text left over after the number, as in "5s", shows as
            // end stopping short.
            if (v.empty() || end != v.c_str() + v.size() || !(seconds >= 0) || seconds > 86400) {
                error = "--rest-after needs seconds from 0 to 86400, not " + engine::quotedText(v);
                return false;
            }
            o.restAfter = seconds;
        } else if (arg == "--kiosk") {
            o.kiosk = true;
        } else if (arg == "--host") {
            if (!value(v)) return false;
            if (v != "none") {
                error = "--host takes only 'none', not " + engine::quotedText(v);
                return false;
            }
            o.noHost = true;
        } else {
            error = "unknown option " + engine::quotedText(arg);
            return false;
        }
    }
    // Checked after the loop, so --script may come before or after --headless.
    if (o.headless && o.script.empty()) {
        error = "--headless needs --script FILE";
        return false;
    }
    return true;
}

// The store under the user's data folder: $XDG_DATA_HOME/bramble-tots/store, or
// ~/.local/share/bramble-tots/store. Empty (in memory) when there is no home.
std::string defaultStorePath() {
    const std::string dir = engine::sdl::userFolder("XDG_DATA_HOME", ".local/share");
    if (dir.empty()) return {};
    std::error_code ec;
    // The real reason, not what opening the store in a folder that is not there would say.
    if (std::filesystem::create_directories(dir, ec); ec)
        std::fprintf(stderr,
                     "bramble-tots: cannot make the folder %s (%s); nothing will be saved\n",
                     engine::quotedText(dir, 256).c_str(), ec.message().c_str());
    // The path is returned even when the folder could not be made; the warning above is then the
    // only difference.
    return dir + "/store";
}

// A pack's language named in that language: "language.name" of its texts file; the code when
// it has none.
std::string languageName(const std::string& assets, const std::string& code) {
    // The base language has its texts directly in the assets folder, a pack in its own: "es" reads
    // lang/es/Texts.plist under assets.
    const std::string folder = code == language::kBase ? assets : assets + "/lang/" + code;
    std::string error;
    // The error text is dropped because a file that cannot be loaded is no reason to fail: the
    // language is then listed by its code.
    const auto texts = engine::loadPropertyList(folder + "/Texts.plist", error);
    const engine::PlistValue* name = texts ? texts->find("language.name") : nullptr;
    return name && !name->text().empty() ? name->text() : code;
}

// The licences of the pictures and sounds, as the corner's about page shows them.
std::string licencesText(const std::string& assets) {
    const engine::FileRead r =
        engine::readBoundedFile(assets + "/LICENSES.md", engine::kDataFileCap);
    // When the file cannot be read, the reason takes the place of the licences, so the about page
    // is not left blank without a word.
    return r.ok() ? host::plainLicences(r.bytes) : r.error;
}

}  // namespace

int main(int argc, char** argv) {
    setUpHeaps();
    // Scanned ahead of parseOptions, so --help and --version work even beside a wrong option or a
    // missing assets folder.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            usage(stdout);
            return 0;
        }
        if (std::string_view(argv[i]) == "--version") {
            std::puts("bramble-tots " BT_VERSION);
            return 0;
        }
    }
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "bramble-tots: %s\n", error.c_str());
        usage(stderr);
        return kUsageError;
    }

    const std::string assets = assetsFolder(o.assets);
    if (std::error_code ec; !std::filesystem::is_directory(assets, ec)) {
        std::fprintf(stderr, "bramble-tots: no assets folder at %s\n",
                     engine::quotedText(assets, 256).c_str());
        return kUsageError;
    }

    // A bad script stops the run before anything of it happens.
    std::optional<engine::script::Script> script;
    if (!o.script.empty()) {
        script = engine::script::load(o.script, error);
        if (!script) {
            std::fprintf(stderr, "bramble-tots: %s\n", error.c_str());
            return kUsageError;
        }
    }

    // Declared before the engine, which gets only a plain pointer to it. Locals are destroyed in
    // reverse order, so the trace outlives the engine that writes to it.
    std::unique_ptr<engine::JsonLinesTrace> trace;
    if (!o.trace.empty()) {
        trace = engine::JsonLinesTrace::open(o.trace, error);
        if (!trace) {
            std::fprintf(stderr, "bramble-tots: %s\n", error.c_str());
            return kUsageError;
        }
    }

    // A player's window keeps its size, place and sound for the next start; scripted runs
    // start from the defaults and leave nothing behind.
    const bool remember = !o.headless && o.script.empty();
    // An explicit --settings file is used in scripted runs as well; without one, a scripted run
    // gets an empty path.
    const std::string settingsPath = !o.settings.empty() ? o.settings
                                     : remember          ? engine::sdl::defaultDesktopSettingsPath()
                                                         : "";
    engine::sdl::DesktopSettings desktop = engine::sdl::loadDesktopSettings(settingsPath, error);
    // Trouble with the settings is reported, but the run goes on with what the loader returned.
    if (!error.empty()) std::fprintf(stderr, "bramble-tots: %s\n", error.c_str());
    // Volume and mute go into desktop itself, which is how they come to be remembered. The --size
    // and --fullscreen options go only into the backend's options.
    if (o.volume >= 0) desktop.volume = o.volume;
    if (o.mute) desktop.muted = true;
    engine::sdl::BackendOptions backendOptions;
    backendOptions.headless = o.headless;
    // The width decides for both numbers, since --size sets them together. With --size 800x600
    // over a remembered 1024 by 768, the window gets 800 by 600 and sizeRemembered is false.
    backendOptions.windowWidth = o.width > 0 ? o.width : desktop.width;
    backendOptions.windowHeight = o.width > 0 ? o.height : desktop.height;
    backendOptions.sizeRemembered = o.width <= 0 && desktop.width > 0;
    backendOptions.placed = desktop.placed;
    backendOptions.windowX = desktop.x;
    backendOptions.windowY = desktop.y;
    backendOptions.fullscreen = o.fullscreen || desktop.fullscreen;
    engine::sdl::SdlBackend backend(backendOptions);
    if (!o.headless && !backend.openDisplay(error)) {
        std::fprintf(stderr,
                     "bramble-tots: no display available (%s); use --headless --script FILE\n",
                     error.c_str());
        return kUsageError;
    }

    // The language: --lang, else the one a grown-up chose in the corner, else the locale's. A
    // pack that is asked for and missing is one line, and the game plays in English.
    if (!o.lang && !desktop.language.empty()) o.lang = desktop.language;
    // The locale is passed as not asked for, so a desktop set to a language without a pack plays
    // in English with no message. A language kept from the corner counts as asked for, like
    // --lang.
    const language::Choice lang =
        o.lang ? language::choose(assets, *o.lang, true)
               : language::choose(
                     assets,
                     language::fromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                          std::getenv("LANG")),
                     false);
    if (!lang.note.empty()) std::fprintf(stderr, "bramble-tots: %s\n", lang.note.c_str());

    engine::EngineOptions engineOptions;
    engineOptions.searchPaths = lang.searchPaths;
    engineOptions.storePath = o.store.empty() ? defaultStorePath() : o.store;
    if (o.seed) engineOptions.random = engine::makeSeededRandom(*o.seed);
    engineOptions.trace = trace.get();
    engine::Engine engine(backend, std::move(engineOptions));
    // The first screen's pictures are decoded while the host, the corner and the window come
    // up (headless runs decode nothing ahead).
    if (!o.headless) expectRoute(Route::Main);
    backend.setErrorSink([&engine](const std::string& line) { engine.log().error(line); });

    const bool scripted = script.has_value();
    // A window shows no advertisement: the host grants the unlock at once.
    const host::AdMode ads = o.ads.value_or(scripted ? host::AdMode::Off : host::AdMode::Grant);
    // Either source turns kiosk mode on, so leaving out --kiosk does not switch off one that was
    // remembered.
    const bool kiosk = o.kiosk || desktop.kiosk;
    host::DesktopHost desktopHost(engine, ads, kiosk);
#ifdef __EMSCRIPTEN__
    // A page has no end: the back key on the main screen starts the game afresh.
    desktopHost.setFreshStartOnEnd(true);
#endif
    // With --host none the desktop host still exists and still serves the corner, input and
    // drawing below. Only the game's own calls lose it: callHost traces them as not found, and web
    // addresses go straight to the platform.
    host_bridge::setHost(o.noHost ? nullptr : &desktopHost);

    // What the child met and how long the child played, beside the store.
    progress::Journal journal(progress::journalPathBeside(engine.store().path()), engine.log());
    // Hands out the address of a local, so it has to be taken back before main returns.
    progress::setJournal(&journal);

    // The grown-ups' corner: what it changes takes effect in the window and is kept for the
    // next start.
    engine::sdl::WindowLoop* window = nullptr;
    host::GrownUpsCorner::Options corner;
    // The base language is put in by hand because packs() leaves it out; the packs follow in
    // sorted order.
    corner.languages = {std::string(language::kBase)};
    for (const std::string& code : language::packs(assets)) corner.languages.push_back(code);
    corner.languageName = [&assets](const std::string& code) { return languageName(assets, code); };
#ifndef __EMSCRIPTEN__
    corner.window = true;
#endif
    corner.version = BT_VERSION;
    corner.licences = licencesText(assets);
    host::CornerSettings chosen;
    // The corner starts from what is in force now, command line included, not from what the
    // settings file holds: with --lang es and a Spanish pack it shows "es" even if another
    // language is kept.
    chosen.language = lang.code;
    chosen.volume = desktop.volume;
    chosen.muted = desktop.muted;
    chosen.fullscreen = backendOptions.fullscreen;
    chosen.kiosk = kiosk;
    chosen.dailyLimit = desktop.dailyLimit;
    // A language is kept once it is chosen in the corner (--lang and the locale are not).
    std::string keptLanguage = desktop.language;
    // Puts the values that the corner looks after into a settings record about to be saved. The
    // language comes from keptLanguage rather than from c, so a run started with --lang does not
    // change the kept choice.
    auto keep = [&](engine::sdl::DesktopSettings& d, const host::CornerSettings& c) {
        d.language = keptLanguage;
        d.kiosk = c.kiosk;
        d.dailyLimit = c.dailyLimit;
    };
    desktopHost.setUpCorner(
        std::move(corner), chosen, assets, &journal,
        [&](const host::CornerSettings& before, const host::CornerSettings& now) {
            if (window) {
                // Only what differs is passed on, so moving the volume does not also set full
                // screen again.
                if (now.volume != before.volume) window->setVolume(now.volume);
                if (now.muted != before.muted) window->setMuted(now.muted);
                if (now.fullscreen != before.fullscreen) window->setFullscreen(now.fullscreen);
            } else {
                // With no window loop only the sound can be applied at once; the other choices are
                // still recorded below.
                backend.setVolume(now.volume, now.muted);
            }
            // Has to come before keep() below, which copies keptLanguage into the record; set
            // later, the new language would miss this save.
            if (now.language != before.language) keptLanguage = now.language;
            // Starts from the live window's settings when there is one, since desktop may be
            // older, and then lays the corner's values over them.
            engine::sdl::DesktopSettings d = window ? window->settings() : desktop;
            d.volume = now.volume;
            d.muted = now.muted;
            d.fullscreen = now.fullscreen;
            keep(d, now);
            // Kept so that a later change made without a window builds on this one instead of on
            // the values from the start.
            desktop = d;
            std::string why;
            // A failed save is only logged; the change stays in force for this run.
            if (!engine::sdl::saveDesktopSettings(settingsPath, d, why)) engine.log().error(why);
            host::askPageToKeepFiles();
        });

    engine.trace().emit("language", {{"code", lang.code}});
    // Created after the engine, so the start hook finds a current engine and writes its debug
    // line. The unique_ptr takes over the object the hook returns and frees it before the engine
    // goes.
    std::unique_ptr<GameApplication> app(gameStartHook());
    int status = 0;
    // Launching builds the main scene, so the host, the journal and the corner are set up first; a
    // host call made while that scene is built would otherwise be skipped.
    if (app->applicationDidFinishLaunching()) {
        engine::sdl::RunHooks hooks;
        hooks.takeInput = [&](const engine::InputEvent& e) { return desktopHost.takeInput(e); };
        // Gives window its value. The corner's callback and the update hook captured the variable
        // by reference, so they switch to the live window from this moment and take the windowless
        // path before it.
        hooks.windowLoop = [&](engine::sdl::WindowLoop* loop) { window = loop; };
        hooks.update = [&](double dt) {
            // The M and F11 keys change the sound and full screen too.
            if (window) {
                // Reports the window's state back on each update, before the host's own update, so
                // the corner does not go on holding values that a key press has changed.
                desktopHost.noteSound(window->volume(), window->isMuted());
                desktopHost.noteFullscreen(window->isFullscreen());
            }
            desktopHost.update(dt);
            // A trace that cannot be written any more ends the run.
            if (trace && trace->failed()) engine.sceneManager().end();
        };
        hooks.drawOverlay = [&](engine::Renderer& r) { desktopHost.draw(r); };
        hooks.overlays = [&] { return desktopHost.overlays(); };
        hooks.askToClose = [&] { return desktopHost.askToClose(); };
        engine::sdl::RunOptions runOptions;
        runOptions.shotsDir = o.shots;
        // A child's window rests when nobody touches it; a script's runs at every frame, so
        // that its shots come at the frames they name, unless it asks.
        runOptions.rest.quietSpell =
            o.restAfter ? *o.restAfter : (scripted ? 0 : engine::sdl::RestRule::kQuietSpell);
        engine::sdl::RunResult result;
        if (o.headless) {
            // The script can be dereferenced here: parseOptions refuses --headless without
            // --script, and a script that fails to load has already ended the run.
            engine::sdl::ScriptPlayer player(engine, backend.fontLibrary(), *script, hooks,
                                             runOptions);
            result = player.runHeadless();
        } else {
            // A window can play a script too; a null pointer means that the player alone is in
            // control.
            result = engine::sdl::runWindow(engine, backend, scripted ? &*script : nullptr, hooks,
                                            runOptions, &desktop);
            // runWindow was given desktop by pointer and may have changed it, so the corner's
            // values are put in once more before saving. The headless branch has no such save at
            // its end.
            keep(desktop, desktopHost.cornerSettings());
            if (!engine::sdl::saveDesktopSettings(settingsPath, desktop, error))
                std::fprintf(stderr, "bramble-tots: %s\n", error.c_str());
        }
        // The run itself may have gone through to its end, but an output that could not be written
        // still has to show in the exit status.
        if (result.failedOutputs > 0) status = 1;
    } else {
        engine.trace().emit("quit");
    }
    // The host and the journal are locals reached through global pointers, so both pointers are
    // cleared before the objects go. From here callHost finds no host and only traces the call.
    host_bridge::setHost(nullptr);
    // Has to come while the journal is still alive and before the trace is closed.
    journal.keepPlayTime();
    progress::setJournal(nullptr);
    // Closed after the run and the steps above, so that a write failing this late still turns the
    // status into 1.
    if (trace && !trace->close()) {
        std::fprintf(stderr, "bramble-tots: %s\n", trace->failure().c_str());
        status = 1;
    }
    return status;
}
