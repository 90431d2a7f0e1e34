#pragma once
// Small files made on the fly for the engine's tests: a temporary folder, PNG pictures of a
// given size, and text files.

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/headless/harness.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/texture_cache.h"
#include "tests/support/png_writer.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace fixtures {

using fixture::TempDir;

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

using bt_test::readFile;

/// Writes a grey PNG of w × h pixels; a failed write fails the test that asked for it.
inline void writePng(const std::string& path, int w, int h) {
    if (!testpng::writeGrey(path, w, h)) throw std::runtime_error("cannot write " + path);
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
