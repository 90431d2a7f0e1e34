#pragma once
// The sound-effect player with a music channel.

#include <string>

namespace engine {

/// Implemented by the backends. File names are full paths (the engine resolves names).
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    /// Plays an effect once (or looped); returns an id, 0 when it could not be played.
    virtual unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                                float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1
    virtual float effectsVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0..1
    virtual float musicVolume() const = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
};

/// The game's view of sound: resolves names through the resource path, reports a missing file
/// once, and records every call in the trace ("sound", "stop_sounds").
class Audio {
  public:
    virtual ~Audio() = default;
    /// Plays `name` once with pitch 1.0, pan 0.0 and gain 1.0 unless given.
    virtual unsigned playEffect(const std::string& name, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void preloadEffect(const std::string& name) = 0;
};

}  // namespace engine
