#include "host/desktop_host.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "app/language.h"
#include "app/progress_journal.h"
#include "app/route.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/resources.h"
#include "engine/scene_manager.h"
#include "engine/sound.h"
#include "engine/trace.h"
#include "host/animal_parade.h"
#include "host/grown_up_gate.h"
#include "host/page_calls.h"
#include "host/rest_screen.h"

namespace host {

namespace {

/// How long a simulated advertisement stays up, in seconds.
constexpr double kAdSeconds = 3.0;
constexpr const char* kFont = "DejaVu Sans";
constexpr engine::Color3B kDim{0, 0, 0};
constexpr std::uint8_t kDimAlpha = 210;

enum class Kind { None, Unlock };

std::string countdownText(double remaining) {
    const int seconds = std::max(1, static_cast<int>(std::ceil(remaining)));
    return uiText("ad.countdown", {{"seconds", std::to_string(seconds)}});
}

}  // namespace

struct DesktopHost::Detail {
    Detail(engine::Engine& e, AdMode m, bool k)
        : engine(e),
          mode(m),
          kiosk(k),
          gate(e),
          parade(e),
          corner(std::make_unique<GrownUpsCorner>(e, GrownUpsCorner::Options{})),
          rest(e) {
        settings.kiosk = k;
    }

    engine::Engine& engine;
    AdMode mode;
    bool kiosk;
    bool freshStart = false;
    GrownUpGate gate;
    AnimalParade parade;
    bool cached = false;
    Kind showing = Kind::None;
    double remaining = 0;
    std::unique_ptr<engine::Node> overlay;
    engine::Label* countdown = nullptr;
    std::unique_ptr<GrownUpsCorner> corner;
    RestScreen rest;
    CornerSettings settings;
    std::string assets;
    progress::Journal* journal = nullptr;
    ApplySettings apply;
    // The day a grown-up let the child play on past the limit.
    std::optional<std::chrono::sys_days> playOnDay;

    void openCorner() {
        corner->open(settings, journal, [this](const CornerSettings& now) { changed(now); });
    }

    void changed(const CornerSettings& now) {
        const CornerSettings before = settings;
        settings = now;
        kiosk = now.kiosk;
        if (now.language != before.language) switchLanguage(now.language);
        if (apply) apply(before, now);
    }

    // The new language at once: its pack first on the search path, and the game back on its
    // main screen. The browser's page starts the game again in it instead.
    void switchLanguage(const std::string& code) {
        if (askPageToSwitchLanguage(code)) return;
        engine.resources().setSearchPaths(language::choose(assets, code, false).searchPaths);
        engine.trace().emit("language", {{"code", code}});
        engine.audio().stopAllEffects();
        openRoute(Route::Main);
    }

    bool playTimeUsedUp() const {
        if (!journal || settings.dailyLimit <= 0) return false;
        if (playOnDay && *playOnDay == journal->today()) return false;
        return journal->secondsToday() >= settings.dailyLimit * 60.0;
    }

    // Play time counts while the game itself is on the screen; at the limit the game goes to its
    // main screen, quiet, under the rest screen, until the next day or a grown-up.
    void countPlayTime(double dt) {
        if (!journal) return;
        const bool covered =
            corner->isOpen() || rest.isShown() || gate.isOpen() || showing != Kind::None;
        if (!covered) journal->addPlayTime(dt);
        if (rest.isShown() && !playTimeUsedUp()) {
            rest.hide();
        } else if (!rest.isShown() && !corner->isOpen() && playTimeUsedUp()) {
            engine.audio().stopAllEffects();
            openRoute(Route::Main);
            rest.show([this] {
                gate.open("rest", uiText("gate.for.rest"), [this] {
                    playOnDay = journal->today();
                    rest.hide();
                });
            });
        }
    }

    bool onMainScreen() const { return runningRoute() == Route::Main; }

    // A new game from its start: the globals as at launch and a new main screen.
    void startAfresh() {
        engine.trace().emit("restart");
        resetSharedState();
        engine.sceneManager().replaceScene(routeScene(Route::Main));
    }

    void grantUnlock() {
        engine.store().setBool(host_bridge::kAllowApplovin, true);
        engine.store().flush();
    }

    // The overlay is a small tree of its own, drawn over the game after each frame; the screen
    // behind is dimmed with a full-screen fill.
    void show(Kind kind) {
        if (showing != Kind::None) return;
        showing = kind;
        remaining = kAdSeconds;
        overlay = engine::Node::create();
        auto title = engine::Label::create(uiText("ad.title"), kFont, 44);
        title->setPosition(384, 600);
        overlay->addChild(std::move(title));
        auto note = engine::Label::create(uiText("ad.note"), kFont, 22);
        note->setPosition(384, 540);
        overlay->addChild(std::move(note));
        auto count = engine::Label::create(countdownText(remaining), kFont, 36);
        count->setPosition(384, 460);
        countdown = overlay->add(std::move(count));
        traceAd("shown");
    }

    void traceAd(const char* state) {
        engine.trace().emit("ad", {{"kind", std::string("unlock")}, {"state", std::string(state)}});
    }

