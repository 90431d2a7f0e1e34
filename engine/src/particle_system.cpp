/*
 * Runs particle effects: settings are read from a property list, particles are emitted at a steady
 * rate, and each moves by its own values until its time runs out. A missing or broken file gives
 * an empty, inactive system and a logged error instead of a null result. Each simulate step emits
 * first and then moves the whole pool, so new particles move in the step that made them. Positions
 * are relative to the emitter, and the random spread is drawn once, at emission.
 */
#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/property_list.h"
#include "engine/resources.h"
#include "engine/texture_cache.h"
#include "engine_detail.h"

namespace engine {

namespace {

constexpr int kMaxParticles = 10000;
constexpr double kPi = 3.14159265358979323846;

// A number may be written as an integer, a real or a string holding one ("12", "0.5").
bool isNumber(const PlistValue& v) {
    using T = PlistValue::Type;
    if (v.type() == T::Integer || v.type() == T::Real) return true;
    if (v.type() != T::String) return false;
    const char* text = v.text().c_str();
    char* end = nullptr;
    std::strtod(text, &end);
    // Only a leading number is required, so "12px" passes while "px" does not.
    return end != text;
}

// Reads numbers and remembers whether any failed. After a failure it carries on with fallbacks, so
// fromPlist can read every field and test ok once. It only refers to root and error, which must
// outlive it.
struct Reader {
    const PlistValue& root;
    std::string& error;
    bool ok = true;

