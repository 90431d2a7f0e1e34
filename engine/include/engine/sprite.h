#pragma once
// A picture node made from a picture file, anchored at its centre.

#include <memory>
#include <string>

#include "engine/node.h"

namespace engine {

struct Texture;

/// A picture. Its content size is the picture's pixel size; it is placed by its centre.
/// A missing or broken picture draws as a visible placeholder of a fixed size (one error line).
class Sprite : public Node {
  public:
    /// Makes a sprite from a picture file name, found through the resource search path and the
    /// texture cache. Never returns null.
    static std::unique_ptr<Sprite> create(const std::string& pictureFile);

    explicit Sprite(const std::string& pictureFile);
    const char* kind() const override { return "picture"; }

    /// Changes the picture; the content size follows the new picture.
    void setTexture(const std::string& pictureFile);
    /// The file name exactly as the game named it.
    const std::string& pictureName() const { return pictureName_; }
    /// The picture shown; the sprite shares it with the texture cache (never null).
    const Texture* texture() const { return texture_.get(); }

  protected:
    void draw(Renderer& renderer, const AffineTransform& world) const override;

  private:
    std::string pictureName_;
    std::shared_ptr<const Texture> texture_;
};

}  // namespace engine
