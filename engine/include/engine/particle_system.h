#pragma once
// A particle emitter loaded from a particle property list, simulated once per frame.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/node.h"

namespace engine {

class PlistValue;
struct Texture;

/// The emitter description, in the common particle plist format.
struct EmitterConfig {
    int maxParticles = 0;
    double duration = -1;  // seconds; -1 emits forever
    double lifespan = 0, lifespanVariance = 0;
    double angle = 0, angleVariance = 0;  // degrees, as the file gives them
    double speed = 0, speedVariance = 0;
    Vec2 gravity;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    double startSize = 0, startSizeVariance = 0, finishSize = 0, finishSizeVariance = 0;
    float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    float finishColor[4] = {1, 1, 1, 0}, finishColorVariance[4] = {0, 0, 0, 0};
    Vec2 sourcePositionVariance;
    int emitterType = 0;  // 0 gravity, 1 radius
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees a second
    int blendSource = 770, blendDestination = 771;            // GL blend factors
    std::string textureFileName;

    /// Reads the description; nullopt (with a clear error) when it is not a dictionary, a value
    /// is of the wrong type (a number that is not one, a picture name that is not a string) or a
    /// number is out of its sane range.
    static std::optional<EmitterConfig> fromPlist(const PlistValue& root, std::string& error);
};

/// One live particle, in the system's own space.
struct Particle {
    Vec2 pos, dir;
    double radialAccel = 0, tangentialAccel = 0;
    float color[4], deltaColor[4];
    double size = 0, deltaSize = 0;
    double timeToLive = 0;
    // Radius mode: where the particle is about the emitter, in radians counter-clockwise, and
    // the turn of its picture, which keeps facing the emitter as it circles.
    double angleRadians = 0, radiansPerSecond = 0;
    double radius = 0, deltaRadius = 0;
};

/// A particle system node. It stays in its parent when it has finished (drawing nothing), unless
/// setAutoRemoveOnFinish(true).
class ParticleSystem : public Node {
  public:
    /// Loads `plistFile` through the resource path. A missing or broken file gives an empty
    /// system, never null; the fault is one error line, said once per engine.
    static std::unique_ptr<ParticleSystem> create(const std::string& plistFile);
    explicit ParticleSystem(EmitterConfig config);
    const char* kind() const override { return "particles"; }

    /// Overrides the emission duration in seconds.
    void setDuration(double seconds);
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    /// True once emission has stopped and no particle is alive.
    bool isFinished() const;
    const std::vector<Particle>& particles() const { return particles_; }
    const EmitterConfig& config() const { return config_; }
    /// The particles' picture, shared with the texture cache; null when the file names none.
    const Texture* texture() const { return texture_.get(); }
    /// Advances the simulation; called by the engine once per frame.
    void simulate(double dt);

  protected:
    void draw(Renderer& renderer, const AffineTransform& world) const override;

  private:
    void emit();
    EmitterConfig config_;
    std::vector<Particle> particles_;
    std::shared_ptr<const Texture> texture_;
    double elapsed_ = 0, emitCounter_ = 0;
    bool active_ = true, autoRemove_ = false;
};

}  // namespace engine
