#include "host/desktop_host.h"

#include <cmath>

#include "app/route.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/key_value_store.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/scene_manager.h"
#include "engine/trace.h"
#include "host/grown_up_gate.h"

namespace host {

namespace {

/// How long a simulated advertisement stays up, in seconds.
constexpr double kAdSeconds = 3.0;
constexpr const char* kFont = "DejaVu Sans";
constexpr engine::Color3B kDim{0, 0, 0};
constexpr std::uint8_t kDimAlpha = 210;

enum class Kind { None, Unlock, Video };

const char* kindName(Kind kind) {
    return kind == Kind::Unlock ? "unlock" : "video";
}

std::string countdownText(double remaining) {
    const int seconds = std::max(1, static_cast<int>(std::ceil(remaining)));
    return "Closes in " + std::to_string(seconds) + " s";
}

}  // namespace

struct DesktopHost::Detail {
    Detail(engine::Engine& e, AdMode m, bool k) : engine(e), mode(m), kiosk(k), gate(e) {}

    engine::Engine& engine;
    AdMode mode;
    bool kiosk;
    GrownUpGate gate;
    bool cached = false;
    Kind showing = Kind::None;
    double remaining = 0;
    std::unique_ptr<engine::Node> overlay;
    engine::Label* countdown = nullptr;

    bool onMainScreen() const { return runningRoute() == Route::Main; }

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
        const char* heading =
            kind == Kind::Unlock ? "Simulated advertisement" : "Simulated video advertisement";
        auto title = engine::Label::create(heading, kFont, 44);
        title->setPosition(384, 600);
        overlay->addChild(std::move(title));
        auto note =
            engine::Label::create("Desktop stand-in: no real advertisement is shown", kFont, 22);
        note->setPosition(384, 540);
        overlay->addChild(std::move(note));
        auto count = engine::Label::create(countdownText(remaining), kFont, 36);
        count->setPosition(384, 460);
        countdown = overlay->add(std::move(count));
        traceAd(kind, "shown");
    }

    void traceAd(Kind kind, const char* state) {
        engine.trace().emit("ad",
                            {{"kind", std::string(kindName(kind))}, {"state", std::string(state)}});
    }

    void close() {
        const Kind was = showing;
        showing = Kind::None;
        countdown = nullptr;
        overlay.reset();
        traceAd(was, "closed");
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
    if (text == "Applovin_Inter" && d_->mode == AdMode::Simulate) d_->show(Kind::Video);
}

bool DesktopHost::openWebPage(const std::string& url) {
    if (d_->kiosk) {
        d_->engine.trace().emit("gate",
                                {{"for", std::string("link")}, {"state", std::string("off")}});
        return true;
    }
    engine::Engine& e = d_->engine;
    d_->gate.open("link", "to open a web page", [&e, url] { e.platform().openLink(url); });
    return true;
}

bool DesktopHost::isShowingAd() const {
    return d_->showing != Kind::None;
}

bool DesktopHost::isShowingGate() const {
    return d_->gate.isOpen();
}

bool DesktopHost::takeInput(const engine::InputEvent& event) {
    if (isShowingAd()) return true;
    if (d_->gate.input(event)) return true;
    const auto* key = std::get_if<engine::KeyReleasedEvent>(&event);
    if (!key || !d_->kiosk || !d_->onMainScreen()) return false;
    // The main screen quits on the back key: in kiosk mode a grown-up confirms first, and the
    // key then goes on to the screen, which ends the game as it always does.
    engine::Engine& e = d_->engine;
    const engine::KeyReleasedEvent back = *key;
    d_->gate.open("quit", "to leave the game", [&e, back] { e.pushInput(back); });
    return true;
}

void DesktopHost::update(double dt) {
    d_->gate.update(dt);
    if (d_->showing == Kind::None) return;
    d_->remaining -= dt;
    if (d_->remaining <= 0) {
        d_->close();
        return;
    }
    d_->countdown->setString(countdownText(d_->remaining));
}

void DesktopHost::draw(engine::Renderer& renderer) {
    d_->gate.draw(renderer);
    if (d_->showing == Kind::None) return;
    renderer.fillScreen(kDim, kDimAlpha);
    d_->engine.drawTree(*d_->overlay, renderer);
}

}  // namespace host
