/*
 * Walks a few randomly drawn animal figures across the screen over a background picture, each with
 * its sound as it sets off. start() builds the tree and the walkers; after that update() advances
 * one clock, and place() works out position, hop, blink and frame from it. A touch, a key or the
 * end of the time leads to close(), which drops tree and walkers together. input() keeps finger
 * ids so that the touch that ended the parade stays out of the game until it lifts.
 */
#include "host/animal_parade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <set>
#include <variant>
#include <vector>

#include "app/game_constants.h"
#include "app/names.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/sound.h"
#include "engine/sprite.h"
#include "engine/trace.h"
#include "games/parts/animal_figures.h"
#include "host/random_pick.h"

namespace host {

namespace {

constexpr const char* kBackground = "main_bg_ipad.png";
constexpr float kFigureScale = 0.6f;
// The animals walk from beyond the right edge to beyond the left one, on two lines.
constexpr float kStartX = 768 + 220, kEndX = -220;
constexpr std::array<float, 2> kLinesY{380, 560};
constexpr float kHop = 24;           // design units
constexpr double kHopSeconds = 0.5;  // one hop
constexpr double kBlinkCycle = 2.7;  // as the card screen's blink: show, hide, show, hide

/// The parade's tree, named in scene dumps.
class ParadeNode : public engine::Node {
  public:
    const char* className() const override { return "AnimalParade"; }
};

// Shown from 0 to 0.2 s and from 0.5 to 0.7 s of each cycle, hidden for the other 2.3 s. For t =
// 3.3, c is 0.6, so the picture shows.
bool blinkShows(double t) {
    const double c = std::fmod(t, kBlinkCycle);
    return c < 0.2 || (c >= 0.5 && c < 0.7);
}

}  // namespace

struct AnimalParade::Detail {
    explicit Detail(engine::Engine& e) : engine(e) {}

    struct Walker {
        int animal = 0;
        double start = 0;  // seconds into the parade
        float y = 0;
        bool called = false;
        BuiltFigure figure;
        std::vector<int> shown;  // picture number each part shows
    };

    engine::Engine& engine;
    std::unique_ptr<engine::Node> overlay;
    std::vector<Walker> walkers;
    std::set<int> fingers;  // touches that began on the parade, until they end
    double elapsed = 0;

    // Leaves `fingers` as it is: input() still needs it to take the rest of the touch that closed
    // the parade.
    void close(const char* why) {
        overlay.reset();
        walkers.clear();
        engine.trace().emit("parade",
                            {{"state", std::string("closed")}, {"why", std::string(why)}});
    }

