#include "engine/texture_cache.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace engine {

namespace {
// The size a PNG file declares in its header (the first chunk, IHDR, at a fixed place), read
// before the decoder allocates for it. False when the file is no PNG or too short to tell.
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

TextureCache::TextureCache(ImageLoader& loader, const ResourcePath& path, Log& log)
    : loader_(loader), path_(path), log_(log) {}

const Texture* TextureCache::get(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second.get();

    auto tex = std::make_unique<Texture>();
    tex->name = name;
    const auto path = path_.find(name);
    bool ok = false;
    if (!path) {
        log_.error("missing picture: \"" + name + "\"");
    } else {
        std::uint32_t w = 0, h = 0;
        const auto side = static_cast<std::uint32_t>(kMaxSide);
        if (declaredPngSize(*path, w, h) && (w > side || h > side)) {
            log_.error("broken picture: \"" + name + "\" (it declares " + std::to_string(w) + "x" +
                       std::to_string(h) + " pixels, more than " + std::to_string(kMaxSide) +
                       " on a side)");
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
        // Remembered like any picture, so the error is reported once per name.
        tex->width = tex->height = kPlaceholderSize;
        tex->placeholder = true;
        tex->image.reset();
    }
    const Texture* raw = tex.get();
    cache_.emplace(name, std::move(tex));
    return raw;
}

void TextureCache::clear() {
    cache_.clear();
}

}  // namespace engine
