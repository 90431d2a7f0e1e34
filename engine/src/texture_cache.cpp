#include "engine/texture_cache.h"

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace engine {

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

void TextureCache::clear() { cache_.clear(); }

}  // namespace engine
