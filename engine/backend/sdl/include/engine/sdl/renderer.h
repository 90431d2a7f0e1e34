#pragma once
// Drawing the scene graph through an SDL renderer, design space stretched over its output.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backend.h"

namespace engine {
class FileOps;
}

namespace engine::sdl {

class FontLibrary;

/// Draws pictures, labels, particles and fades. Pictures must come from SdlImageLoader (their
/// `image` is an SDL surface).
///
/// A frame is recorded first (beginFrame … endFrame) and drawn at endFrame. With `incremental`
/// on, endFrame compares the frame with the one before and redraws only the rectangles where
/// they differ (`damage()`): a still screen costs nothing, an animated one only what moved. The
/// pixels are those of a full redraw.
///
/// On a software target (a surface given to the constructor) an unrotated picture is blitted
/// straight from its decoded surface, no texture copy kept: scaled once into a small cache when
/// its size on screen differs, then copied unscaled, which a clip rectangle cuts exactly (a
/// blended picture scaled past the output is blended straight from its own pixels instead). A
/// picture with no transparent pixel at full opacity is copied without blending (every screen's
/// background). A turned picture on a software target is turned from its own pixels straight
/// into the target (SDL's pixels, none of its temporary surfaces), and damages no more than
/// the circle its visible pixels reach. Particles and sheared quads go through SDL's renderer
/// (per quad on the software renderer, batched geometry on a GPU); a rectangle to redraw that
/// cuts one of those, or a turned picture, grows to take it whole, so SDL never resamples it
/// under a clip.
class SdlRenderer : public Renderer {
  public:
    enum class Path { PerQuadCopy, BatchedGeometry };
    /// How the design area sits in the output: stretched over all of it (each axis on its
    /// own), or as large as fits at its own shape, centred, the rest in the clear colour.
    enum class Fit { Stretch, Letterbox };

