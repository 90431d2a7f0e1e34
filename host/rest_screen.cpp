/*
 * Covers the game with a night picture and swallows its input until the overlay is taken away. The
 * node tree is itself the shown state: show builds it, hide destroys it, and drawing, input and
 * the scene dump all look at the same pointer. A touch that begins on the grown-ups' button is
 * remembered by its id, and the stored callback runs when that same touch finishes on the button.
 * Nothing here closes the screen after the callback; that takes a call to hide.
 */
#include "host/rest_screen.h"

#include <array>
#include <optional>

#include "app/game_constants.h"
#include "app/texts.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/trace.h"

namespace host {

namespace {

constexpr const char* kFont = "DejaVu Sans";
// The day's pictures, dimmed to a night.
constexpr engine::Color3B kNight{70, 80, 140};
constexpr engine::Color3B kSleeping{125, 125, 175};
constexpr engine::Color3B kMoonlight{250, 240, 190};
constexpr engine::Color3B kPale{235, 235, 255};
// Where the animals of "animals.png" sleep, and where the stars shine.
constexpr std::array<engine::Vec2, 5> kSnores = {
    {{150, 520}, {300, 470}, {420, 430}, {560, 470}, {660, 540}}};
constexpr std::array<engine::Vec2, 6> kStars = {
    {{90, 960}, {250, 900}, {420, 975}, {560, 910}, {690, 970}, {330, 850}}};
constexpr engine::Size kGrownUpBox{120, 120};

}  // namespace

struct RestScreen::Detail {
    explicit Detail(engine::Engine& e) : engine(e) {}
    engine::Engine& engine;
    std::unique_ptr<engine::Node> overlay;
    std::function<void()> grownUp;
    // Id of the touch that began on the button, empty when there is none; while it is set, a
    // second finger cannot start a press.
    std::optional<int> pressed;

    // Needs overlay to exist. The tree owns the sprite, so the returned pointer is dead once hide
    // drops the tree.
    engine::Sprite* picture(const char* file, engine::Vec2 at, float scale, engine::Color3B tint) {
        auto s = engine::Sprite::create(file);
        s->setPosition(at);
        s->setScale(scale);
        s->setColor(tint);
        return overlay->add(std::move(s));
    }

    void text(const std::string& line, engine::Vec2 at, float size, engine::Color3B color) {
        auto l = engine::Label::create(line, kFont, size, {700, 0});
        l->setPosition(at);
        l->setColor(color);
        overlay->addChild(std::move(l), 2);
    }

    void build() {
        overlay = engine::Node::create();
        picture("play_bg_ipad.png", {kDesignWidth / 2, kDesignHeight / 2}, 1, kNight);
        for (engine::Vec2 at : kStars) picture("fruit_particle.png", at, 0.8f, kMoonlight);
        picture("animals.png", {378, 361}, 1, kSleeping);
        for (engine::Vec2 at : kSnores) text("z Z z", at, 26, kPale);
        text(uiText("rest.title"), {384, 780}, 48, kPale);
        text(uiText("rest.line"), {384, 700}, 28, kPale);
        engine::Sprite* button = picture("Setting_1.png", kGrownUpPlace, 0.8f, kSleeping);
        button->setOpacity(200);
        text(uiText("gate.title"), {kGrownUpPlace.x - 20, kGrownUpPlace.y - 50}, 14, kPale);
    }

    bool onGrownUp(engine::Vec2 p) const {
        // The box is centred on the button: 704 and 64 with half a side of 60 give x 644 to 764
        // and y 4 to 124, whatever the picture's own scale.
        return engine::Rect(kGrownUpPlace.x - kGrownUpBox.width / 2,
                            kGrownUpPlace.y - kGrownUpBox.height / 2, kGrownUpBox.width,
                            kGrownUpBox.height)
            .containsPoint(p);
    }
};

RestScreen::RestScreen(engine::Engine& engine) : d_(std::make_unique<Detail>(engine)) {}

RestScreen::~RestScreen() = default;

void RestScreen::show(std::function<void()> grownUp) {
    d_->grownUp = std::move(grownUp);
    // A repeated call while shown only swaps the callback: no second tree and no second trace
    // entry.
    if (d_->overlay) return;
    d_->build();
    d_->engine.trace().emit("rest", {{"state", std::string("shown")}});
}

void RestScreen::hide() {
    if (!d_->overlay) return;
    d_->overlay.reset();
    // Input is ignored while hidden, so the end of a held touch would go unseen; a kept id would
    // then block new presses after the next show.
    d_->pressed.reset();
    d_->engine.trace().emit("rest", {{"state", std::string("closed")}});
}

bool RestScreen::isShown() const {
    return d_->overlay != nullptr;
}

bool RestScreen::input(const engine::InputEvent& event) {
    if (!d_->overlay) return false;
    const auto* t = std::get_if<engine::TouchEvent>(&event);
    if (!t) return true;  // the back key changes nothing here
    switch (t->phase) {
        case engine::TouchPhase::Began:
            if (!d_->pressed && d_->onGrownUp(t->location)) d_->pressed = t->id;
            break;
        case engine::TouchPhase::Moved:
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Cancelled:
            // An empty optional equals no id, so the end of a touch that began elsewhere stops
            // here.
            if (d_->pressed != t->id) break;
            // Cleared before the callback, which may itself call hide or show.
            d_->pressed.reset();
            if (d_->onGrownUp(t->location) && d_->grownUp) d_->grownUp();
            break;
    }
    return true;
}

void RestScreen::draw(engine::Renderer& renderer) {
    if (d_->overlay) d_->engine.drawTree(*d_->overlay, renderer);
}

const engine::Node* RestScreen::tree() const {
    return d_->overlay.get();
}

}  // namespace host
