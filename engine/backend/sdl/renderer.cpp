#include "engine/sdl/renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/file_writer.h"
#include "engine/label.h"
#include "engine/particle_system.h"
#include "engine/sdl/fonts.h"
#include "engine/texture_cache.h"

namespace engine::sdl {

namespace {

constexpr float kPi = 3.14159265358979f;
// Rendered texts not drawn for this many frames are let go once the cache is big.
constexpr std::uint64_t kTextIdleFrames = 120;
constexpr std::size_t kTextCacheSoftLimit = 128;

bool isSoftware(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0) return true;
    return (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
}

std::uint8_t toByte(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The image-to-output mapping of a quad: output = offset + L · (image x, image y), image y down.
struct QuadMap {
    float l00, l01, l10, l11, ox, oy;
    SDL_FPoint at(float x, float y) const {
        return {ox + l00 * x + l01 * y, oy + l10 * x + l11 * y};
    }
};

}  // namespace

// [SECTION] Renderer

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, FontLibrary* fonts, Size design)
    : renderer_(renderer),
      fonts_(fonts),
      design_(design),
      path_(isSoftware(renderer) ? Path::PerQuadCopy : Path::BatchedGeometry) {
    updateOutput();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, entry] : pictures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : texts_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
}

void SdlRenderer::updateOutput() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = static_cast<int>(design_.width);
        h = static_cast<int>(design_.height);
    }
    sx_ = static_cast<float>(w) / design_.width;
    sy_ = static_cast<float>(h) / design_.height;
}

