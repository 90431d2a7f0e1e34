#pragma once
// Small files made on the fly for the engine's tests: a temporary folder, PNG pictures of a
// given size, and text files.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/headless/harness.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/texture_cache.h"
#include "tests/support/temp_dir.h"

namespace fixtures {

using fixture::TempDir;

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Copied through the buffer rather than built from istreambuf_iterator, for which GCC 12
    // reports a null dereference inside libstdc++ that cannot happen.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace detail {
inline std::uint32_t crc32(const std::string& data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}
inline void be32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
}
inline void chunk(std::string& png, const char* type, const std::string& body) {
    be32(png, std::uint32_t(body.size()));
    const std::string typed = std::string(type, 4) + body;
    png += typed;
    be32(png, crc32(typed));
}
}  // namespace detail

/// Writes a grey PNG of w × h pixels (stored, uncompressed deflate blocks).
inline void writePng(const std::string& path, int w, int h) {
    using namespace detail;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += char(0);  // filter: none
        raw.append(std::size_t(w), char(0x80));
    }
    std::string z = "\x78\x01";
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, std::uint32_t(w));
    be32(ihdr, std::uint32_t(h));
    ihdr += char(8);  // bit depth
    ihdr += char(0);  // greyscale
    ihdr += std::string(3, '\0');
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    writeFile(path, png);
}

/// Records what a frame draws: picture names, "label:<text>", "particles", "fill:<alpha>".
class RecordingRenderer : public engine::Renderer {
  public:
    void beginFrame() override { drawn.clear(); }
    void drawPicture(const engine::Texture& t, const engine::AffineTransform& world,
                     std::uint8_t opacity, engine::Color3B) override {
        drawn.push_back(t.name);
        worlds.push_back(world);
        opacities.push_back(opacity);
    }
    void drawLabel(const engine::Label& l, const engine::AffineTransform&, std::uint8_t) override {
        drawn.push_back("label:" + l.getString());
    }
    void drawParticles(const engine::ParticleSystem&, const engine::AffineTransform&) override {
        drawn.push_back("particles");
    }
    void fillScreen(engine::Color3B, std::uint8_t alpha) override {
        drawn.push_back("fill:" + std::to_string(alpha));
    }
    void endFrame() override {}
    std::vector<std::string> drawn;
    std::vector<engine::AffineTransform> worlds;
    std::vector<std::uint8_t> opacities;
};

/// A harness whose resources are the files of `dir`, with a running scene holding one layer.
struct Stage {
    explicit Stage(const TempDir& dir, std::string storePath = {})
        : harness(makeOptions(dir, std::move(storePath))) {
        auto scene = engine::Scene::create();
        layer = scene->add(std::make_unique<engine::Layer>());
        harness.engine().sceneManager().runWithScene(std::move(scene));
    }
    static engine::headless::HarnessOptions makeOptions(const TempDir& dir, std::string store) {
        engine::headless::HarnessOptions o;
        o.searchPaths = {dir.path()};
        o.storePath = std::move(store);
        return o;
    }
    engine::headless::Harness harness;
    engine::Layer* layer = nullptr;
};

}  // namespace fixtures
