#pragma once
// Shared pieces of the card tests: a headless run with the card screen, virtual time measured
// from the moment the screen was made, and a renderer that records what is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/host_bridge.h"
#include "app/shared_state.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "games/card_level.h"
#include "tests/support/screen_fixture.h"

namespace cards_test {

/// One drawn picture: its name and where its centre landed in design space.
struct Drawn {
    std::string picture;
    engine::Vec2 centre;
};

/// Records the pictures of one frame in drawing order.
class RecordingRenderer : public engine::Renderer {
  public:
    void beginFrame() override { drawn.clear(); }
    void drawPicture(const engine::Texture& texture, const engine::AffineTransform& world,
                     std::uint8_t, engine::Color3B) override {
        drawn.push_back(
            {texture.name, world.apply(engine::Vec2{static_cast<float>(texture.width) / 2.0f,
                                                    static_cast<float>(texture.height) / 2.0f})});
    }
    void drawLabel(const engine::Label&, const engine::AffineTransform&, std::uint8_t) override {}
    void drawParticles(const engine::ParticleSystem&, const engine::AffineTransform&) override {}
    void fillScreen(engine::Color3B, std::uint8_t) override {}
    void endFrame() override {}

    std::vector<Drawn> drawn;
};

/// A fresh process with the card screen about to be opened.
class CardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSharedState();
        host_bridge::setHost(nullptr);
    }

    /// Opens a card screen for `animal` and runs its first frame.
    card_level* open(int animal) {
        card_int = animal;
        start_ = h.now();
        bt_test::openScreen(h, Route::Cards);
        return card();
    }

    /// The running card screen, or null when another screen runs.
    card_level* card() const {
        auto* scene = h_engine().sceneManager().getRunningScene();
        if (!scene) return nullptr;
        for (auto* child : scene->getChildren())
            if (auto* c = dynamic_cast<card_level*>(child)) return c;
        return nullptr;
    }

    /// Runs virtual time up to `t` seconds after the screen was opened.
    /// A moment already passed by more than a frame is a fault of the test: what it then
    /// checks belongs to a later moment.
    void at(double t) {
        const double left = start_ + t - h.now();
        if (left < -0.02) ADD_FAILURE() << "at(" << t << ") called " << -left << " s too late";
        if (left > 0) h.advance(left);
    }
    /// Restarts the clock of `at` (a new screen was made now).
    void restartClock() { start_ = h.now(); }

    void tap(const engine::Node* node) { h.tap(engine::headless::worldCentre(node)); }
    /// A quick press: began, one frame, ended, one frame.
    void press(const engine::Node* node) {
        const engine::Vec2 p = engine::headless::worldCentre(node);
        h.touchBegan(p);
        h.frames(1);
        h.touchEnded(p);
        h.frames(1);
    }

    /// Sounds played since the last clearTrace.
    std::vector<std::string> sounds() const { return h.soundsPlayed(); }
    bool played(const std::string& name) const {
        auto s = sounds();
        return std::find(s.begin(), s.end(), name) != s.end();
    }

    engine::Engine& h_engine() const { return const_cast<engine::headless::Harness&>(h).engine(); }

    engine::headless::Harness h{bt_test::gameOptions()};
    double start_ = 0;
};

inline float angleMod360(float a) {
    float r = std::fmod(a, 360.0f);
    return r < 0 ? r + 360.0f : r;
}

}  // namespace cards_test