    // Before the animal's start t is negative, and the clamp holds it at x = 988, beyond the right
    // edge. At t = 1, f is 0.25 and x is 988 − 302 = 686.
    void place(Walker& w) {
        const double t = elapsed - w.start;
        const double f = std::clamp(t / kCrossingSeconds, 0.0, 1.0);
        const float x = static_cast<float>(kStartX + (kEndX - kStartX) * f);
        // The absolute sine gives one arch every 0.5 s: 24 units up at t = 0.25, back on the line
        // at t = 0.5.
        const float hop =
            t > 0
                ? static_cast<float>(std::fabs(std::sin(t * std::numbers::pi / kHopSeconds))) * kHop
                : 0;
        w.figure.body->setPosition(x, w.y + hop);
        // The parts move as on the card screen, counted from the animal's start.
        const AnimalFigure& table = animalFigure(w.animal);
        for (std::size_t i = 0; i < w.figure.parts.size(); ++i) {
            const FigurePart& part = table.parts[i];
            engine::Sprite* sprite = w.figure.parts[i];
            if (part.animation == PartAnimation::Blink) {
                sprite->setVisible(t > 0 && blinkShows(t));
            } else if (part.animation == PartAnimation::Frames && t > 0) {
                const int n = part.frameCount();
                // The frames loop: with three frames of 0.2 s, t = 0.7 gives step 3, and 3 % 3 is
                // the first frame again.
                const int k = part.frames[static_cast<std::size_t>(
                    static_cast<long long>(t / part.seconds) % n)];
                if (k != w.shown[i]) {
                    w.shown[i] = k;
                    sprite->setTexture(animalPartPicture(w.animal, k));
                }
            }
        }
    }
};

AnimalParade::AnimalParade(engine::Engine& engine) : d_(std::make_unique<Detail>(engine)) {}

AnimalParade::~AnimalParade() = default;

void AnimalParade::start() {
    if (d_->overlay) return;
    d_->overlay = std::make_unique<ParadeNode>();
    d_->elapsed = 0;
    auto background = engine::Sprite::create(kBackground);
    background->setPosition(384, 512);
    d_->overlay->addChild(std::move(background));

    std::array<int, kAnimalCount> pool{};
    std::iota(pool.begin(), pool.end(), 1);
    engine::RandomSource& random = d_->engine.random();
    std::string names;
    for (int i = 0; i < kAnimals; ++i) {
        // A partial shuffle: each pick comes from the places not yet used, so no animal is drawn
        // twice.
        std::swap(pool[i], pool[i + randomBelow(random, kAnimalCount - i)]);
        Detail::Walker w;
        w.animal = pool[i];
        w.start = i * kSpacingSeconds;
        w.y = kLinesY[static_cast<std::size_t>(i % 2)];
        w.figure = buildAnimalFigure(w.animal, d_->overlay.get(), {kStartX, w.y}, kFigureScale);
        // place() looks up `shown` by part index, so the list must be filled before the first
        // call.
        for (const FigurePart& part : animalFigure(w.animal).parts) w.shown.push_back(part.picture);
        // An animal without a body is left out of the walk and the trace, and its 1.4 s slot stays
        // empty.
        if (!w.figure.body) continue;
        d_->place(w);
        names += (names.empty() ? "" : ",") + std::to_string(w.animal);
        d_->walkers.push_back(std::move(w));
    }
    d_->engine.trace().emit("parade", {{"state", std::string("shown")}, {"animals", names}});
}

bool AnimalParade::isShowing() const {
    return d_->overlay != nullptr;
}

bool AnimalParade::input(const engine::InputEvent& event) {
    const auto* touch = std::get_if<engine::TouchEvent>(&event);
    const bool ends = touch && (touch->phase == engine::TouchPhase::Ended ||
                                touch->phase == engine::TouchPhase::Cancelled);
    // With no parade up, only fingers that went down on the last one are taken; the lift forgets
    // them.
    if (!d_->overlay) {
        if (!touch || !d_->fingers.count(touch->id)) return false;
        if (ends) d_->fingers.erase(touch->id);
        return true;
    }
    if (!touch) {
        d_->close("back");
    } else if (touch->phase == engine::TouchPhase::Began) {
        d_->fingers.insert(touch->id);
        d_->close("tap");
    } else if (ends) {
        d_->fingers.erase(touch->id);
    }
    return true;
}

void AnimalParade::update(double dt) {
    if (!d_->overlay) return;
    d_->elapsed += dt;
    // The limit is 4 × 1.4 + 4 = 9.6 s; the tolerance still ends the parade when the summed steps
    // fall a rounding error short.
    if (d_->elapsed >= kSeconds - 1e-9) {
        d_->close("done");
        return;
    }
    for (Detail::Walker& w : d_->walkers) {
        // The flag plays the sound once. The first animal starts at 0, so its sound comes with the
        // first update, not from start().
        if (!w.called && d_->elapsed >= w.start) {
            w.called = true;
            d_->engine.audio().playEffect(numberedName("sound_2_%d.mp3", w.animal));
        }
        d_->place(w);
    }
}

void AnimalParade::draw(engine::Renderer& renderer) {
    if (!d_->overlay) return;
    d_->engine.drawTree(*d_->overlay, renderer);
}

const engine::Node* AnimalParade::overlay() const {
    return d_->overlay.get();
}

}  // namespace host