    /// Draws through `renderer` (not owned); labels use `fonts` (may be null: no labels).
    /// `target`, when given, is the surface the software `renderer` draws into (not owned).
    /// `design` is the scene manager's design size, drawn over the whole output.
    SdlRenderer(SDL_Renderer* renderer, FontLibrary* fonts, Size design,
                SDL_Surface* target = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    Path path() const { return path_; }
    void setPath(Path path) { path_ = path; }
    void setFit(Fit fit) { fit_ = fit; }
    /// Redraw only what changed since the last frame (default off: every frame whole).
    void setIncremental(bool on) { incremental_ = on; }
    /// The next frame is drawn whole (the output was lost or resized).
    void invalidate() { whole_ = true; }

    /// A frame begun inside a frame (the caller's frame around the engine's) is part of it:
    /// only the outermost beginFrame and endFrame count.
    void beginFrame() override;
    void drawPicture(const Texture& texture, const AffineTransform& world, std::uint8_t opacity,
                     Color3B tint) override;
    void drawLabel(const Label& label, const AffineTransform& world, std::uint8_t opacity) override;
    void drawParticles(const ParticleSystem& system, const AffineTransform& world) override;
    void fillScreen(Color3B color, std::uint8_t alpha) override;
    void endFrame() override;

    /// The output rectangles the last frame redrew (empty: the output did not change).
    const std::vector<SDL_Rect>& damage() const { return damage_; }
    /// Where the design area lies in the output, in output pixels.
    SDL_Rect viewport() const { return viewport_; }

    /// Quads drawn in the last frame, and how many went as geometry (for tests and benchmarks).
    int quadsDrawn() const { return quads_; }
    int geometryQuads() const { return geometryQuads_; }
    /// Quads of the last frame copied without blending (opaque pictures).
    int opaqueCopies() const { return opaqueCopies_; }
    /// Textures and scaled copies held for drawing (for tests of what is kept).
    std::size_t texturesHeld() const;

  private:
    struct Item;
    struct CachedPicture {
        std::shared_ptr<void> image;  // keeps the surface (and its address) alive
        SDL_Texture* texture = nullptr;
        bool opaque = false;       // every pixel's alpha is 255
        bool opaqueKnown = false;  // `opaque` was worked out
        float reach =
            -1;  // turned: how far its visible pixels reach from its centre (< 0: unknown)
        bool blittedBySdl = false;  // SDL's blit drew it onto the target: freed on this thread
        std::uint64_t lastFrame = 0;
    };
    struct CachedText {
        SDL_Surface* surface = nullptr;  // software target: blitted from here
        SDL_Texture* texture = nullptr;  // made when first needed
        int width = 0, height = 0;       // pixels
        std::uint64_t lastFrame = 0;
    };
    struct Scaled {
        SDL_Surface* surface = nullptr;
        const void* source = nullptr;  // the surface it was scaled from
        SDL_Rect part{};               // of the scaled picture, the part `surface` holds
        std::uint64_t lastFrame = 0;
    };

    CachedPicture& pictureFor(const Texture& texture);
    SDL_Texture* textureOf(CachedPicture& entry);
    SDL_Texture* textureOf(CachedText& entry);
    SDL_Texture* placeholderTexture();
    void addQuad(SDL_Surface* source, CachedPicture* picture, CachedText* text, float w, float h,
                 const AffineTransform& world, SDL_Color color, SDL_BlendMode blend);
    void addGeometry(SDL_Texture* texture, const SDL_FPoint* corners, int quads,
                     const SDL_Color* colors, SDL_BlendMode blend);
    void pushItem(Item item);
    void computeDamage();
    void replay(const SDL_Rect* clip);
    // Where in `clip` the last frame drew items from the first changed one on, as rectangles
    // to draw again under them; false when that is not less than all of `clip`.
    bool drawnAbove(const SDL_Rect& clip, std::vector<SDL_Rect>& above) const;
    // The items under the first changed one, drawn again from the clear colour in `rect`.
    void redrawUnder(const SDL_Rect& rect);
    // The first item drawn in `rect` is an opaque picture over all of it (nothing to clear).
    bool coveredWhole(const SDL_Rect& rect) const;
    void execute(const Item& item, const SDL_Rect* clip);
    // `rect`'s rows between the target and `kept`, whose rows are `stride` pixels apart (0:
    // rect.w), into the target or out of it.
    void copyRows(Uint32* kept, const SDL_Rect& rect, bool toTarget, int stride = 0);
    bool turnOwn(const Item& item, const SDL_Rect* clip);
    SDL_Surface* blitSource(const Item& item, SDL_Rect& at);
    SDL_Surface* turnSource(const Item& item);
    bool scaledInPlace(const Item& item) const;
    void keepCopies(const Item& item);
    class LaterFree;
    void freeCopy(SDL_Surface* copy);
    SDL_Surface* scaledCopy(SDL_Surface* source, int w, int h, Uint32 format,
                            SDL_Rect* part = nullptr);
    void trimCaches();
    void updateOutput();

    SDL_Renderer* renderer_;
    FontLibrary* fonts_;
    Size design_;
    SDL_Surface* target_;
    Path path_;
    Fit fit_ = Fit::Stretch;
    static constexpr SDL_Color kClear{0, 0, 0, 255};  // what each frame starts from
    float sx_ = 1, sy_ = 1;                           // design unit → output pixel
    float ox_ = 0, oy_ = 0;  // the design area's top-left corner in the output
    SDL_Rect output_{0, 0, 0, 0};
    SDL_Rect viewport_{0, 0, 0, 0};
    std::unordered_map<const void*, CachedPicture> pictures_;
    std::unordered_map<std::string, CachedText> texts_;
    std::unordered_map<std::uint64_t, Scaled> scaled_;  // (surface, size) → scaled copy
    /// Pixels of scaled copies not drawn lately kept for their pictures' return.
    static constexpr std::size_t kSpareScaledBytes = 4u << 20;
    // trimCaches' list of (last frame drawn, key), kept for its memory.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> idleCopies_;
    SDL_Texture* placeholder_ = nullptr;
    // The frame being recorded, and what the last one drew.
    std::vector<Item> items_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    struct Drawn {
        std::uint64_t hash;
        SDL_Rect bounds;
    };
    std::vector<Drawn> previous_;
    std::vector<SDL_Rect> damage_;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t firstChanged_ = kNone;  // the first item that differs from the last frame's
    SDL_Rect lastDamage_{0, 0, 0, 0};   // the last frame's one rectangle redrawn, if one
    // What lay under the first changed item in `rect` when the frame `frame` drew it: the first
    // `below` items of that frame, drawn there (software target only).
    struct Backdrop {
        SDL_Rect rect{0, 0, 0, 0};
        std::size_t below = 0;
        std::uint64_t frame = 0;
        std::vector<Uint32> pixels;
    };
    Backdrop backdrop_;
    // What the items under a changed one looked like in rectangles drawn again under it, kept
    // while those items stay as they were: a picture that changes over pictures that do not
    // (a button breathing over the screen's art) puts them back in one copy each frame.
    struct Pixels {
        std::unique_ptr<Uint32[]> data;
        std::size_t size = 0;  // pixels
    };
    struct Under {
        SDL_Rect rect{0, 0, 0, 0};
        std::size_t below = 0;  // the first `below` items, drawn there
        std::uint64_t lastFrame = 0;
        Pixels pixels;
    };
    std::vector<Under> unders_;
    Pixels spareUnder_;  // the memory of one let go, for the next (not cleared, not given back)
    void dropUnders(std::size_t from);                    // lets go of unders_[from...]
    static constexpr std::size_t kUnderBytes = 2u << 20;  // at most, every rectangle together
    // Lets go of what the items under a rectangle no longer look like.
    void checkUnders();
    // Draws the items under the first changed one in `rect` (inside the picture) from what was
    // kept of them; false when nothing kept holds it.
    bool putBackUnder(const SDL_Rect& rect);
    // Keeps what the items under the first changed one look like in `rect`, just drawn there.
    void keepUnder(const SDL_Rect& rect);
    bool incremental_ = false;
    bool whole_ = true;
    int depth_ = 0;  // frames begun and not yet ended
    std::uint64_t frame_ = 0;
    int quads_ = 0, geometryQuads_ = 0, opaqueCopies_ = 0;
    std::unique_ptr<LaterFree> laterFree_;  // pixels let go of, freed off the frame
};

/// An off-screen 32-bit surface with SDL's software renderer over it: headless frames and
/// screenshots, no display needed.
class Offscreen {
  public:
    Offscreen(int width, int height, FontLibrary* fonts, Size design);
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
