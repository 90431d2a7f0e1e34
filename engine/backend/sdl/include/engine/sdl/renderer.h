#pragma once
// Drawing the scene graph through an SDL renderer, design space stretched over its output.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"

namespace engine {
class FileOps;
}

namespace engine::sdl {

class FontLibrary;

/// Draws pictures, labels, particles and fades. Pictures must come from SdlImageLoader (their
/// `image` is an SDL surface); each gets one SDL texture per renderer, made on first use.
///
/// Two ways of drawing a picture give the same result; the faster one is picked per renderer:
/// SDL's software renderer copies each quad on its own (SDL_RenderCopyEx: a plain blit when
/// unrotated, and far cheaper than its triangle rasteriser when rotated), GPU renderers batch
/// quads into SDL_RenderGeometry calls. A quad with shear (a rotated node under unequal scales,
/// or a rotation in a window stretched unevenly) cannot be a copy and always goes as geometry.
/// A picture with no transparent pixel, drawn unrotated at full opacity, is copied without
/// blending: the same pixels as blending it, at a fraction of the cost of a full-screen blend on
/// the software renderer (every screen's background is such a picture).
class SdlRenderer : public Renderer {
  public:
    enum class Path { PerQuadCopy, BatchedGeometry };

    /// Draws into `renderer` (not owned); labels use `fonts` (may be null: no labels).
    SdlRenderer(SDL_Renderer* renderer, FontLibrary* fonts, Size design = {768, 1024});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Path path() const { return path_; }
    void setPath(Path path) { path_ = path; }
    /// Background colour of each frame (default black).
    void setClearColor(SDL_Color color) { clear_ = color; }

    void beginFrame() override;
    void drawPicture(const Texture& texture, const AffineTransform& world, std::uint8_t opacity,
                     Color3B tint) override;
    void drawLabel(const Label& label, const AffineTransform& world, std::uint8_t opacity) override;
    void drawParticles(const ParticleSystem& system, const AffineTransform& world) override;
    void fillScreen(Color3B color, std::uint8_t alpha) override;
    void endFrame() override;

    /// Quads drawn in the last frame, and how many went as geometry (for tests and benchmarks).
    int quadsDrawn() const { return quads_; }
    int geometryQuads() const { return geometryQuads_; }
    /// Quads of the last frame copied without blending (opaque pictures).
    int opaqueCopies() const { return opaqueCopies_; }

  private:
    struct CachedPicture {
        std::shared_ptr<void> image;  // keeps the surface (and its address) alive
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // every pixel's alpha is 255
    };
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // pixels
        std::uint64_t lastFrame = 0;
    };

    SDL_Texture* textureFor(const Texture& texture);
    /// Whether the picture last looked up by textureFor has no transparent pixel.
    bool lastOpaque() const { return lastOpaque_; }
    SDL_Texture* placeholderTexture();
    void drawQuad(SDL_Texture* texture, float w, float h, const AffineTransform& world,
                  SDL_Color color, SDL_BlendMode blend);
    void addGeometryQuad(SDL_Texture* texture, const SDL_FPoint corners[4], SDL_Color color,
                         SDL_BlendMode blend);
    void flush();
    void updateOutput();

    SDL_Renderer* renderer_;
    FontLibrary* fonts_;
    Size design_;
    Path path_;
    SDL_Color clear_{0, 0, 0, 255};
    float sx_ = 1, sy_ = 1;  // design unit → output pixel
    std::unordered_map<const void*, CachedPicture> pictures_;
    const void* lastImage_ = nullptr;
    SDL_Texture* lastTexture_ = nullptr;
    bool lastOpaque_ = false;
    std::unordered_map<std::string, CachedText> texts_;
    SDL_Texture* placeholder_ = nullptr;
    // The pending geometry batch.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    SDL_BlendMode batchBlend_ = SDL_BLENDMODE_BLEND;
    std::uint64_t frame_ = 0;
    int quads_ = 0, geometryQuads_ = 0, opaqueCopies_ = 0;
};

/// An off-screen 32-bit surface with SDL's software renderer over it: headless frames and
/// screenshots, no display needed.
class Offscreen {
  public:
    Offscreen(int width, int height, FontLibrary* fonts, Size design = {768, 1024});
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SdlRenderer& renderer() { return *drawer_; }
    SDL_Surface* surface() { return surface_; }
    /// The pixel at (x, y) from the top-left corner, as RGBA.
    SDL_Color pixel(int x, int y) const;
    /// Writes the surface as a PNG, making missing folders. The picture takes the name only
    /// once it is written whole; false with `error` set (and nothing at `path` changed) when
    /// any write, the sync or the close fails. `ops`: the file calls (null: the system's).
    [[nodiscard]] bool savePng(const std::string& path, std::string& error, FileOps* ops = nullptr);

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> drawer_;
};

}  // namespace engine::sdl
