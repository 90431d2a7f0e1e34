/*
 * Runs particle systems through their life: loading from a property list, emitting, finishing and,
 * on request, leaving the scene. The emitter helper supplies a valid property list that tests
 * write to a file or parse directly, with extra keys to spoil or extend it. Time moves only
 * through the harness's advance, so the checks rest on the lifespan of 0.5 s with a variance of
 * 0.1 s, meaning 0.4 to 0.6 s for each particle.
 */
#include "engine/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/property_list.h"
#include "fixtures.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

namespace {
// The extra text goes last in the dict, so a key that is already in the list appears a second
// time, after the standard one.
std::string emitter(const std::string& extra = "", int maxParticles = 50) {
    return R"(<plist><dict>
      <key>maxParticles</key><integer>)" +
           std::to_string(maxParticles) + R"(</integer>
      <key>duration</key><real>-1</real>
      <key>particleLifespan</key><real>0.5</real>
      <key>particleLifespanVariance</key><real>0.1</real>
      <key>angle</key><real>90</real><key>angleVariance</key><real>30</real>
      <key>speed</key><real>200</real><key>speedVariance</key><real>20</real>
      <key>gravityx</key><real>0</real><key>gravityy</key><real>-300</real>
      <key>startParticleSize</key><real>20</real><key>finishParticleSize</key><real>4</real>
      <key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>
      <key>finishColorAlpha</key><real>0</real>
      <key>sourcePositionVariancex</key><real>10</real>
      <key>emitterType</key><real>0</real>
      <key>textureFileName</key><string>spark.png</string>)" +
           extra + "</dict></plist>";
}

struct ParticleTest : ::testing::Test {
    // The name must match textureFileName in the emitter text, or the texture can't be found.
    ParticleTest() : stage(dir) { fixtures::writePng(dir.file("spark.png"), 8, 8); }
    TempDir dir;
    Stage stage;
};
}  // namespace

TEST_F(ParticleTest, BurstWithOverriddenDurationFinishesWhenTheLastParticleDies) {
    fixtures::writeFile(dir.file("fruit.plist"), emitter());
    auto* p = stage.layer->add(ParticleSystem::create("fruit.plist"), 1002);
    EXPECT_TRUE(stage.harness.errors().empty());
    EXPECT_EQ(p->config().maxParticles, 50);
    ASSERT_NE(p->texture(), nullptr);
    EXPECT_FALSE(p->texture()->placeholder);
    // Replaces the file's -1. Emission now ends at 0.3 s, so the checks at 0.2, 0.4 and 1.0 s fall
    // during emission, after it with particles left, and after the last death, at 0.9 s at the
    // latest.
    p->setDuration(0.3);
    stage.harness.advance(0.2);
    EXPECT_FALSE(p->particles().empty());
    EXPECT_LE(p->particles().size(), 50u);
    EXPECT_FALSE(p->isFinished());
    stage.harness.advance(0.2);  // emission over, particles still alive
    EXPECT_FALSE(p->isFinished());
    stage.harness.advance(0.6);  // every particle has lived at most 0.6 s
    EXPECT_TRUE(p->particles().empty());
    EXPECT_TRUE(p->isFinished());
    EXPECT_EQ(p->getParent(), stage.layer);  // stays unless asked to go

    fixtures::RecordingRenderer r;
    stage.harness.drawFrame(r);
    // The finished system is still in the layer but draws nothing.
    EXPECT_TRUE(r.drawn.empty());
}

TEST_F(ParticleTest, AutoRemoveAndNoSimulationOutsideTheRunningScene) {
    fixtures::writeFile(dir.file("fruit.plist"), emitter());
    auto loose = ParticleSystem::create("fruit.plist");
    loose->setDuration(0.1);
    stage.harness.advance(0.5);
    // Half a second passes, well beyond the duration of 0.1 s, yet nothing was emitted, since the
    // system isn't in the scene.
    EXPECT_TRUE(loose->particles().empty());
    loose->setAutoRemoveOnFinish(true);
    // Taken while the loose system already exists, so the count includes it. That is why the end
    // value is one lower and not equal.
    const std::size_t before = Engine::liveNodeCount();
    stage.layer->addChild(std::move(loose));
    stage.harness.advance(0.05);
    // At 0.05 s it is still emitting and must not have been removed.
    EXPECT_EQ(stage.layer->getChildren().size(), 1u);
    // Emission ends at 0.1 s and the last particle dies by 0.7 s, so this step covers the finish
    // and the removal.
    stage.harness.advance(1);
    EXPECT_TRUE(stage.layer->getChildren().empty());
    EXPECT_EQ(Engine::liveNodeCount(), before - 1);
}

TEST_F(ParticleTest, MissingOrHostileFileGivesAnEmptyFinishedSystemAndOneError) {
    fixtures::writeFile(dir.file("huge.plist"), emitter("", 2000000000));
    fixtures::writeFile(dir.file("broken.plist"), "<plist><dict><key>maxParticles</key>");
    // The text nan stands where a number is expected.
    fixtures::writeFile(dir.file("nan.plist"),
                        emitter("<key>tangentialAcceleration</key><string>nan</string>"));
    // Well-formed, but the root is an array and not a dict.
    fixtures::writeFile(dir.file("array.plist"), "<plist><array/></plist>");
    for (const char* name :
         {"none.plist", "huge.plist", "broken.plist", "nan.plist", "array.plist"}) {
        // Cleared for each file, so that the count of one below belongs to this file alone.
        stage.harness.errors().clear();
        // create still returns a usable node on failure, so callers can add it without a check.
        auto* p = stage.layer->add(ParticleSystem::create(name));
        EXPECT_TRUE(p->isFinished()) << name;
        // Has to stop the test on a mismatch, because the next line reads the first entry.
        ASSERT_EQ(stage.harness.errors().size(), 1u) << name;
        EXPECT_NE(stage.harness.errors()[0].find(name), std::string::npos);
        stage.harness.advance(0.2);
        EXPECT_TRUE(p->particles().empty());
    }
}

TEST_F(ParticleTest, RadiusEmitterKeepsParticlesOnTheirCircle) {
    std::string error;
    auto root = parsePropertyList(emitter("<key>emitterType</key><integer>1</integer>"
                                          "<key>maxRadius</key><real>100</real>"
                                          "<key>minRadius</key><real>100</real>"
                                          "<key>rotatePerSecond</key><real>90</real>"),
                                  error);
    ASSERT_TRUE(root);
    // The later emitterType wins? No: a dict keeps the first; build the config directly instead.
    auto config = EmitterConfig::fromPlist(*root, error);
    ASSERT_TRUE(config) << error;
    // The parsed config still has the standard 0 here, as the first emitterType is the one kept.
    config->emitterType = 1;
    // The standard text spreads the source by 10 in x, which would shift particles off a circle
    // around the origin.
    config->sourcePositionVariance = {};
    auto* p = stage.layer->add(std::make_unique<ParticleSystem>(*config));
    stage.harness.advance(0.2);
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(p->particles().empty());
    // Both radii are 100, so the distance from the origin stays the same at any age while the
    // particle turns.
    for (const Particle& q : p->particles()) EXPECT_NEAR(std::hypot(q.pos.x, q.pos.y), 100, 1e-2);
}
