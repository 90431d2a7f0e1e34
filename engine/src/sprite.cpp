/*
 * Holds the texture of a named picture and draws it with the sprite's opacity and colour. Setting
 * a picture looks it up through the current engine's texture cache.
 */
#include "engine/sprite.h"

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/texture_cache.h"

namespace engine {

namespace {
std::shared_ptr<const Texture> lookUp(const std::string& name) {
    if (Engine::hasCurrent()) return Engine::current().textures().get(name);
    // Without an engine (a programmer mistake outside tests) a shared placeholder stands in.
    static const auto placeholder = std::make_shared<const Texture>(
        Texture{"", TextureCache::kPlaceholderSize, TextureCache::kPlaceholderSize, true, nullptr});
    return placeholder;
}
}  // namespace

std::unique_ptr<Sprite> Sprite::create(const std::string& pictureFile) {
    return std::make_unique<Sprite>(pictureFile);
}

Sprite::Sprite(const std::string& pictureFile) {
    setAnchorPoint({0.5f, 0.5f});
    setTexture(pictureFile);
}

void Sprite::setTexture(const std::string& pictureFile) {
    pictureName_ = pictureFile;
    // While this pointer is held, the cache's trimSpare does not let the picture go.
    texture_ = lookUp(pictureFile);
    // The size follows the texture, so a missing picture gives the sprite the placeholder's size.
    setContentSize(Size{float(texture_->width), float(texture_->height)});
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) const {
    if (texture_) renderer.drawPicture(*texture_, world, getOpacity(), getColor());
}

}  // namespace engine
