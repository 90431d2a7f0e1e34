/*
 * Runs a timed stream of rising balloons and short particle bursts on a screen layer. Two delayed
 * actions start and stop a repeating timer, and each tick makes one balloon. The colour number
 * selectedBalloon ties the steps together: it is reset at the start, drawn by the first tick, and
 * read again when a touch picks the burst pictures.
 */
#include "games/parts/celebration.h"

#include <utility>
#include <vector>

#include "app/game_layer.h"
#include "app/names.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/sprite.h"

namespace {

engine::ParticleSystem* addBurst(engine::Node& layer, engine::Vec2 at, int z) {
    auto particles = engine::ParticleSystem::create(Celebration::kParticleFile);
    particles->setPosition(at);
    particles->setDuration(Celebration::kBurstEmission);
    return layer.add(std::move(particles), z);
}

}  // namespace

engine::ParticleSystem* Celebration::correctDropBurst(engine::Vec2 at) {
    engine::ParticleSystem* particles = addBurst(layer_, at, kDropBurstZ);
    playSound(kRightShapeSound);
    return particles;
}

engine::ParticleSystem* Celebration::boardBurst(const engine::Node& board) {
    return addBurst(layer_, board.getPosition(), board.getLocalZOrder() + 1);
}

void Celebration::showRightShapeParticles() {
    // The two sequences run side by side, so the 15 s count from this call, not from the first
    // balloon.
    layer_.runAction(engine::seq(engine::delay(kFirstStepDelay),
                                 engine::callFunc([this] { showLevelCompleteParticles(); })));
    layer_.runAction(
        engine::seq(engine::delay(kStopDelay), engine::callFunc([this] { stopBalloons(); })));
}

void Celebration::showLevelCompleteParticles() {
    selectedBalloon = 0;
    layer_.schedule([this] { setupSchedule(); }, kBalloonInterval, kBalloonTimer);
}

void Celebration::setupSchedule() {
    createNewBalloon();
}

void Celebration::createNewBalloon() {
    // Zero means no colour drawn yet. The mask keeps the low two bits, so a draw of 6 gives 2 + 1
    // = colour 3.
    if (selectedBalloon == 0)
        selectedBalloon = static_cast<int>(engine::engine().random().next() & 3u) + 1;
    engine::Sprite* balloon =
        balloons_.make(numberedName("balloon%d.png", selectedBalloon), scaleX_, scaleY_);
    balloons_.rise(balloon, [this](engine::Sprite* b) { balloonMoveFinished(b); });
}

void Celebration::stopBalloons() {
    // selectedBalloon keeps its value here, because balloons still in flight need it for their
    // burst frames.
    layer_.unschedule(kBalloonTimer);
}

void Celebration::balloonMoveFinished(engine::Node* balloon) {
    balloons_.remove(balloon);
}

void Celebration::balloonTouched(engine::Node* balloon) {
    balloons_.remove(balloon);
}

engine::Sprite* Celebration::balloonTouch(engine::Vec2 point) {
    engine::Sprite* balloon = balloons_.balloonAt(point);
    if (!balloon) return nullptr;
    // Colour 2 gives "balloon2_1.png" to "balloon2_5.png".
    std::vector<std::string> frames;
    for (int frame = 1; frame <= 5; ++frame)
        frames.push_back(numberedName("balloon%d_%d.png", selectedBalloon, frame));
    balloons::BalloonField::burst(balloon, std::move(frames),
                                  [this](engine::Sprite* b) { balloonTouched(b); });
    playSound(kBurstSound);
    return balloon;
}
