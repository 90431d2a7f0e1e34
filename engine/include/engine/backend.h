#pragma once
// What a backend gives the engine core: pictures, sound, font metrics, a view, drawing.
// The core never opens a window, a sound device or a clock itself.

#include <memory>
#include <string>

#include "engine/geometry.h"

namespace engine {

class SoundPlayer;
class Platform;
class Node;
class Label;
class ParticleSystem;
struct Texture;

/// A picture being decoded a band of rows at a time (ImageLoader::beginSliced).
class SlicedImage {
  public:
    virtual ~SlicedImage() = default;
    /// Decodes up to `rows` more rows; true once finished.
    virtual bool step(int rows) = 0;
    /// Once finished: the picture, as load() would give it; false when it could not be decoded
    /// this way (it is then to be decoded by load(), which gives its pixels or its error).
    virtual bool take(Texture& out) = 0;
};

/// Decodes picture files.
class ImageLoader {
  public:
    virtual ~ImageLoader() = default;
    /// Decodes `path` into `out` (width, height, image). Returns false when the file cannot be
    /// read or decoded, with `error` set to one clear line.
    virtual bool load(const std::string& path, Texture& out, std::string& error) = 0;
    /// Starts decoding `path` a band of rows at a time, or null where the loader cannot.
    virtual std::unique_ptr<SlicedImage> beginSliced(const std::string& /*path*/) {
        return nullptr;
    }
};

/// Measures text.
class FontMetrics {
  public:
    virtual ~FontMetrics() = default;
    virtual Size measure(const std::string& text, const std::string& fontName, float size) = 0;
};

/// Draws frames. Whoever runs the loop calls beginFrame, the engine's draw (and overlays), then
/// endFrame, once per frame; the engine walks the running scene in drawing order and calls the
/// draw calls with world (design-space) transforms; the backend maps design space onto its
/// window.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void beginFrame() = 0;
    /// A textured quad covering (0, 0, texture size) under `world`, with opacity and tint.
    virtual void drawPicture(const Texture& texture, const AffineTransform& world,
                             std::uint8_t opacity, Color3B tint) = 0;
    virtual void drawLabel(const Label& label, const AffineTransform& world,
                           std::uint8_t opacity) = 0;
    virtual void drawParticles(const ParticleSystem& system, const AffineTransform& world) = 0;
    /// Covers the whole design area with a colour at `alpha` (fade transitions).
    virtual void fillScreen(Color3B color, std::uint8_t alpha) = 0;
    virtual void endFrame() = 0;
};

/// The bundle a backend provides.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual ImageLoader& images() = 0;
    virtual SoundPlayer& sound() = 0;
    virtual FontMetrics& fonts() = 0;
    virtual Platform& platform() = 0;
    /// The view (window) the scene manager draws into.
    virtual bool hasView() const = 0;
    /// Opens the view under `title`, sized for `design` (the game's design size, in design
    /// units, as the scene manager holds it).
    virtual bool createView(const std::string& title, Size design) = 0;
};

}  // namespace engine
