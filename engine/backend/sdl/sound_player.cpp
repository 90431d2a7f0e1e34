#include "engine/sdl/sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::sdl {

namespace {
#ifdef __EMSCRIPTEN__
// In the browser the device is the page's audio context. Closing it for a rest and making a new
// one for the next sound costs 4 to 6 ms of that sound's frame, so a rest holds the context
// instead (suspended, the mixer's callbacks stop as they do with the device closed) and a wake
// lets it run again; the mixer, its chunks and its settings stay as they were.
constexpr bool kRestKeepsDevice = true;

// Holds (suspends) the page's audio context, or lets it run again while the tab is shown.
// clang-format off
EM_JS(void, bt_web_hold_audio, (int hold), {
    var ctx = Module["SDL2"] && Module["SDL2"].audioContext;
    if (!ctx) return;
    if (hold) {
        if (ctx.state === "running") ctx.suspend();
    } else if (ctx.state === "suspended" && !document.hidden) {
        ctx.resume();
    }
});
// clang-format on
void holdDevice(bool hold) {
    bt_web_hold_audio(hold ? 1 : 0);
}
#else
constexpr bool kRestKeepsDevice = false;
void holdDevice(bool) {}
#endif

int mixVolume(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

std::size_t MixerSoundPlayer::heldBytes() const {
    std::size_t bytes = 0;
    for (const auto& [path, chunk] : chunks_)
        if (chunk) bytes += chunk->alen;
    return bytes;
}

MixerSoundPlayer::MixerSoundPlayer(std::function<void(const std::string&)> report)
    : report_(std::move(report)) {}

MixerSoundPlayer::~MixerSoundPlayer() {
    if (open_) {
        if (mixing()) Mix_HaltChannel(-1);
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        if (mixing()) Mix_CloseAudio();
    }
    if (inited_) Mix_Quit();
    if (open_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerSoundPlayer::setMasterVolume(float volume) {
    masterVolume_ = volume;
    if (mixing()) Mix_MasterVolume(mixVolume(volume));
}

bool MixerSoundPlayer::open(std::string& error) {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        // Mixers built with MP3 decoding inside need no extra library: carry on and let the
        // first MP3 tell.
        SDL_ClearError();
    }
    inited_ = true;
    if (!openDevice(error)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    open_ = true;
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    return true;
}

bool MixerSoundPlayer::openDevice(std::string& error) {
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        return false;
    }
    Mix_AllocateChannels(32);
    Mix_MasterVolume(mixVolume(masterVolume_));
    Mix_Volume(-1, mixVolume(effectsVolume_));
    Mix_VolumeMusic(mixVolume(musicVolume_));
    return true;
}

bool MixerSoundPlayer::playing() const {
    return open_ && !resting_ && (Mix_Playing(-1) > 0 || Mix_PlayingMusic());
}

bool MixerSoundPlayer::mixing() const {
    return open_ && (!resting_ || kRestKeepsDevice);
}

void MixerSoundPlayer::rest(double now) {
    if (!open_) return;
    if (resting_) {
        // The page lets a held context run again at a touch or when its tab is shown.
        if (kRestKeepsDevice) holdDevice(true);
        return;
    }
    if (Mix_Playing(-1) > 0 || Mix_PlayingMusic()) {
        quietSince_ = -1;
        return;
    }
    if (quietSince_ < 0 || now < quietSince_) {
        quietSince_ = now;
        return;
    }
    if (now - quietSince_ < kRestAfterSeconds) return;
    if (kRestKeepsDevice)
        holdDevice(true);
    else
        Mix_CloseAudio();
    resting_ = true;
    quietSince_ = -1;
}

// Opens the device again after a rest. Chunks are decoded in the device's format: should the
// device come back in another one, they are decoded again as they are played.
bool MixerSoundPlayer::wake() {
    if (!resting_) return true;
    if (kRestKeepsDevice) {
        holdDevice(false);
        resting_ = false;
        return true;
    }
    std::string error;
    if (!openDevice(error)) {
        const std::string line = "cannot open the audio device again: " + error;
        if (report_)
            report_(line);
        else
            std::fprintf(stderr, "bramble-tots: %s\n", line.c_str());
        return false;
    }
    resting_ = false;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (frequency != frequency_ || format != format_ || channels != channels_) {
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        chunks_.clear();
        frequency_ = frequency;
        format_ = format;
        channels_ = channels;
    }
    return true;
}

namespace {
// How long the sound in `file` says it lasts, in seconds, read by the mixer's streaming decoder
// (headers, or an index of frames) without decoding it into memory; negative when the decoder
// cannot tell, or the file is no sound it knows. The file is left where it started.
double declaredSeconds(SDL_RWops* file) {
    const Sint64 start = SDL_RWtell(file);
    double seconds = -1;
    if (Mix_Music* music = Mix_LoadMUS_RW(file, 0)) {
        seconds = Mix_MusicDuration(music);
        Mix_FreeMusic(music);
    }
    SDL_RWseek(file, start, RW_SEEK_SET);
    SDL_ClearError();
    return seconds;
}

// Seconds of sound in a decoded chunk, in the device's format.
double chunkSeconds(const Mix_Chunk& chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    const double bytesPerSecond = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    return bytesPerSecond > 0 ? chunk.alen / bytesPerSecond : 0;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}
}  // namespace

Mix_Chunk* MixerSoundPlayer::chunk(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    const std::string tooLong =
        " s, more than the " + secondsText(kMaxEffectSeconds) + " s a sound effect may last";
    std::string problem;
    Mix_Chunk* c = nullptr;
    // The file is opened and closed here: the mixer does not close it on every failure path
    // when asked to, and a broken sound would leak its handle.
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        // A small file may decode to an hour of sound (and gigabytes): its length is checked
        // before it is decoded, whatever its format and whatever its name says.
        const double declared = declaredSeconds(file);
        if (declared > kMaxEffectSeconds) {
            problem = "it lasts " + secondsText(declared) + tooLong;
        } else {
            c = Mix_LoadWAV_RW(file, 0);
            if (!c) problem = Mix_GetError();
        }
        SDL_RWclose(file);
    } else {
        problem = SDL_GetError();
    }
    // A length its header does not tell, or tells wrong, is caught once decoded.
    if (c && chunkSeconds(*c) > kMaxEffectSeconds) {
        problem = "it lasts " + secondsText(chunkSeconds(*c)) + tooLong;
        Mix_FreeChunk(c);
        c = nullptr;
    }
    if (!c) {
        const std::string line = "cannot play the sound " + path + ": " + problem;
        if (report_)
            report_(line);
        else
            std::fprintf(stderr, "bramble-tots: %s\n", line.c_str());
    }
    chunks_[path] = c;
    return c;
}

unsigned MixerSoundPlayer::playEffect(const std::string& path, bool loop, float /*pitch*/,
                                      float pan, float gain) {
    if (!open_ || !wake()) return 0;
    quietSince_ = -1;
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;  // every channel busy
    Mix_Volume(channel, mixVolume(effectsVolume_ * (std::isfinite(gain) ? gain : 0.0f)));
    if (std::isfinite(pan) && pan != 0) {
        const float p = std::clamp(pan, -1.0f, 1.0f);
        const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
        const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
        Mix_SetPanning(channel, left, right);
    } else {
        Mix_SetPanning(channel, 255, 255);
    }
    return static_cast<unsigned>(channel) + 1;
}

void MixerSoundPlayer::stopAllEffects() {
    if (mixing()) Mix_HaltChannel(-1);
}

void MixerSoundPlayer::setEffectsVolume(float volume) {
    effectsVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (mixing()) Mix_Volume(-1, mixVolume(effectsVolume_));
}

void MixerSoundPlayer::setMusicVolume(float volume) {
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (mixing()) Mix_VolumeMusic(mixVolume(musicVolume_));
}

void MixerSoundPlayer::pauseMusic() {
    if (mixing()) Mix_PauseMusic();
}

void MixerSoundPlayer::resumeMusic() {
    if (mixing()) Mix_ResumeMusic();
}

void MixerSoundPlayer::preloadEffect(const std::string& path) {
    if (!open_ || chunks_.count(path) || ahead_.size() >= kAheadQueue) return;
    if (std::find(ahead_.begin(), ahead_.end(), path) == ahead_.end()) ahead_.push_back(path);
}

bool MixerSoundPlayer::decodeAhead(const std::function<bool()>& more) {
    // Chunks are decoded in the open device's format.
    while (!ahead_.empty() && mixing() && more()) {
        const std::string path = std::move(ahead_.front());
        ahead_.pop_front();
        if (!chunks_.count(path)) chunk(path);
    }
    return !ahead_.empty();
}

unsigned SilentSoundPlayer::playEffect(const std::string& path, bool, float, float, float) {
    played.push_back(path);
    return ++next_ == 0 ? ++next_ : next_;
}

}  // namespace engine::sdl