    // A number from the file, which must be finite and within [lo, hi].
    double num(const char* key, double fallback, double lo, double hi) {
        const PlistValue* v = root.find(key);
        if (!v) return fallback;
        if (!isNumber(*v)) {
            // Only the first failure writes its message; later ones leave it in place.
            if (ok) error = std::string("\"") + key + "\" is not a number";
            ok = false;
            return fallback;
        }
        const double d = plistReal(v);
        // NaN fails both comparisons, so the range test alone would let it through.
        if (!std::isfinite(d) || d < lo || d > hi) {
            if (ok) error = std::string("\"") + key + "\" is out of range";
            ok = false;
            return fallback;
        }
        return d;
    }
};

}  // namespace

std::optional<EmitterConfig> EmitterConfig::fromPlist(const PlistValue& root, std::string& error) {
    if (!root.isDict()) {
        error = "the particle file's root is not a dictionary";
        return std::nullopt;
    }
    Reader r{root, error};
    EmitterConfig c;
    constexpr double big = 1e6, time = 3600, deg = 1e5;
    // The range is checked before the cast, which keeps the conversion to int defined; fractions
    // are cut, so 50.9 becomes 50.
    c.maxParticles = int(r.num("maxParticles", 0, 0, kMaxParticles));
    c.duration = r.num("duration", -1, -1, time);
    // Any negative duration means endless, so -0.5 is stored as -1.
    if (c.duration < 0) c.duration = -1;
    c.lifespan = r.num("particleLifespan", 0, 0, time);
    c.lifespanVariance = r.num("particleLifespanVariance", 0, 0, time);
    c.angle = r.num("angle", 0, -deg, deg);
    c.angleVariance = r.num("angleVariance", 0, -deg, deg);
    c.speed = r.num("speed", 0, -big, big);
    c.speedVariance = r.num("speedVariance", 0, -big, big);
    c.gravity =
        Vec2{float(r.num("gravityx", 0, -big, big)), float(r.num("gravityy", 0, -big, big))};
    c.radialAcceleration = r.num("radialAcceleration", 0, -big, big);
    c.radialAccelVariance = r.num("radialAccelVariance", 0, -big, big);
    c.tangentialAcceleration = r.num("tangentialAcceleration", 0, -big, big);
    c.tangentialAccelVariance = r.num("tangentialAccelVariance", 0, -big, big);
    c.startSize = r.num("startParticleSize", 0, 0, 10000);
    c.startSizeVariance = r.num("startParticleSizeVariance", 0, 0, 10000);
    // Negative values are allowed here because emit takes them as keeping the start size.
    c.finishSize = r.num("finishParticleSize", 0, -1, 10000);
    c.finishSizeVariance = r.num("finishParticleSizeVariance", 0, 0, 10000);
    static const char* const parts[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        const std::string p = parts[i];
        // The range is wider than 0 to 1 because emit clamps the colour after adding the variance.
        c.startColor[i] = float(r.num(("startColor" + p).c_str(), c.startColor[i], -1, 2));
        c.startColorVariance[i] = float(r.num(("startColorVariance" + p).c_str(), 0, -1, 2));
        c.finishColor[i] = float(r.num(("finishColor" + p).c_str(), c.finishColor[i], -1, 2));
        c.finishColorVariance[i] = float(r.num(("finishColorVariance" + p).c_str(), 0, -1, 2));
    }
    c.sourcePositionVariance = Vec2{float(r.num("sourcePositionVariancex", 0, -big, big)),
                                    float(r.num("sourcePositionVariancey", 0, -big, big))};
    c.emitterType = int(r.num("emitterType", 0, 0, 1));
    c.maxRadius = r.num("maxRadius", 0, -big, big);
    c.maxRadiusVariance = r.num("maxRadiusVariance", 0, -big, big);
    c.minRadius = r.num("minRadius", 0, -big, big);
    c.rotatePerSecond = r.num("rotatePerSecond", 0, -deg, deg);
    c.rotatePerSecondVariance = r.num("rotatePerSecondVariance", 0, -deg, deg);
    c.blendSource = int(r.num("blendFuncSource", 770, 0, 65535));
    c.blendDestination = int(r.num("blendFuncDestination", 771, 0, 65535));
    if (const PlistValue* t = root.find("textureFileName")) {
        if (t->type() != PlistValue::Type::String) {
            if (r.ok) error = "\"textureFileName\" is not a string";
            r.ok = false;
        }
        c.textureFileName = t->text();
    }
    if (!r.ok) return std::nullopt;
    return c;
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    auto empty = [] {
        auto s = std::make_unique<ParticleSystem>(EmitterConfig{});
        s->active_ = false;
        return s;
    };
    if (!Engine::hasCurrent()) return empty();
    Engine& e = Engine::current();
    const auto path = e.resources().find(plistFile);
    if (!path) {
        e.log().errorOnce("missing particle file: \"" + plistFile + "\"");
        return empty();
    }
    std::string error;
    auto root = loadPropertyList(*path, error);
    std::optional<EmitterConfig> config;
    // A file that fails to load leaves config empty, so both kinds of failure share the report
    // below.
    if (root) config = EmitterConfig::fromPlist(*root, error);
    if (!config) {
        e.log().errorOnce("broken particle file: \"" + plistFile + "\" (" + error + ")");
        return empty();
    }
    return std::make_unique<ParticleSystem>(std::move(*config));
}

ParticleSystem::ParticleSystem(EmitterConfig config) : config_(std::move(config)) {
    // The constructor can be called with settings that did not come from fromPlist, so the limit
    // is applied here as well.
    config_.maxParticles = std::clamp(config_.maxParticles, 0, kMaxParticles);
    // At most 1000 places are reserved up front; a larger pool grows when it is needed.
    particles_.reserve(std::size_t(std::min(config_.maxParticles, 1000)));
    if (Engine::hasCurrent() && !config_.textureFileName.empty())
        texture_ = Engine::current().textures().get(config_.textureFileName);
    detail::registerParticles(this);
}

void ParticleSystem::setDuration(double seconds) {
    // Negative, infinite and NaN values all mean endless. The elapsed time is kept: setting 2
    // seconds after 3 have passed ends emission at the next step.
    config_.duration = std::isfinite(seconds) && seconds >= 0 ? seconds : -1;
}

bool ParticleSystem::isFinished() const {
    // An emitter that has stopped is not finished until its last particle has died.
    return !active_ && particles_.empty();
}

namespace {
// A uniform value in [-1, 1] from the engine's random source.
double minusOneToOne() {
    // Zero removes the variance, so particles take their base values when there is no engine.
    if (!Engine::hasCurrent()) return 0;
    // A draw of 0 gives -1 and a draw of 4294967295 gives 1.
    return double(Engine::current().random().next()) / 4294967295.0 * 2.0 - 1.0;
}
}  // namespace

// Each variance takes the next value of a shared random source, so reordering these statements
// changes the effect a given sequence produces.
void ParticleSystem::emit() {
    const EmitterConfig& c = config_;
    Particle p{};
    p.timeToLive = std::max(0.0, c.lifespan + c.lifespanVariance * minusOneToOne());
    // A particle with no life is skipped, which also keeps the divisions by timeToLive below
    // valid. The caller still charges the interval, so its loop ends.
    if (p.timeToLive <= 0) return;
    p.pos = Vec2{float(c.sourcePositionVariance.x * minusOneToOne()),
                 float(c.sourcePositionVariance.y * minusOneToOne())};
    for (int i = 0; i < 4; ++i) {
        const float s = std::clamp(
            float(c.startColor[i] + c.startColorVariance[i] * minusOneToOne()), 0.f, 1.f);
        const float f = std::clamp(
            float(c.finishColor[i] + c.finishColorVariance[i] * minusOneToOne()), 0.f, 1.f);
        p.color[i] = s;
        // Change per second: a channel going from 1 to 0 over 2 seconds gets -0.5.
        p.deltaColor[i] = float((f - s) / p.timeToLive);
    }
    p.size = std::max(0.0, c.startSize + c.startSizeVariance * minusOneToOne());
    // Otherwise the size changes evenly towards its end value, as the colours do.
    if (c.finishSize < 0)  // -1: keep the start size
        p.deltaSize = 0;
    else
        p.deltaSize =
            (std::max(0.0, c.finishSize + c.finishSizeVariance * minusOneToOne()) - p.size) /
            p.timeToLive;
    const double angle = (c.angle + c.angleVariance * minusOneToOne()) * kPi / 180.0;
    // Type 0 flies off with a velocity and is then accelerated; the other type circles the emitter
    // at a changing radius.
    if (c.emitterType == 0) {
        const double speed = c.speed + c.speedVariance * minusOneToOne();
        p.dir = Vec2{float(std::cos(angle) * speed), float(std::sin(angle) * speed)};
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * minusOneToOne();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * minusOneToOne();
    } else {
        const double start = c.maxRadius + c.maxRadiusVariance * minusOneToOne();
        p.radius = start;
        // The radius runs evenly to minRadius over the particle's life: from 100 to 0 in 2 seconds
        // is -50 per second.
        p.deltaRadius = (c.minRadius - start) / p.timeToLive;
        p.angleRadians = angle;
        p.radiansPerSecond =
            (c.rotatePerSecond + c.rotatePerSecondVariance * minusOneToOne()) * kPi / 180.0;
    }
    particles_.push_back(p);
}

void ParticleSystem::simulate(double dt) {
    // Written this way so that NaN, as well as a negative step, becomes 0.
    if (!(dt > 0)) dt = 0;
    const EmitterConfig& c = config_;
    if (active_) {
        // This rate replaces particles about as fast as they die: 100 particles living 2 seconds
        // give 50 per second, one every 0.02 seconds.
        const double rate = c.lifespan > 0 ? double(c.maxParticles) / c.lifespan : 0;
        if (rate > 0 && int(particles_.size()) < c.maxParticles) {
            emitCounter_ += dt;
            const double every = 1.0 / rate;
            // With an interval of 0.02, a counter of 0.05 emits twice and carries about 0.01 over
            // to the next step.
            while (int(particles_.size()) < c.maxParticles && emitCounter_ > every) {
                emit();
                emitCounter_ -= every;
            }
            // Never bank emissions beyond what the pool could take.
            emitCounter_ = std::min(emitCounter_, every * c.maxParticles);
        }
        elapsed_ += dt;
        // Tested after emission, so the step that reaches the duration still emits, and a duration
        // of 0 gives one step of emission.
        if (c.duration >= 0 && elapsed_ >= c.duration) active_ = false;
    }

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap and i stays put, so that one is handled next.
            // Removal is quick, but the order of particles is not kept.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.emitterType == 0) {
            const double len = std::hypot(double(p.pos.x), double(p.pos.y));
            double rx = 0, ry = 0;
            // At the emitter's exact centre there is no outward direction; both parts stay 0 and
            // only gravity acts.
            if (len > 0) {
                rx = p.pos.x / len;
                ry = p.pos.y / len;
            }
            // The tangent is the outward direction turned a quarter turn counter-clockwise, (1, 0)
            // to (0, 1). It must be computed before rx and ry are scaled below.
            const double tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
            rx *= p.radialAccel;
            ry *= p.radialAccel;
            p.dir.x += float((rx + tx + c.gravity.x) * dt);
            p.dir.y += float((ry + ty + c.gravity.y) * dt);
            // The position uses the velocity just updated, so acceleration already shows in this
            // step.
            p.pos.x += float(p.dir.x * dt);
            p.pos.y += float(p.dir.y * dt);
        } else {
            p.angleRadians += p.radiansPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put angle 0 on the left: a radius of 10 gives (-10, 0).
            p.pos = Vec2{float(-std::cos(p.angleRadians) * p.radius),
                         float(-std::sin(p.angleRadians) * p.radius)};
        }
        for (int k = 0; k < 4; ++k) p.color[k] += float(p.deltaColor[k] * dt);
        p.size = std::max(0.0, p.size + p.deltaSize * dt);
        ++i;
    }

    // This must stay the last statement, since outside a frame step the removal destroys this
    // object at once.
    if (autoRemove_ && isFinished() && getParent()) removeFromParent();
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& world) const {
    if (!particles_.empty()) renderer.drawParticles(*this, world);
}

}  // namespace engine
