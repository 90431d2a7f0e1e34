#include "engine/sound.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine_detail.h"

namespace engine {

namespace {
// The file of sound `name`, or nothing (reported once) when it is missing or empty. An empty
// file is no sound whatever the player: caught here so that every backend, with or without a
// sound device, reports it the same way (decoding errors are the player's to report).
std::optional<std::string> soundFile(const ResourcePath& resources, Log& log,
                                     const std::string& name) {
    const auto path = resources.find(name);
    if (!path) {
        log.errorOnce("missing sound: \"" + name + "\"");
        return std::nullopt;
    }
    std::error_code ec;
    if (std::filesystem::file_size(*path, ec) == 0 && !ec) {
        log.errorOnce("broken sound: \"" + name + "\" (the file is empty)");
        return std::nullopt;
    }
    return path;
}
}  // namespace

unsigned AudioImpl::playEffect(const std::string& name, bool loop, float pitch, float pan,
                               float gain) {
    trace_.emit("sound", {{"file", name}});
    const auto path = soundFile(path_, log_, name);
    return path ? player_.playEffect(*path, loop, pitch, pan, gain) : 0;
}

void AudioImpl::stopAllEffects() {
    trace_.emit("stop_sounds");
    player_.stopAllEffects();
}

void AudioImpl::setEffectsVolume(float volume) {
    player_.setEffectsVolume(volume);
}
void AudioImpl::setMusicVolume(float volume) {
    player_.setMusicVolume(volume);
}
void AudioImpl::pauseMusic() {
    player_.pauseMusic();
}
void AudioImpl::resumeMusic() {
    player_.resumeMusic();
}

void AudioImpl::preloadEffect(const std::string& name) {
    if (const auto path = soundFile(path_, log_, name)) player_.preloadEffect(*path);
}

bool TracedPlatform::openLink(const std::string& text) {
    trace_.emit("link", {{"url", text}});
    return inner_.openLink(text);
}

void TracedPlatform::debugLog(const std::string& tag, const std::string& text) {
    trace_.emit("log", {{"tag", tag}, {"text", text}});
    inner_.debugLog(tag, text);
}

}  // namespace engine
