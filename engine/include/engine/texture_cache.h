#pragma once
// Pictures decoded once per engine and shared by every sprite that shows them.

#include <cstdint>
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

/// Decodes each picture once while it is in use and shares it, one entry per file found through
/// the search path (the same name in another pack is another picture); a missing or broken picture
/// becomes a placeholder of kPlaceholderSize pixels and is reported once. The cache and every
/// sprite or particle system showing a picture share it, so a picture lives as long as its last
/// user and none is ever left pointing at a freed one. releaseUnused() (the engine calls it once a
/// scene is gone) puts the pictures only the cache holds aside: the most recently used of them
/// stay decoded while their pixels fit in the spare budget, and a screen that comes back finds
/// them without decoding; the rest are let go. Asked for again, a picture let go is decoded again
/// from its file, unless its pixels are still alive elsewhere (a renderer's copy), in which case
/// they are shared again without decoding. A picture decoded for its size alone (no pixels kept)
/// costs nothing and is never let go.
class TextureCache {
  public:
    static constexpr int kPlaceholderSize = 64;
    /// Pictures larger than this on a side, or with more pixels than kMaxPixels (4 bytes each
    /// once decoded), are refused before decoding: a broken or hostile header would otherwise
    /// make the decoder fill gigabytes. The largest picture of the game is 768 x 1024.
    static constexpr std::uint32_t kMaxSide = 8192;
    static constexpr std::uint64_t kMaxPixels = 4096 * 4096;
    /// Why a picture of that size is refused ("...x... pixels, more than ..."), or empty.
    static std::string sizeRefusal(std::uint32_t width, std::uint32_t height);
    /// Pixels (4 bytes each) of pictures no one holds that stay decoded, by default: about five
    /// full-screen pictures.
    static constexpr std::size_t kDefaultSpareBytes = std::size_t(16) << 20;

    TextureCache(ImageLoader& loader, const ResourcePath& path, Log& log);
    /// Never null. Only PNG pictures are decoded.
    std::shared_ptr<const Texture> get(const std::string& name);
    /// Lets go of every decoded picture that no one but the cache holds; returns how many.
    /// Placeholders stay, so a missing picture is still reported once.
    std::size_t releaseUnused();
    /// Bytes of pixels that pictures no one holds may keep decoded (0: each goes at once, a
    /// picture decoded for its size alone too).
    void setSpareBudget(std::size_t bytes);
    std::size_t spareBudget() const { return spareBudget_; }
    /// Bytes of pixels kept now by pictures no one but the cache holds.
    std::size_t spareBytes() const;
    /// Pictures decoded from their files so far (each decode, including decodes again).
    std::size_t decodeCount() const { return decodes_; }
    /// Pictures the cache holds now, placeholders included.
    std::size_t heldCount() const;

  private:
    struct Entry {
        std::shared_ptr<const Texture> texture;  // null once let go
        std::weak_ptr<void> image;               // the pixels of a let-go picture, if alive
        int width = 0, height = 0;               // of those pixels
        std::uint64_t lastUse = 0;               // the cache's count of requests at the last one
    };
    static std::size_t pixelBytes(const Texture& texture);
    void letGo(Entry& entry);
    void trimSpare();
    ImageLoader& loader_;
    const ResourcePath& path_;
    Log& log_;
    std::unordered_map<std::string, Entry> cache_;
    std::size_t decodes_ = 0;
    std::uint64_t requests_ = 0;
    std::size_t spareBudget_ = kDefaultSpareBytes;
};

}  // namespace engine