void SdlRenderer::beginFrame() {
    updateOutput();
    ++frame_;
    quads_ = geometryQuads_ = opaqueCopies_ = 0;
    vertices_.clear();
    indices_.clear();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
    flush();
    if (texts_.size() > kTextCacheSoftLimit) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (frame_ - it->second.lastFrame > kTextIdleFrames) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

SDL_Texture* SdlRenderer::placeholderTexture() {
    if (placeholder_) return placeholder_;
    // An 8 × 8 checker of magenta and white, stretched without smoothing: plainly not a picture.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[y * (s->pitch / 4) + x] = ((x + y) % 2) ? 0xFFFFFFFFu : 0xFFFF00FFu;
    placeholder_ = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (placeholder_) {
        SDL_SetTextureBlendMode(placeholder_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
    }
    return placeholder_;
}

namespace {

// True when no pixel of the surface is transparent: no alpha channel, or an alpha of 255
// everywhere.
bool isOpaque(SDL_Surface* s) {
    if (!s || !s->format) return false;
    const Uint32 amask = s->format->Amask;
    if (amask == 0) return s->format->palette == nullptr && !SDL_HasColorKey(s);
    if (s->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & amask) != amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

SDL_Texture* SdlRenderer::textureFor(const Texture& texture) {
    const void* key = texture.image.get();
    if (!key || texture.placeholder) {
        lastOpaque_ = false;
        return placeholderTexture();
    }
    if (key == lastImage_) return lastTexture_;
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        CachedPicture entry;
        entry.image = texture.image;
        auto* surface = static_cast<SDL_Surface*>(entry.image.get());
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.opaque = entry.texture && isOpaque(surface);
        it = pictures_.emplace(key, std::move(entry)).first;
    }
    lastImage_ = key;
    lastTexture_ = it->second.texture ? it->second.texture : placeholderTexture();
    lastOpaque_ = it->second.texture && it->second.opaque;
    return lastTexture_;
}

void SdlRenderer::flush() {
    if (indices_.empty()) return;
    SDL_SetRenderDrawBlendMode(renderer_, batchBlend_);
    if (batchTexture_) {
        SDL_SetTextureBlendMode(batchTexture_, batchBlend_);
        SDL_SetTextureColorMod(batchTexture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(batchTexture_, 255);
    }
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    if (batchTexture_ && batchBlend_ != SDL_BLENDMODE_BLEND)
        SDL_SetTextureBlendMode(batchTexture_, SDL_BLENDMODE_BLEND);
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::addGeometryQuad(SDL_Texture* texture, const SDL_FPoint corners[4],
                                  SDL_Color color, SDL_BlendMode blend) {
    if (!indices_.empty() && (texture != batchTexture_ || blend != batchBlend_)) flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
    static constexpr SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back(SDL_Vertex{corners[i], color, uv[i]});
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++geometryQuads_;
}

void SdlRenderer::drawQuad(SDL_Texture* texture, float w, float h, const AffineTransform& world,
                           SDL_Color color, SDL_BlendMode blend) {
    if (!texture || w <= 0 || h <= 0 || color.a == 0) return;
    ++quads_;
    // Image pixel (x, y), y down, is content point (x, h − y); then world, then the window
    // (y flipped, each axis stretched on its own).
    const float dh = design_.height;
    const QuadMap m{sx_ * world.a,
                    -sx_ * world.c,
                    -sy_ * world.b,
                    sy_ * world.d,
                    sx_ * (world.c * h + world.tx),
                    sy_ * (dh - world.d * h - world.ty)};
    if (!std::isfinite(m.l00 + m.l01 + m.l10 + m.l11 + m.ox + m.oy)) return;

    const float col1 = std::hypot(m.l00, m.l10);
    const float col2 = std::hypot(m.l01, m.l11);
    if (col1 * w < 1e-3f || col2 * h < 1e-3f) return;  // collapsed to a line or a point
    const float dot = m.l00 * m.l01 + m.l10 * m.l11;
    const bool shear = std::fabs(dot) > 1e-4f * col1 * col2;

    if (path_ == Path::PerQuadCopy && !shear) {
        flush();
        const float theta = std::atan2(m.l10, m.l00);
        const float cs = std::cos(theta), sn = std::sin(theta);
        const float ey = -sn * m.l01 + cs * m.l11;  // negative: the picture is mirrored vertically
        const float dw = w * col1, dhgt = h * std::fabs(ey);
        const SDL_FPoint c = m.at(w / 2, h / 2);
        const SDL_FRect dst{c.x - dw / 2, c.y - dhgt / 2, dw, dhgt};
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_SetTextureBlendMode(texture, blend);
        double degrees = static_cast<double>(theta) * 180.0 / kPi;
        const SDL_RendererFlip flip = ey < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        const bool plain = std::fabs(degrees) < 1e-4 && flip == SDL_FLIP_NONE;
        // A rotated copy has transparent corners of its own: it must blend.
        if (!plain && blend == SDL_BLENDMODE_NONE)
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        if (plain && blend == SDL_BLENDMODE_NONE) ++opaqueCopies_;
        if (plain)
            SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        else
            SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, degrees, nullptr, flip);
        if (blend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return;
    }
    if (blend == SDL_BLENDMODE_NONE) blend = SDL_BLENDMODE_BLEND;  // a quad's edges blend
    const SDL_FPoint corners[4] = {m.at(0, 0), m.at(w, 0), m.at(w, h), m.at(0, h)};
    addGeometryQuad(texture, corners, color, blend);
    if (path_ == Path::PerQuadCopy) flush();
}

void SdlRenderer::drawPicture(const Texture& texture, const AffineTransform& world,
                              std::uint8_t opacity, Color3B tint) {
    SDL_Texture* t = textureFor(texture);
    const SDL_BlendMode blend =
        lastOpaque() && opacity == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    drawQuad(t, static_cast<float>(texture.width), static_cast<float>(texture.height), world,
             SDL_Color{tint.r, tint.g, tint.b, opacity}, blend);
}

void SdlRenderer::drawLabel(const Label& label, const AffineTransform& world,
                            std::uint8_t opacity) {
    if (!fonts_ || label.getString().empty() || opacity == 0) return;
    // Render at the size the text will have on screen, so it stays sharp in any window.
    const float det = std::fabs(world.a * world.d - world.b * world.c) * sx_ * sy_;
    float k = std::sqrt(det);
    if (!std::isfinite(k) || k <= 0) return;
    k = std::clamp(std::round(k * 4) / 4, 0.25f, 8.0f);
    const int px = std::clamp(static_cast<int>(std::lround(label.fontSize() * k)), 1, 512);
    const Size box = label.box();
    const int wrap = box.width > 0 ? static_cast<int>(std::lround(box.width * k)) : 0;
    const int align = label.hAlign() == HAlign::Left ? 0 : label.hAlign() == HAlign::Center ? 1 : 2;

    std::string key = label.getString();
    key += '\x1f';
    key += label.fontName();
    key += '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrap) + '\x1f' +
           std::to_string(align);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        CachedText entry;
        if (TTF_Font* font = fonts_->font(label.fontName(), px)) {
            TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                          : align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                       : TTF_WRAPPED_ALIGN_RIGHT);
            const SDL_Color white{255, 255, 255, 255};
            SDL_Surface* s = wrap > 0
                                 ? TTF_RenderUTF8_Blended_Wrapped(font, label.getString().c_str(),
                                                                  white, static_cast<Uint32>(wrap))
                                 : TTF_RenderUTF8_Blended(font, label.getString().c_str(), white);
            if (s) {
                entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
                entry.width = s->w;
                entry.height = s->h;
                SDL_FreeSurface(s);
                if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            }
        }
        it = texts_.emplace(std::move(key), entry).first;
    }
    it->second.lastFrame = frame_;
    if (!it->second.texture) return;

    const float tw = static_cast<float>(it->second.width) / k;
    const float th = static_cast<float>(it->second.height) / k;
    const Size size = label.getContentSize();
    float x = 0, y = 0;
    if (label.hAlign() == HAlign::Center)
        x = (size.width - tw) / 2;
    else if (label.hAlign() == HAlign::Right)
        x = size.width - tw;
    if (label.vAlign() == VAlign::Top)
        y = size.height - th;
    else if (label.vAlign() == VAlign::Center)
        y = (size.height - th) / 2;
    // The text image is drawn at k pixels per unit: scale it back into the label's units.
    AffineTransform place{1 / k, 0, 0, 1 / k, x, y};
    const Color3B c = label.getColor();
    drawQuad(it->second.texture, static_cast<float>(it->second.width),
             static_cast<float>(it->second.height), world.concat(place),
             SDL_Color{c.r, c.g, c.b, opacity}, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::drawParticles(const ParticleSystem& system, const AffineTransform& world) {
    const auto& particles = system.particles();
    if (particles.empty()) return;
    SDL_Texture* texture = nullptr;
    if (const Texture* t = system.texture(); t && !t->placeholder && t->image)
        texture = textureFor(*t);
    // GL blend factors: (src alpha, one) is additive; anything else blends normally.
    const SDL_BlendMode blend =
        system.config().blendDestination == 1 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (!indices_.empty() && (texture != batchTexture_ || blend != batchBlend_)) flush();
    const float dh = design_.height;
    auto out = [&](Vec2 p) {
        const Vec2 w = world.apply(p);
        return SDL_FPoint{w.x * sx_, (dh - w.y) * sy_};
    };
    for (const Particle& p : particles) {
        const float half = static_cast<float>(p.size) / 2;
        if (!(half > 0) || !std::isfinite(half)) continue;
        // Corners top-left, top-right, bottom-right, bottom-left (y up), turned counter-clockwise
        // by the particle's angle (radians), as it circles the emitter.
        const float turn = static_cast<float>(p.angleRadians);
        const float cs = std::cos(turn) * half, sn = std::sin(turn) * half;
        const Vec2 corners[4] = {
            {-cs - sn, -sn + cs}, {cs - sn, sn + cs}, {cs + sn, sn - cs}, {-cs + sn, -sn - cs}};
        SDL_FPoint pts[4];
        for (int i = 0; i < 4; ++i) pts[i] = out(p.pos + corners[i]);
        const SDL_Color color{toByte(p.color[0]), toByte(p.color[1]), toByte(p.color[2]),
                              toByte(p.color[3])};
        if (color.a == 0) continue;
        addGeometryQuad(texture, pts, color, blend);
        ++quads_;
    }
    flush();
}

void SdlRenderer::fillScreen(Color3B color, std::uint8_t alpha) {
    flush();
    if (alpha == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, alpha);
    SDL_RenderFillRect(renderer_, nullptr);
}

// [SECTION] Off-screen surface

Offscreen::Offscreen(int width, int height, FontLibrary* fonts, Size design) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) drawer_ = std::make_unique<SdlRenderer>(renderer_, fonts, design);
}

Offscreen::~Offscreen() {
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

SDL_Color Offscreen::pixel(int x, int y) const {
    SDL_Color c{0, 0, 0, 0};
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return c;
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

namespace {

// An SDL stream that appends to a string: the PNG is made in memory, then written as a whole.
SDL_RWops* appendingStream(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

}  // namespace

bool Offscreen::savePng(const std::string& path, std::string& error, FileOps* ops) {
    if (!surface_) {
        error = "no surface to save as " + path;
        return false;
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string png;
    SDL_RWops* stream = appendingStream(png);
    if (!stream || IMG_SavePNG_RW(surface_, stream, 1) != 0) {
        error = "cannot make the screenshot " + path + ": " + IMG_GetError();
        return false;
    }
    // Through a temporary file: a full disk leaves no truncated picture under the name.
    ReplaceOptions options;
    options.ops = ops;
    if (!replaceFile(path, png, error, options)) {
        error = "cannot write the screenshot " + path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace engine::sdl