    void close() {
        const Kind was = showing;
        showing = Kind::None;
        countdown = nullptr;
        overlay.reset();
        traceAd("closed");
        if (was == Kind::Unlock) grantUnlock();
    }
};

DesktopHost::DesktopHost(engine::Engine& engine, AdMode mode, bool kiosk)
    : d_(std::make_unique<Detail>(engine, mode, kiosk)) {}

DesktopHost::~DesktopHost() {
    if (host_bridge::host() == this) host_bridge::setHost(nullptr);
}

bool DesktopHost::callStatic(const std::string& className, const std::string& method,
                             const std::string& signature) {
    if (className != host_bridge::kHostClass || signature != host_bridge::kSignature) return false;
    if (method == "cacheInterstitial") {
        d_->cached = true;
        return true;
    }
    if (method == "showInterstitial") {
        // There is no advertisement network on a desktop: nothing is shown.
        d_->cached = false;
        return true;
    }
    if (method == "ApplovinInterstitial") {
        switch (d_->mode) {
            case AdMode::Simulate:
                d_->show(Kind::Unlock);
                break;
            case AdMode::Grant:
                d_->grantUnlock();
                break;
            case AdMode::Off:
                break;
        }
        return true;
    }
    return false;
}

void DesktopHost::handleLinkText(const std::string& text) {
    // The video button: an animal parade where a phone would show a video advertisement.
    if (text == "Applovin_Inter") d_->parade.start();
}

bool DesktopHost::openWebPage(const std::string& url) {
    if (url == host_bridge::developerPageUrl()) {
        // The developer page's link opens the grown-ups' corner, in kiosk mode too.
        Detail* d = d_.get();
        d_->gate.open("corner", uiText("gate.for.corner"), [d] { d->openCorner(); });
        return true;
    }
    if (d_->kiosk) {
        d_->engine.trace().emit("gate",
                                {{"for", std::string("link")}, {"state", std::string("off")}});
        return true;
    }
    engine::Engine& e = d_->engine;
    d_->gate.open("link", uiText("gate.for.link"), [&e, url] { e.platform().openLink(url); });
    return true;
}

bool DesktopHost::isShowingAd() const {
    return d_->showing != Kind::None;
}

bool DesktopHost::isShowingGate() const {
    return d_->gate.isOpen();
}

GrownUpGate& DesktopHost::gate() {
    return d_->gate;
}

bool DesktopHost::isShowingParade() const {
    return d_->parade.isShowing();
}

bool DesktopHost::takeInput(const engine::InputEvent& event) {
    if (isShowingAd()) return true;
    if (d_->parade.input(event)) return true;
    if (d_->gate.input(event)) return true;
    if (d_->corner->input(event)) return true;
    if (d_->rest.input(event)) return true;
    const auto* key = std::get_if<engine::KeyReleasedEvent>(&event);
    if (!key || (!d_->kiosk && !d_->freshStart) || !d_->onMainScreen()) return false;
    // The main screen quits on the back key. In kiosk mode a grown-up confirms first; then the
    // key goes on to the screen, which ends the game as it always does, or, where a game never
    // ends (the browser), a fresh game starts.
    Detail* d = d_.get();
    const engine::KeyReleasedEvent back = *key;
    auto leave = [d, back] {
        if (d->freshStart)
            d->startAfresh();
        else
            d->engine.pushInput(back);
    };
    if (d_->kiosk)
        d_->gate.open("quit", uiText("kiosk.quit"), leave);
    else
        leave();
    return true;
}

bool DesktopHost::askToClose() {
    if (!d_->kiosk) return false;
    engine::Engine& e = d_->engine;
    d_->gate.open("quit", uiText("kiosk.quit"), [&e] { e.sceneManager().end(); });
    return true;
}

void DesktopHost::setFreshStartOnEnd(bool on) {
    d_->freshStart = on;
}

std::vector<const engine::Node*> DesktopHost::overlays() const {
    std::vector<const engine::Node*> out;
    if (const engine::Node* rest = d_->rest.tree()) out.push_back(rest);
    if (const engine::Node* corner = d_->corner->tree()) out.push_back(corner);
    if (const engine::Node* parade = d_->parade.overlay()) out.push_back(parade);
    if (const engine::Node* gate = d_->gate.overlay()) out.push_back(gate);
    if (d_->overlay) out.push_back(d_->overlay.get());
    return out;
}

void DesktopHost::update(double dt) {
    d_->gate.update(dt);
    d_->parade.update(dt);
    d_->countPlayTime(dt);
    if (d_->showing == Kind::None) return;
    d_->remaining -= dt;
    if (d_->remaining <= 0) {
        d_->close();
        return;
    }
    d_->countdown->setString(countdownText(d_->remaining));
}

void DesktopHost::draw(engine::Renderer& renderer) {
    d_->rest.draw(renderer);
    d_->corner->draw(renderer);
    d_->parade.draw(renderer);
    d_->gate.draw(renderer);
    if (d_->showing == Kind::None) return;
    renderer.fillScreen(kDim, kDimAlpha);
    d_->engine.drawTree(*d_->overlay, renderer);
}

void DesktopHost::setUpCorner(GrownUpsCorner::Options options, const CornerSettings& settings,
                              std::string assets, progress::Journal* journal, ApplySettings apply) {
    d_->corner = std::make_unique<GrownUpsCorner>(d_->engine, std::move(options));
    d_->settings = settings;
    d_->kiosk = settings.kiosk;
    d_->assets = std::move(assets);
    d_->journal = journal;
    d_->apply = std::move(apply);
}

bool DesktopHost::isShowingCorner() const {
    return d_->corner->isOpen();
}

bool DesktopHost::isResting() const {
    return d_->rest.isShown();
}

const CornerSettings& DesktopHost::cornerSettings() const {
    return d_->settings;
}

void DesktopHost::noteSound(int volume, bool muted) {
    d_->settings.volume = volume;
    d_->settings.muted = muted;
}

void DesktopHost::noteFullscreen(bool on) {
    d_->settings.fullscreen = on;
}

}  // namespace host
