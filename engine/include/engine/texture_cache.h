#pragma once
// Pictures decoded once per process and shared by every sprite that shows them.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/geometry.h"

namespace engine {

class ImageLoader;
class ResourcePath;
class Log;

/// A decoded picture. `image` is owned by the backend's image loader (for example an SDL
/// surface) and is null in backends that only need sizes.
struct Texture {
    std::string name;          // as the game named it
    int width = 0;             // pixels
    int height = 0;            // pixels
    bool placeholder = false;  // the file was missing or broken
    std::shared_ptr<void> image;
};

/// Decodes each picture once and remembers it; a missing or broken picture becomes a
/// placeholder of kPlaceholderSize pixels and is reported once.
class TextureCache {
  public:
    static constexpr int kPlaceholderSize = 64;
    /// Pictures larger than this on a side are refused before decoding: a broken or hostile
    /// header would otherwise make the decoder fill gigabytes.
    static constexpr int kMaxSide = 8192;
    TextureCache(ImageLoader& loader, const ResourcePath& path, Log& log);
    /// Never null.
    const Texture* get(const std::string& name);
    std::size_t decodeCount() const { return decodes_; }
    void clear();

  private:
    ImageLoader& loader_;
    const ResourcePath& path_;
    Log& log_;
    std::unordered_map<std::string, std::unique_ptr<Texture>> cache_;
    std::size_t decodes_ = 0;
};

}  // namespace engine
