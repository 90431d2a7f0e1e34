#pragma once
// Sound players: SDL2_mixer for real runs, a silent recorder for headless ones.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/sound.h"

struct Mix_Chunk;

namespace engine::sdl {

/// Plays effects through SDL2_mixer (MP3 included); chunks are decoded once per file. A sound
/// longer than kMaxEffectSeconds is refused with one line, before it is decoded when its file
/// tells its length.
class MixerSoundPlayer : public SoundPlayer {
  public:
    /// The longest effect played, in seconds: the game's longest recording lasts about 3 s.
    static constexpr double kMaxEffectSeconds = 30;

    explicit MixerSoundPlayer(std::function<void(const std::string&)> report = {});
    ~MixerSoundPlayer() override;
    MixerSoundPlayer(const MixerSoundPlayer&) = delete;
    MixerSoundPlayer& operator=(const MixerSoundPlayer&) = delete;

    /// Opens the audio device; false with `error` set when there is none.
    [[nodiscard]] bool open(std::string& error);
    bool isOpen() const { return open_; }

    /// Seconds with nothing playing after which the device is closed (an open device's thread
    /// wakes for every buffer, sound or silence); the next effect opens it again. In the browser
    /// the page's audio context is held (suspended) instead, and let run again.
    static constexpr double kRestAfterSeconds = 2.0;
    /// Called once a frame with the time in seconds: closes the device once nothing has played
    /// for kRestAfterSeconds.
    void rest(double now);
    /// The device rests: closed (held, in the browser) until the next effect.
    bool resting() const { return resting_; }
    /// Whether an effect or music is playing now.
    bool playing() const;
    void setErrorSink(std::function<void(const std::string&)> sink) { report_ = std::move(sink); }

    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }
    void pauseMusic() override;
    void resumeMusic() override;
    /// Asks for the effect in `path` to be decoded ahead, by decodeAhead() between frames, so
    /// that its first play does not decode it in that frame (at most kAheadQueue wait; later
    /// asks are let go). One played first is decoded then, as any other.
    void preloadEffect(const std::string& path) override;
    /// Effects that may wait to be decoded ahead.
    static constexpr std::size_t kAheadQueue = 64;
    /// Decodes the effects asked for ahead, one at a time while `more()` says there is time
    /// (asked before each); a closed device keeps them waiting. Whether any is left.
    bool decodeAhead(const std::function<bool()>& more);
    /// Scales every channel, on top of the effects' own volume (0 to 1).
    void setMasterVolume(float volume);
    /// Bytes of decoded sound the player keeps for the next time each effect plays.
    std::size_t heldBytes() const;

  private:
    bool openDevice(std::string& error);
    bool mixing() const;  // the mixer is open and takes calls (a browser's rest keeps it)
    bool wake();
    Mix_Chunk* chunk(const std::string& path);
    std::map<std::string, Mix_Chunk*> chunks_;  // null: failed once, not retried
    std::deque<std::string> ahead_;             // asked for ahead, oldest first
    std::function<void(const std::string&)> report_;
    float effectsVolume_ = 1, musicVolume_ = 1, masterVolume_ = 1;
    bool open_ = false;
    bool inited_ = false;
    bool resting_ = false;              // open_, but the device closed (held in the browser) until
                                        // the next effect
    double quietSince_ = -1;            // when rest() first found nothing playing; < 0: playing
    int frequency_ = 0, channels_ = 0;  // the device's format the chunks were decoded for
    unsigned short format_ = 0;
};

/// No device: remembers the calls (headless runs, and real runs without an audio device).
class SilentSoundPlayer : public SoundPlayer {
  public:
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopAllEffects() override { ++stops; }
    void setEffectsVolume(float volume) override { effects_ = volume; }
    float effectsVolume() const override { return effects_; }
    void setMusicVolume(float volume) override { music_ = volume; }
    float musicVolume() const override { return music_; }
    void pauseMusic() override { musicPaused = true; }
    void resumeMusic() override { musicPaused = false; }
    void preloadEffect(const std::string&) override {}

    std::vector<std::string> played;  // full paths, in order
    int stops = 0;
    bool musicPaused = false;

  private:
    float effects_ = 1, music_ = 1;
    unsigned next_ = 0;
};

}  // namespace engine::sdl
