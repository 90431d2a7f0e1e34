/*
 * Stands in for a window, a sound device and fonts, so that an engine can run in a test with
 * repeatable results. Pictures are decoded for their sizes, text is measured by arithmetic, and
 * sounds, links and log lines are appended to lists. The backend hands these parts to the engine
 * through its interfaces and shows the same lists to tests through its accessors. The lists belong
 * to one backend, while the picture sizes are shared by the whole process.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/headless/harness.h"
#include "engine/png_decoder.h"
#include "engine/texture_cache.h"

namespace engine::headless {

namespace {

// Decodes a picture only for its size (a broken one is refused as in a window); keeps no pixels.
// What a file gave is remembered for the process, by the file's identity (device, inode, size,
// change time): runs one after another in a process (the monkey's restarts, a test program's
// tests) decode each file once, and a file written again is decoded again.
class SizeOnlyImageLoader : public ImageLoader {
  public:
    // Looks the file up in the shared memo, decodes it on a miss and stores the outcome. Failures
    // are remembered too, with their error text, so a broken picture gives the same answer without
    // a second decode.
    bool load(const std::string& path, Texture& out, std::string& error) override {
        struct stat st {};
        // A file that cannot be looked up has no identity, so its result is not stored and the
        // next call tries again.
        const bool known = ::stat(path.c_str(), &st) == 0;
        const std::string key = known ? identity(path, st) : std::string();
        if (known) {
            std::lock_guard<std::mutex> lock(memoMutex());
            if (auto it = memo().find(key); it != memo().end()) {
                out.image.reset();
                out.width = it->second.width;
                out.height = it->second.height;
                error = it->second.error;
                return it->second.ok;
            }
        }
        // The lock is not held while decoding, so two threads may decode the same file at once;
        // the second store then replaces the first under the same key.
        Result r;
        std::vector<std::uint8_t> pixels;
        // The decoder needs somewhere to write four bytes per pixel: a 100 × 50 picture gets a
        // stride of 400 and 20,000 bytes, freed when this call returns.
        auto allocate = [&](int w, int h, std::ptrdiff_t& stride) {
            r.width = w;
            r.height = h;
            stride = std::ptrdiff_t(w) * 4;
            pixels.resize(std::size_t(stride) * std::size_t(h));
            return pixels.data();
        };
        r.ok = decodePng(path, allocate, r.error);
        // The decoder may have asked for memory, and so set a size, before it failed.
        if (!r.ok) r.width = r.height = 0;
        if (known) {
            std::lock_guard<std::mutex> lock(memoMutex());
            memo()[key] = r;
        }
        out.image.reset();
        out.width = r.width;
        out.height = r.height;
        error = r.error;
        return r.ok;
    }

  private:
    struct Result {
        bool ok = false;
        int width = 0, height = 0;
        std::string error;
    };
    // The path is part of the key, so one file reached by two paths is decoded twice. Times go
    // down to nanoseconds, which tells apart two writes within the same second.
    static std::string identity(const std::string& path, const struct stat& st) {
        return path + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
               std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
               std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
               std::to_string(st.st_ctim.tv_nsec);
    }
    // Hold memoMutex() around any use of the returned map.
    static std::unordered_map<std::string, Result>& memo() {
        static std::unordered_map<std::string, Result> m;
        return m;
    }
    static std::mutex& memoMutex() {
        static std::mutex m;
        return m;
    }
};

class RecordingSoundPlayer : public SoundPlayer {
  public:
    unsigned playEffect(const std::string& path, bool, float, float, float) override {
        calls.push_back({path, false});
        // Counts up before returning, so the first id is 1 and 0 is never the id of a first sound.
        return ++lastId;
    }
    // Goes into the same list as the plays, which keeps its place in their order.
    void stopAllEffects() override { calls.push_back({"", true}); }
    void setEffectsVolume(float v) override { effects = v; }
    float effectsVolume() const override { return effects; }
    void setMusicVolume(float v) override { music = v; }
    float musicVolume() const override { return music; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    // Kept apart from the calls, so a preload does not look like a played sound.
    void preloadEffect(const std::string& path) override { askedAhead.push_back(path); }

    std::vector<SoundCall> calls;
    std::vector<std::string> askedAhead;
    unsigned lastId = 0;
    float effects = 1, music = 1;
};

// 0.6 × size per character wide (the widest line), 1.2 × size per line high.
class RuleFontMetrics : public FontMetrics {
  public:
    Size measure(const std::string& text, const std::string&, float size) override {
        // Starts at one line, so empty text still has a height: at size 10 it measures 0 × 12.
        std::size_t widest = 0, current = 0, lines = 1;
        for (unsigned char c : text) {
            if (c == '\n') {
                widest = std::max(widest, current);
                current = 0;
                ++lines;
            } else if ((c & 0xC0) != 0x80) {  // count UTF-8 code points, not bytes
                ++current;
            }
        }
        // The last line has no newline after it to update the maximum. "ab\ncde" at size 10 gives
        // 3 characters and 2 lines, so 18 × 24.
        widest = std::max(widest, current);
        return Size{0.6f * size * float(widest), 1.2f * size * float(lines)};
    }
};

class RecordingPlatform : public Platform {
  public:
    bool openLink(const std::string& text) override {
        links.push_back(text);
        // Reports success for whatever text it is given, as nothing is really opened.
        return true;
    }
    void debugLog(const std::string& tag, const std::string& text) override {
        logLines.push_back(tag + ": " + text);
    }
    std::vector<std::string> links, logLines;
};

}  // namespace

struct HeadlessBackend::Detail {
    SizeOnlyImageLoader images;
    RecordingSoundPlayer sound;
    RuleFontMetrics fonts;
    RecordingPlatform platform;
};

HeadlessBackend::HeadlessBackend() : d_(std::make_unique<Detail>()) {}
HeadlessBackend::~HeadlessBackend() = default;
ImageLoader& HeadlessBackend::images() {
    return d_->images;
}
SoundPlayer& HeadlessBackend::sound() {
    return d_->sound;
}
FontMetrics& HeadlessBackend::fonts() {
    return d_->fonts;
}
Platform& HeadlessBackend::platform() {
    return d_->platform;
}

// The design size is ignored; from here on hasView() is true.
bool HeadlessBackend::createView(const std::string& title, Size) {
    view_ = true;
    title_ = title;
    return true;
}

const std::vector<SoundCall>& HeadlessBackend::soundCalls() const {
    return d_->sound.calls;
}
const std::vector<std::string>& HeadlessBackend::soundsAskedAhead() const {
    return d_->sound.askedAhead;
}
const std::vector<std::string>& HeadlessBackend::openedLinks() const {
    return d_->platform.links;
}
const std::vector<std::string>& HeadlessBackend::logLines() const {
    return d_->platform.logLines;
}

}  // namespace engine::headless
