#include "engine/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace engine {

namespace {
// The size a PNG file declares in its header (the first chunk, IHDR, at a fixed place), read
// before any decoder allocates for it. False when the file is no PNG or too short to tell: only
// PNG pictures are decoded, so a picture of another format under a .png name never reaches a
// decoder that would trust its header.
bool declaredPngSize(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    unsigned char head[24];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto big32 = [](const unsigned char* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               std::uint32_t(p[3]);
    };
    width = big32(head + 16);
    height = big32(head + 20);
    return true;
}
}  // namespace

std::string TextureCache::sizeRefusal(std::uint32_t width, std::uint32_t height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + " pixels";
    if (width == 0 || height == 0) return "it declares " + size;
    if (width > kMaxSide || height > kMaxSide)
        return "it declares " + size + ", more than " + std::to_string(kMaxSide) + " on a side";
    if (std::uint64_t(width) * height > kMaxPixels)
        return "it declares " + size + ", more than " + std::to_string(kMaxPixels) + " in all";
    return {};
}

TextureCache::TextureCache(ImageLoader& loader, const ResourcePath& path, Log& log)
    : loader_(loader), path_(path), log_(log) {}

std::shared_ptr<const Texture> TextureCache::get(const std::string& name) {
    ++requests_;
    // A picture is the file it comes from: once the search path changes (another language
    // pack), the same name may be another file, and gets its own entry.
    const auto path = path_.find(name);
    const std::string& key = path ? *path : name;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        Entry& entry = it->second;
        entry.lastUse = requests_;
        if (entry.texture) return entry.texture;
        // Let go earlier, but its pixels are still in use elsewhere: share them again.
        if (auto image = entry.image.lock()) {
            auto tex = std::make_shared<Texture>();
            tex->name = name;
            tex->width = entry.width;
            tex->height = entry.height;
            tex->image = std::move(image);
            entry.texture = tex;
            entry.image.reset();
            return tex;
        }
        cache_.erase(it);
    }

    auto tex = std::make_shared<Texture>();
    tex->name = name;
    bool ok = false;
    if (!path) {
        log_.error("missing picture: \"" + name + "\"");
    } else {
        std::uint32_t w = 0, h = 0;
        std::string refusal;
        if (!declaredPngSize(*path, w, h))
            refusal = "it is no PNG picture";
        else
            refusal = sizeRefusal(w, h);
        if (!refusal.empty()) {
            log_.error("broken picture: \"" + name + "\" (" + refusal + ")");
        } else {
            ++decodes_;
            std::string error;
            Texture decoded;
            if (loader_.load(*path, decoded, error) && decoded.width > 0 && decoded.height > 0) {
                tex->width = decoded.width;
                tex->height = decoded.height;
                tex->image = std::move(decoded.image);
                ok = true;
            } else {
                if (error.empty()) error = "no picture in the file";
                log_.error("broken picture: \"" + name + "\" (" + error + ")");
            }
        }
    }
    if (!ok) {
        // Remembered like any picture, so the error is reported once per file (or name).
        tex->width = tex->height = kPlaceholderSize;
        tex->placeholder = true;
        tex->image.reset();
    }
    Entry& entry = cache_[key];
    entry.texture = tex;
    entry.lastUse = requests_;
    return tex;
}

std::size_t TextureCache::pixelBytes(const Texture& texture) {
    if (!texture.image || texture.placeholder) return 0;
    return std::size_t(texture.width) * std::size_t(texture.height) * 4;
}

void TextureCache::letGo(Entry& entry) {
    entry.image = entry.texture->image;
    entry.width = entry.texture->width;
    entry.height = entry.texture->height;
    entry.texture.reset();
}

// The least recently asked for of the pictures no one holds go until the rest fit the budget.
void TextureCache::trimSpare() {
    std::vector<std::pair<std::uint64_t, Entry*>> spare;
    std::size_t bytes = 0;
    for (auto& [name, entry] : cache_) {
        if (!entry.texture || entry.texture->placeholder || entry.texture.use_count() != 1)
            continue;
        const std::size_t b = pixelBytes(*entry.texture);
        if (b == 0 && spareBudget_ > 0) continue;  // nothing to gain
        spare.emplace_back(entry.lastUse, &entry);
        bytes += b;
    }
    if (bytes <= spareBudget_ && spareBudget_ > 0) return;
    std::sort(spare.begin(), spare.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [lastUse, entry] : spare) {
        if (bytes <= spareBudget_ && spareBudget_ > 0) break;
        bytes -= pixelBytes(*entry->texture);
        letGo(*entry);
    }
}

std::size_t TextureCache::releaseUnused() {
    std::size_t before = 0;
    for (const auto& [name, entry] : cache_) before += entry.texture != nullptr;
    trimSpare();
    return before - heldCount();
}

void TextureCache::setSpareBudget(std::size_t bytes) {
    spareBudget_ = bytes;
    trimSpare();
}

std::size_t TextureCache::spareBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, entry] : cache_)
        if (entry.texture && entry.texture.use_count() == 1) bytes += pixelBytes(*entry.texture);
    return bytes;
}

std::size_t TextureCache::heldCount() const {
    std::size_t n = 0;
    for (const auto& [name, entry] : cache_) n += entry.texture != nullptr;
    return n;
}

}  // namespace engine
