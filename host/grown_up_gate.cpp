#include "host/grown_up_gate.h"

#include <cmath>
#include <optional>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/trace.h"

namespace host {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr engine::Color3B kDim{0, 0, 0};
constexpr std::uint8_t kDimAlpha = 225;
constexpr float kHoldScale = 1.2f, kHeldScale = 1.1f, kCancelScale = 0.6f;
// Frame times are sums of 1/60 s: a hold of exactly three seconds must count as done.
constexpr double kTimeSlack = 1e-9;

std::string holdText(double held) {
    if (held <= 0) return "Hold for 3 seconds";
    const int left = std::max(1, static_cast<int>(std::ceil(GrownUpGate::kHoldSeconds - held)));
    return "Keep holding: " + std::to_string(left) + " s";
}

}  // namespace

struct GrownUpGate::Detail {
    explicit Detail(engine::Engine& e) : engine(e) {}

    engine::Engine& engine;
    std::string purpose;
    std::function<void()> passed;
    std::unique_ptr<engine::Node> overlay;  // null while closed
    engine::Sprite* holdButton = nullptr;
    engine::Sprite* cancelButton = nullptr;
    engine::Label* holdLabel = nullptr;
    std::optional<int> holding;      // the touch on the hold button
    std::optional<int> afterPassed;  // the touch that passed the gate, until it ends
    double held = 0;

    void trace(const char* state) {
        engine.trace().emit("gate", {{"for", purpose}, {"state", std::string(state)}});
    }

    void build(const std::string& what) {
        overlay = engine::Node::create();
        auto title = engine::Label::create("For grown-ups", kFont, 48);
        title->setPosition(384, 760);
        overlay->addChild(std::move(title));
        auto line = engine::Label::create("Hold the green button for three seconds", kFont, 28);
        line->setPosition(384, 690);
        overlay->addChild(std::move(line));
        auto purposeLine = engine::Label::create(what + ".", kFont, 28);
        purposeLine->setPosition(384, 650);
        overlay->addChild(std::move(purposeLine));
        auto hold = engine::Sprite::create("exit_yes.png");
        hold->setPosition(GrownUpGate::kHoldPlace.x, GrownUpGate::kHoldPlace.y);
        hold->setScale(kHoldScale);
        holdButton = overlay->add(std::move(hold));
        auto label = engine::Label::create(holdText(0), kFont, 30);
        label->setPosition(384, 340);
        holdLabel = overlay->add(std::move(label));
        auto cancel = engine::Sprite::create("exit_no.png");
        cancel->setPosition(GrownUpGate::kCancelPlace.x, GrownUpGate::kCancelPlace.y);
        cancel->setScale(kCancelScale);
        cancelButton = overlay->add(std::move(cancel));
        auto cancelLabel = engine::Label::create("Not now", kFont, 26);
        cancelLabel->setPosition(384, 150);
        overlay->addChild(std::move(cancelLabel));
    }

    void letGo() {
        holding.reset();
        held = 0;
        holdButton->setScale(kHoldScale);
        holdLabel->setString(holdText(0));
    }

    void close(const char* state) {
        overlay.reset();
        holdButton = cancelButton = nullptr;
        holdLabel = nullptr;
        holding.reset();
        held = 0;
        trace(state);
    }

    void touch(const engine::TouchEvent& t) {
        using engine::TouchPhase;
        const bool onHold = holdButton->getBoundingBox().containsPoint(t.location);
        switch (t.phase) {
            case TouchPhase::Began:
                if (holding) return;
                if (onHold) {
                    holding = t.id;
                    holdButton->setScale(kHeldScale);
                } else if (cancelButton->getBoundingBox().containsPoint(t.location)) {
                    close("closed");
                }
                return;
            case TouchPhase::Moved:
                if (holding == t.id && !onHold) letGo();
                return;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                if (holding == t.id) letGo();
                return;
        }
    }
};

GrownUpGate::GrownUpGate(engine::Engine& engine) : d_(std::make_unique<Detail>(engine)) {}

GrownUpGate::~GrownUpGate() = default;

void GrownUpGate::open(const std::string& purpose, const std::string& what,
                       std::function<void()> passed) {
    if (d_->overlay) return;
    d_->purpose = purpose;
    d_->passed = std::move(passed);
    d_->build(what);
    d_->trace("shown");
}

bool GrownUpGate::isOpen() const {
    return d_->overlay != nullptr;
}

bool GrownUpGate::input(const engine::InputEvent& event) {
    const auto* touch = std::get_if<engine::TouchEvent>(&event);
    if (!d_->overlay) {
        // The finger that passed the gate is still down: its end is not a tap on the game.
        if (!touch || d_->afterPassed != touch->id) return false;
        if (touch->phase == engine::TouchPhase::Ended ||
            touch->phase == engine::TouchPhase::Cancelled)
            d_->afterPassed.reset();
        return true;
    }
    if (touch) {
        d_->touch(*touch);
    } else {
        // The back key closes the gate: nothing opens.
        d_->close("closed");
    }
    return true;
}

void GrownUpGate::update(double dt) {
    if (!d_->overlay || !d_->holding) return;
    d_->held += dt;
    if (d_->held + kTimeSlack < kHoldSeconds) {
        d_->holdLabel->setString(holdText(d_->held));
        return;
    }
    d_->afterPassed = d_->holding;
    auto passed = std::move(d_->passed);
    d_->passed = nullptr;
    d_->close("passed");
    if (passed) passed();
}

void GrownUpGate::draw(engine::Renderer& renderer) {
    if (!d_->overlay) return;
    renderer.fillScreen(kDim, kDimAlpha);
    d_->engine.drawTree(*d_->overlay, renderer);
}

}  // namespace host
