#include "engine/sound.h"

#include <filesystem>
#include <system_error>

#include "engine_detail.h"

namespace engine {

namespace {
// An empty file is no sound whatever the player: caught here so that every backend, with or
// without a sound device, reports it the same way (decoding errors are the player's to report).
bool isEmptyFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size == 0;
}
}  // namespace

unsigned AudioImpl::playEffect(const std::string& name, bool loop, float pitch, float pan,
                               float gain) {
    trace_.emit("sound", {{"file", name}});
    const auto path = path_.find(name);
    if (!path) {
        log_.errorOnce("missing sound: \"" + name + "\"");
        return 0;
    }
    if (isEmptyFile(*path)) {
        log_.errorOnce("broken sound: \"" + name + "\" (the file is empty)");
        return 0;
    }
    return player_.playEffect(*path, loop, pitch, pan, gain);
}

void AudioImpl::stopAllEffects() {
    trace_.emit("stop_sounds");
    player_.stopAllEffects();
}

void AudioImpl::setEffectsVolume(float volume) { player_.setEffectsVolume(volume); }
void AudioImpl::setMusicVolume(float volume) { player_.setMusicVolume(volume); }
void AudioImpl::pauseMusic() { player_.pauseMusic(); }
void AudioImpl::resumeMusic() { player_.resumeMusic(); }

void AudioImpl::preloadEffect(const std::string& name) {
    const auto path = path_.find(name);
    if (!path) {
        log_.errorOnce("missing sound: \"" + name + "\"");
        return;
    }
    if (isEmptyFile(*path)) {
        log_.errorOnce("broken sound: \"" + name + "\" (the file is empty)");
        return;
    }
    player_.preloadEffect(*path);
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
