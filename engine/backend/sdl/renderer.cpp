#include "engine/sdl/renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/file_writer.h"
#include "engine/label.h"
#include "engine/particle_system.h"
#include "engine/sdl/alpha_blit.h"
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

// [SECTION] Recorded frame

// One drawing operation of a frame, with what it covers and what it looks like.
struct SdlRenderer::Item {
    enum class Op : std::uint8_t { Blit, Copy, CopyEx, Geometry, Fill };
    Op op = Op::Fill;
    SDL_Surface* surface = nullptr;  // Blit: the picture, scaled on use to `rect`'s size
    SDL_Texture* texture = nullptr;  // Copy, CopyEx, Geometry (null: untextured)
    SDL_Rect rect{};                 // Blit, Fill: output pixels
    SDL_FRect dst{};                 // Copy, CopyEx
    double angle = 0;                // CopyEx, degrees clockwise
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;  // Geometry
    SDL_Rect bounds{};       // every output pixel it may touch
    std::uint64_t hash = 0;  // equal for two items that draw the same pixels

    // A clip rectangle cuts a plain copy or a fill exactly; SDL resamples the others anew.
    bool exactUnderClip() const { return op == Op::Blit || op == Op::Fill; }
};

namespace {

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
};

std::uint64_t hashOf(const void* surface, const void* texture, int op, const SDL_Rect& rect,
                     const SDL_FRect& dst, double angle, int flip, SDL_Color color, int blend) {
    Hasher k;
    k.add(surface);
    k.add(texture);
    k.add(op);
    k.add(rect.x), k.add(rect.y), k.add(rect.w), k.add(rect.h);
    k.add(dst.x), k.add(dst.y), k.add(dst.w), k.add(dst.h);
    k.add(angle);
    k.add(flip);
    k.add(color.r), k.add(color.g), k.add(color.b), k.add(color.a);
    k.add(blend);
    return k.h;
}

SDL_Rect boundsOf(float minX, float minY, float maxX, float maxY, int margin) {
    const int x0 = static_cast<int>(std::floor(minX)) - margin;
    const int y0 = static_cast<int>(std::floor(minY)) - margin;
    const int x1 = static_cast<int>(std::ceil(maxX)) + margin;
    const int y1 = static_cast<int>(std::ceil(maxY)) + margin;
    return {x0, y0, x1 - x0, y1 - y0};
}

// How far from its centre the picture's visible pixels reach (to each one's farthest corner), in
// its own pixels. A picture that cannot be read, or too large to scan in a frame, reaches its
// corners.
float reachOf(SDL_Surface* s) {
    constexpr long long kLargestScan = 512 * 512;
    const float cx = static_cast<float>(s->w) / 2, cy = static_cast<float>(s->h) / 2;
    const float corners = std::hypot(cx, cy);
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0 || SDL_MUSTLOCK(s) ||
        static_cast<long long>(s->w) * s->h > kLargestScan)
        return corners;
    const Uint32 amask = s->format->Amask;
    float reach = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        int first = 0, last = s->w - 1;
        while (first < s->w && (row[first] & amask) == 0) ++first;
        if (first == s->w) continue;
        while ((row[last] & amask) == 0) --last;
        // On a row, the farthest visible point is a corner of its first or last visible pixel.
        const float dy = std::max(std::fabs(static_cast<float>(y) - cy),
                                  std::fabs(static_cast<float>(y + 1) - cy));
        const float dx = std::max(std::fabs(static_cast<float>(first) - cx),
                                  std::fabs(static_cast<float>(last + 1) - cx));
        reach = std::max(reach, std::hypot(dx, dy));
    }
    return reach;
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

long long area(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Rectangles that overlap, or whose union wastes little, become one.
void mergeRects(std::vector<SDL_Rect>& rects) {
    constexpr long long kWaste = 64 * 64;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const SDL_Rect u = unite(rects[i], rects[j]);
                if (SDL_HasIntersection(&rects[i], &rects[j]) ||
                    area(u) - area(rects[i]) - area(rects[j]) <= kWaste) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
    }
}

// A surface for a copy written whole before it is read, its pixels not cleared first: SDL's
// clearing of a new surface costs as much as the copy (freed with freeCopy).
SDL_Surface* createCopy(int w, int h, Uint32 format) {
    const std::size_t pitch = std::size_t(w) * 4;
    void* pixels = std::malloc(pitch * std::size_t(h));
    if (!pixels) return nullptr;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, static_cast<int>(pitch), format);
    if (!s) {
        std::free(pixels);
        return nullptr;
    }
    s->userdata = pixels;
    return s;
}

}  // namespace

// [SECTION] Freeing off the frame

// Pixels let go of are freed on a thread of their own: giving a large block back to the system
// stops every core that runs one of the game's threads, and on a busy machine the frame thread
// waited one to three milliseconds for it (a 270 KB scaled copy, a full-screen picture). The
// thread starts with the first block; what is small is freed at once.
class SdlRenderer::LaterFree {
  public:
    ~LaterFree() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    /// Frees `block` (from std::malloc), `bytes` long.
    void free(void* block, std::size_t bytes) {
        if (bytes < kSmall || !start()) {
            std::free(block);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_.push_back(block);
        }
        wake_.notify_one();
    }

    /// Lets go of `picture`, which no one else holds, and whose surface SDL blitted into no
    /// surface still alive.
    void release(std::shared_ptr<void> picture) {
        if (!start()) return;  // let go here, as `picture` goes
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pictures_.push_back(std::move(picture));
        }
        wake_.notify_one();
    }

  private:
    static constexpr std::size_t kSmall = 64 << 10;  // freed at once, within the heap

    bool start() {
#ifdef __EMSCRIPTEN__  // no threads in the page
        return false;
#else
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        return true;
#endif
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !blocks_.empty() || !pictures_.empty(); });
            std::vector<void*> blocks;
            std::vector<std::shared_ptr<void>> pictures;
            blocks.swap(blocks_);
            pictures.swap(pictures_);
            const bool last = stopping_;
            lock.unlock();
            for (void* b : blocks) std::free(b);
            pictures.clear();
            lock.lock();
            if (last && blocks_.empty() && pictures_.empty()) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<void*> blocks_;
    std::vector<std::shared_ptr<void>> pictures_;
    bool stopping_ = false;
    std::thread thread_;
};

void SdlRenderer::freeCopy(SDL_Surface* s) {
    void* pixels = s->userdata;
    const auto bytes = static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h);
    SDL_FreeSurface(s);  // here: it unhooks the picture SDL scaled into it
    laterFree_->free(pixels, bytes);
}

// [SECTION] Renderer

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, FontLibrary* fonts, Size design,
                         SDL_Surface* target)
    : renderer_(renderer),
      fonts_(fonts),
      design_(design),
      target_(target),
      path_(isSoftware(renderer) ? Path::PerQuadCopy : Path::BatchedGeometry),
      laterFree_(std::make_unique<LaterFree>()) {
    updateOutput();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, entry] : pictures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : texts_) {
        if (entry.texture) SDL_DestroyTexture(entry.texture);
        if (entry.surface) SDL_FreeSurface(entry.surface);
    }
    for (auto& [key, entry] : scaled_) freeCopy(entry.surface);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
    laterFree_.reset();  // what is left freed before SDL may go
}

std::size_t SdlRenderer::texturesHeld() const {
    std::size_t n = scaled_.size();
    for (const auto& [key, entry] : pictures_) n += entry.texture != nullptr;
    for (const auto& [key, entry] : texts_) n += entry.texture != nullptr;
    return n;
}

void SdlRenderer::updateOutput() {
    int w = 0, h = 0;
    if (target_) {
        w = target_->w;
        h = target_->h;
    } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = static_cast<int>(design_.width);
        h = static_cast<int>(design_.height);
    }
    SDL_Rect view{0, 0, w, h};
    if (fit_ == Fit::Letterbox) {
        const float s =
            std::min(static_cast<float>(w) / design_.width, static_cast<float>(h) / design_.height);
        view.w = std::max(1, static_cast<int>(std::lround(design_.width * s)));
        view.h = std::max(1, static_cast<int>(std::lround(design_.height * s)));
        view.x = (w - view.w) / 2;
        view.y = (h - view.h) / 2;
    }
    const SDL_Rect output{0, 0, w, h};
    if (!SDL_RectEquals(&output, &output_) || !SDL_RectEquals(&view, &viewport_)) whole_ = true;
    output_ = output;
    viewport_ = view;
    sx_ = static_cast<float>(view.w) / design_.width;
    sy_ = static_cast<float>(view.h) / design_.height;
    ox_ = static_cast<float>(view.x);
    oy_ = static_cast<float>(view.y);
}

void SdlRenderer::beginFrame() {
    if (depth_++ > 0) return;  // inside a frame already begun by the caller
    updateOutput();
    ++frame_;
    quads_ = geometryQuads_ = opaqueCopies_ = 0;
    items_.clear();
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::endFrame() {
    if (depth_ > 1) {
        --depth_;
        return;
    }
    depth_ = 0;
    computeDamage();
    for (const SDL_Rect& r : damage_) replay(&r);
    lastDamage_ = damage_.size() == 1 ? damage_[0] : SDL_Rect{0, 0, 0, 0};
    if (!damage_.empty()) {  // a still frame set no clip and queued nothing
        SDL_RenderSetClipRect(renderer_, nullptr);
        if (target_) SDL_SetClipRect(target_, nullptr);
        SDL_RenderFlush(renderer_);
    }
    previous_.clear();
    previous_.reserve(items_.size());
    for (const Item& item : items_) previous_.push_back({item.hash, item.bounds});
    trimCaches();
}

void SdlRenderer::computeDamage() {
    damage_.clear();
    firstChanged_ = kNone;
    if (!incremental_ || whole_ || !target_) {
        // A GPU's back buffer is not kept between frames: anything changed means all of it.
        bool changed = !incremental_ || whole_ || previous_.size() != items_.size();
        for (std::size_t i = 0; i < items_.size() && !changed; ++i)
            changed = items_[i].hash != previous_[i].hash ||
                      !SDL_RectEquals(&items_[i].bounds, &previous_[i].bounds);
        if (changed) damage_.push_back(output_);
        if (changed) dropUnders(0);
        whole_ = false;
        return;
    }
    std::vector<SDL_Rect> rects;
    auto add = [&](const SDL_Rect& r) {
        SDL_Rect clipped;
        if (SDL_IntersectRect(&r, &output_, &clipped)) rects.push_back(clipped);
    };
    const std::size_t n0 = previous_.size(), n1 = items_.size();
    auto same = [&](std::size_t i, std::size_t j) {
        return previous_[i].hash == items_[j].hash &&
               SDL_RectEquals(&previous_[i].bounds, &items_[j].bounds);
    };
    if (n0 == n1) {
        for (std::size_t i = 0; i < n1; ++i)
            if (!same(i, i)) {
                if (firstChanged_ == kNone) firstChanged_ = i;
                add(previous_[i].bounds);
                add(items_[i].bounds);
            }
    } else {
        // Something came or went: what lies between the common start and the common end.
        std::size_t head = 0;
        while (head < n0 && head < n1 && same(head, head)) ++head;
        firstChanged_ = head;
        std::size_t tail = 0;
        while (tail < n0 - head && tail < n1 - head && same(n0 - 1 - tail, n1 - 1 - tail)) ++tail;
        for (std::size_t i = head; i < n0 - tail; ++i) add(previous_[i].bounds);
        for (std::size_t i = head; i < n1 - tail; ++i) add(items_[i].bounds);
    }
    checkUnders();
    if (rects.empty()) return;
    mergeRects(rects);
    // A rectangle that cuts an item SDL would resample takes the item whole.
    for (bool grown = true; grown;) {
        grown = false;
        for (SDL_Rect& r : rects)
            for (const Item& item : items_)
                if (!item.exactUnderClip() && SDL_HasIntersection(&r, &item.bounds) &&
                    !contains(r, item.bounds)) {
                    r = unite(r, item.bounds);
                    grown = true;
                }
        if (grown) mergeRects(rects);
    }
    long long total = 0;
    for (SDL_Rect& r : rects) {
        SDL_Rect clipped{};
        SDL_IntersectRect(&r, &output_, &clipped);
        r = clipped;
        total += area(r);
    }
    constexpr std::size_t kMaxRects = 16;
    if (rects.size() > kMaxRects || total * 10 > area(output_) * 6) {
        damage_.push_back(output_);
        return;
    }
    damage_ = std::move(rects);
}

void SdlRenderer::replay(const SDL_Rect* clip) {
    SDL_RenderSetClipRect(renderer_, clip);
    // Nothing is drawn outside the picture: the bars beside or above it stay the clear colour,
    // whatever reaches past the design area (a balloon rising in from below).
    SDL_Rect inside{};
    const bool any = SDL_IntersectRect(clip ? clip : &output_, &viewport_, &inside);
    const bool covered = clip && coveredWhole(*clip);
    // The one rectangle redrawn, the same as the last frame's (a picture turning or pulsing in
    // place): what lies under its first changed item is as the last frame left it, so it is
    // kept, then put back in one copy instead of drawn again layer by layer.
    // However large: a fade over a still screen changes only its last item, and the whole
    // screen put back in one copy costs a fraction of drawing it again.
    const bool single = clip && target_ && damage_.size() == 1 && firstChanged_ > 0 &&
                        firstChanged_ < items_.size() && contains(viewport_, *clip) &&
                        target_->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(target_);
    const bool steady = single && SDL_RectEquals(clip, &lastDamage_);
    const bool restore = steady && !backdrop_.pixels.empty() && backdrop_.frame + 1 == frame_ &&
                         backdrop_.below == firstChanged_ && SDL_RectEquals(&backdrop_.rect, clip);
    // The items under the first changed one are as the last frame drew them, and the target
    // still holds the last frame: only where the last frame drew something above them (the
    // rectangles `above`) must they be drawn again. A popup opening, a fade beginning over a
    // still screen: nothing, or one button, is drawn again under the new items.
    std::vector<SDL_Rect> above;
    const bool kept = clip && target_ && incremental_ && !restore && firstChanged_ != kNone &&
                      firstChanged_ > 0 && firstChanged_ < items_.size() &&
                      drawnAbove(*clip, above);
    // What lies under the first changed item is kept for the next frame when this rectangle
    // may come again: it came last frame too, or only new items are drawn on top (the first
    // frame of a fade over a still screen: the second is then put back, not drawn again).
    const bool capture = (steady || (single && kept && above.empty())) && !restore;
    if (kept) {
        for (const SDL_Rect& r : above) redrawUnder(r);
    } else if (restore) {
        SDL_RenderFlush(renderer_);
        copyRows(backdrop_.pixels.data(), *clip, true);
        backdrop_.frame = frame_;
    } else if (!covered) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, kClear.r, kClear.g, kClear.b, kClear.a);
        SDL_RenderFillRect(renderer_, clip);
    }
    // Kept or put back, the items under the first changed one are not drawn again here, but
    // shown: their copies at their size stay, as if they were drawn.
    const std::size_t from = kept || restore ? firstChanged_ : 0;
    for (std::size_t i = 0; i < from; ++i)
        if (SDL_HasIntersection(&inside, &items_[i].bounds)) keepCopies(items_[i]);
    if (!any) return;
    SDL_RenderSetClipRect(renderer_, &inside);
    for (std::size_t i = from; i < items_.size(); ++i) {
        if (capture && i == firstChanged_) {
            SDL_RenderFlush(renderer_);  // what lies under it, drawn
            backdrop_.rect = *clip;
            backdrop_.below = firstChanged_;
            backdrop_.frame = frame_;
            backdrop_.pixels.resize(static_cast<std::size_t>(area(*clip)));
            copyRows(backdrop_.pixels.data(), *clip, false);
        }
        if (SDL_HasIntersection(&inside, &items_[i].bounds)) execute(items_[i], &inside);
    }
}

bool SdlRenderer::drawnAbove(const SDL_Rect& clip, std::vector<SDL_Rect>& above) const {
    above.clear();
    for (std::size_t i = firstChanged_; i < previous_.size(); ++i)
        if (SDL_Rect r; SDL_IntersectRect(&previous_[i].bounds, &clip, &r)) above.push_back(r);
    if (above.empty()) return true;
    mergeRects(above);
    // A rectangle that cuts an item SDL would resample takes the item whole; it must stay
    // inside the rectangle redrawn, where the items above are drawn again too.
    for (bool grown = true; grown;) {
        grown = false;
        for (SDL_Rect& r : above)
            for (std::size_t i = 0; i < firstChanged_; ++i) {
                const Item& item = items_[i];
                if (!item.exactUnderClip() && SDL_HasIntersection(&r, &item.bounds) &&
                    !contains(r, item.bounds)) {
                    r = unite(r, item.bounds);
                    if (!contains(clip, r)) return false;
                    grown = true;
                }
            }
        if (grown) mergeRects(above);
    }
    long long total = 0;
    for (const SDL_Rect& r : above) total += area(r);
    constexpr std::size_t kMaxRects = 16;
    return above.size() <= kMaxRects && total < area(clip);
}

bool SdlRenderer::coveredWhole(const SDL_Rect& rect) const {
    // An opaque picture over the whole rectangle (a screen's background) paints every pixel:
    // no need to clear under it.
    const Item* first = nullptr;
    for (const Item& item : items_)
        if (SDL_HasIntersection(&rect, &item.bounds)) {
            first = &item;
            break;
        }
    return first && first->op == Item::Op::Blit && first->blend == SDL_BLENDMODE_NONE &&
           first->color.r == 255 && first->color.g == 255 && first->color.b == 255 &&
           contains(first->rect, rect) && contains(viewport_, rect);
}

void SdlRenderer::redrawUnder(const SDL_Rect& rect) {
    if (putBackUnder(rect)) return;
    SDL_RenderSetClipRect(renderer_, &rect);
    // Cleared only where the background does not paint every pixel: SDL's fill writes past the
    // processor's caches, so the copy over it would read its rows back from memory.
    const bool covered = coveredWhole(rect);
    if (!covered) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, kClear.r, kClear.g, kClear.b, kClear.a);
        SDL_RenderFillRect(renderer_, &rect);
    }
    SDL_Rect inside{};
    if (!SDL_IntersectRect(&rect, &viewport_, &inside)) return;
    SDL_RenderSetClipRect(renderer_, &inside);
    int drawn = 0;
    for (std::size_t i = 0; i < firstChanged_; ++i)
        if (SDL_HasIntersection(&inside, &items_[i].bounds)) {
            execute(items_[i], &inside);
            ++drawn;
        }
    // One picture copied over all of it (the background alone) costs what putting it back
    // would; more is kept for the next frame.
    if (drawn > 1 || (drawn == 1 && !covered)) keepUnder(rect);
}

// [SECTION] Kept layers

void SdlRenderer::checkUnders() {
    // The first changed item is where the frames part: the items under it are as they were.
    constexpr std::uint64_t kIdleFrames = 120;
    const auto gone = std::stable_partition(unders_.begin(), unders_.end(), [&](const Under& u) {
        return u.below <= firstChanged_ && frame_ - u.lastFrame <= kIdleFrames;
    });
    dropUnders(static_cast<std::size_t>(gone - unders_.begin()));
}

void SdlRenderer::dropUnders(std::size_t from) {
    for (std::size_t i = from; i < unders_.size(); ++i)
        if (unders_[i].pixels.size > spareUnder_.size) spareUnder_ = std::move(unders_[i].pixels);
    unders_.resize(std::min(from, unders_.size()));
}

bool SdlRenderer::putBackUnder(const SDL_Rect& rect) {
    if (!target_ || !contains(viewport_, rect)) return false;
    auto it = std::find_if(unders_.begin(), unders_.end(), [&](const Under& u) {
        return u.below <= firstChanged_ && contains(u.rect, rect);
    });
    if (it == unders_.end()) return false;
    it->lastFrame = frame_;
    SDL_RenderFlush(renderer_);  // what was queued before draws first
    copyRows(it->pixels.data.get() + static_cast<std::ptrdiff_t>(rect.y - it->rect.y) * it->rect.w +
                 (rect.x - it->rect.x),
             rect, true, it->rect.w);
    // Items between the kept ones and the first changed one are drawn over them.
    SDL_RenderSetClipRect(renderer_, &rect);
    for (std::size_t i = it->below; i < firstChanged_; ++i)
        if (SDL_HasIntersection(&rect, &items_[i].bounds)) execute(items_[i], &rect);
    return true;
}

void SdlRenderer::keepUnder(const SDL_Rect& rect) {
    if (!contains(viewport_, rect) || target_->format->BytesPerPixel != 4 || SDL_MUSTLOCK(target_))
        return;
    const auto size = static_cast<std::size_t>(area(rect));
    if (size * 4 > kUnderBytes) return;
    // A rectangle it holds makes another unneeded; the least lately used go past the budget.
    auto kept = std::stable_partition(unders_.begin(), unders_.end(), [&](const Under& u) {
        return u.below != firstChanged_ || !contains(rect, u.rect);
    });
    dropUnders(static_cast<std::size_t>(kept - unders_.begin()));
    std::sort(unders_.begin(), unders_.end(),
              [](const Under& a, const Under& b) { return a.lastFrame > b.lastFrame; });
    std::size_t held = size;
    std::size_t fit = 0;
    while (fit < unders_.size() && (held += unders_[fit].pixels.size) * 4 <= kUnderBytes) ++fit;
    dropUnders(fit);
    Pixels pixels = std::move(spareUnder_);
    spareUnder_ = Pixels{};
    // Left unset, as the copy below fills it (the browser's C++ library has no
    // make_unique_for_overwrite).
    if (pixels.size < size) pixels = Pixels{std::unique_ptr<Uint32[]>(new Uint32[size]), size};
    SDL_RenderFlush(renderer_);  // the items under it, drawn
    copyRows(pixels.data.get(), rect, false);
    unders_.push_back(Under{rect, firstChanged_, frame_, std::move(pixels)});
}

void SdlRenderer::copyRows(Uint32* kept, const SDL_Rect& rect, bool toTarget, int stride) {
    const auto bytes = static_cast<std::size_t>(rect.w) * 4;
    if (stride == 0) stride = rect.w;
    for (int y = 0; y < rect.h; ++y) {
        auto* row = static_cast<Uint8*>(target_->pixels) + (rect.y + y) * target_->pitch +
                    static_cast<std::ptrdiff_t>(rect.x) * 4;
        Uint32* mine = kept + static_cast<std::ptrdiff_t>(y) * stride;
        if (toTarget)
            std::memcpy(row, mine, bytes);
        else
            std::memcpy(mine, row, bytes);
    }
}

namespace {

// The part `part` of `source` scaled to w × h with SDL's nearest-pixel stretch (the same pixel
// SDL picks for each one: 16.16 fixed-point steps from half a step in), same format, 4 bytes a
// pixel.
SDL_Surface* stretchPart(SDL_Surface* source, int w, int h, const SDL_Rect& part) {
    if (source->format->BytesPerPixel != 4 || SDL_MUSTLOCK(source)) return nullptr;
    SDL_Surface* copy = createCopy(part.w, part.h, source->format->format);
    if (!copy) return nullptr;
    const Uint32 incx = (Uint32(source->w) << 16) / Uint32(w);
    const Uint32 incy = (Uint32(source->h) << 16) / Uint32(h);
    Uint32 last = ~Uint32(0);  // the source row of the row before
    for (int y = 0; y < part.h; ++y) {
        const Uint32 sy = (incy / 2 + Uint32(part.y + y) * incy) >> 16;
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) +
                                             std::ptrdiff_t(y) * copy->pitch);
        // An enlarged picture takes some source rows twice: the row made from it is copied.
        if (sy == last) {
            std::memcpy(to, reinterpret_cast<const Uint8*>(to) - copy->pitch,
                        std::size_t(part.w) * 4);
            continue;
        }
        last = sy;
        const auto* from = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(source->pixels) + std::ptrdiff_t(sy) * source->pitch);
        Uint32 pos = incx / 2 + Uint32(part.x) * incx;
        for (int x = 0; x < part.w; ++x, pos += incx) to[x] = from[pos >> 16];
    }
    return copy;
}

}  // namespace

// `part` (null: all of it) is the part of the scaled picture that is needed, and on return the
// part the copy holds. A picture scaled past the output (the shade behind a popup) is scaled
// only where it shows; once it is needed elsewhere at that size, it is scaled whole.
SDL_Surface* SdlRenderer::scaledCopy(SDL_Surface* source, int w, int h, Uint32 format,
                                     SDL_Rect* part) {
    Hasher k;
    k.add(static_cast<const void*>(source));
    k.add(w);
    k.add(h);
    k.add(format);
    const SDL_Rect whole{0, 0, w, h};
    const SDL_Rect needed = part ? *part : whole;
    auto it = scaled_.find(k.h);
    bool seen = false;
    if (it != scaled_.end() && !contains(it->second.part, needed)) {
        freeCopy(it->second.surface);
        scaled_.erase(it);
        it = scaled_.end();
        seen = true;
    }
    if (it == scaled_.end()) {
        SDL_Surface* copy = nullptr;
        SDL_Rect held = whole;
        if (!seen && !SDL_RectEquals(&needed, &whole) && format == source->format->format &&
            (w != source->w || h != source->h)) {
            copy = stretchPart(source, w, h, needed);
            if (copy) held = needed;
        }
        if (!copy) {
            copy = createCopy(w, h, format);
            if (!copy) return nullptr;
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
            SDL_SetSurfaceColorMod(source, 255, 255, 255);
            SDL_SetSurfaceAlphaMod(source, 255);
            const int failed = (w == source->w && h == source->h)
                                   ? SDL_BlitSurface(source, nullptr, copy, nullptr)
                                   : SDL_BlitScaled(source, nullptr, copy, nullptr);
            if (failed != 0) {
                freeCopy(copy);
                return nullptr;
            }
        }
        it = scaled_.emplace(k.h, Scaled{copy, source, held, frame_}).first;
    }
    it->second.lastFrame = frame_;
    if (part) *part = it->second.part;
    return it->second.surface;
}

SDL_Surface* SdlRenderer::blitSource(const Item& item, SDL_Rect& at) {
    // An opaque copy in the output's own pixel format is a plain copy of rows; a scaled one is
    // scaled once, while it stays that size.
    SDL_Surface* source = item.surface;
    const bool convert =
        item.blend == SDL_BLENDMODE_NONE && source->format->format != target_->format->format;
    SDL_Rect part{0, 0, item.rect.w, item.rect.h};  // of the picture at its size here
    if (convert || source->w != item.rect.w || source->h != item.rect.h) {
        if (SDL_Rect on; SDL_IntersectRect(&item.rect, &output_, &on))
            part = SDL_Rect{on.x - item.rect.x, on.y - item.rect.y, on.w, on.h};
        source = scaledCopy(source, item.rect.w, item.rect.h,
                            convert ? target_->format->format : source->format->format, &part);
    }
    at = SDL_Rect{item.rect.x + part.x, item.rect.y + part.y, part.w, part.h};
    return source;
}

SDL_Surface* SdlRenderer::turnSource(const Item& item) {
    const int w = static_cast<int>(item.dst.w), h = static_cast<int>(item.dst.h);
    if (w <= 0 || h <= 0 || area(SDL_Rect{0, 0, w, h}) > 4 * std::max(area(output_), 1LL))
        return nullptr;
    SDL_Surface* source = item.surface;
    if (source->w != w || source->h != h) source = scaledCopy(source, w, h, source->format->format);
    return source;
}

bool SdlRenderer::scaledInPlace(const Item& item) const {
    // A blended picture scaled past the output (the shade behind a popup, drawn larger than the
    // screen) is blended straight from its own pixels: a scaled copy would cost its opening
    // frame new memory several times the screen's, most of it never shown.
    return item.op == Item::Op::Blit && target_ && item.blend == SDL_BLENDMODE_BLEND &&
           (item.surface->w != item.rect.w || item.surface->h != item.rect.h) &&
           !contains(output_, item.rect);
}

void SdlRenderer::keepCopies(const Item& item) {
    SDL_Rect at{};
    if (item.op == Item::Op::Blit && !scaledInPlace(item)) (void)blitSource(item, at);
    if (item.op == Item::Op::CopyEx && item.surface) (void)turnSource(item);
}

void SdlRenderer::execute(const Item& item, const SDL_Rect* clip) {
    switch (item.op) {
        case Item::Op::Blit: {
            if (scaledInPlace(item)) {
                SDL_RenderFlush(renderer_);  // what was queued before draws first
                SDL_SetSurfaceBlendMode(item.surface, item.blend);
                SDL_SetSurfaceColorMod(item.surface, item.color.r, item.color.g, item.color.b);
                SDL_SetSurfaceAlphaMod(item.surface, item.color.a);
                if (blendScaled(item.surface, target_, item.rect, clip)) break;
            }
            SDL_Rect at{};
            SDL_Surface* source = blitSource(item, at);
            if (!source) return;
            SDL_RenderFlush(renderer_);  // what was queued before draws first
            SDL_SetSurfaceBlendMode(source, item.blend);
            SDL_SetSurfaceColorMod(source, item.color.r, item.color.g, item.color.b);
            SDL_SetSurfaceAlphaMod(source, item.color.a);
            // A picture with its own alpha and nothing to modulate blends four or eight pixels
            // at a time; SDL's blitter does one.
            if (item.blend == SDL_BLENDMODE_BLEND && blendPixelAlpha(source, target_, at, clip))
                break;
            if (item.blend == SDL_BLENDMODE_NONE && copyOpaque(source, target_, at, clip)) break;
            SDL_SetClipRect(target_, clip);
            SDL_Rect d = at;
            SDL_BlitSurface(source, nullptr, target_, &d);
            if (source == item.surface)
                if (auto it = pictures_.find(source); it != pictures_.end())
                    it->second.blittedBySdl = true;
            break;
        }
        case Item::Op::CopyEx:
            if (target_ && item.surface && turnOwn(item, clip)) break;
            [[fallthrough]];
        case Item::Op::Copy:
            SDL_SetTextureColorMod(item.texture, item.color.r, item.color.g, item.color.b);
            SDL_SetTextureAlphaMod(item.texture, item.color.a);
            SDL_SetTextureBlendMode(item.texture, item.blend);
            if (item.op == Item::Op::Copy)
                SDL_RenderCopyF(renderer_, item.texture, nullptr, &item.dst);
            else
                SDL_RenderCopyExF(renderer_, item.texture, nullptr, &item.dst, item.angle, nullptr,
                                  item.flip);
            if (item.blend != SDL_BLENDMODE_BLEND)
                SDL_SetTextureBlendMode(item.texture, SDL_BLENDMODE_BLEND);
            break;
        case Item::Op::Geometry:
            if (item.texture) {
                SDL_SetTextureBlendMode(item.texture, item.blend);
                SDL_SetTextureColorMod(item.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(item.texture, 255);
            }
            SDL_SetRenderDrawBlendMode(renderer_, item.blend);
            SDL_RenderGeometry(renderer_, item.texture, vertices_.data() + item.firstVertex,
                               item.vertexCount, indices_.data() + item.firstIndex,
                               item.indexCount);
            if (item.texture && item.blend != SDL_BLENDMODE_BLEND)
                SDL_SetTextureBlendMode(item.texture, SDL_BLENDMODE_BLEND);
            break;
        case Item::Op::Fill:
            if (target_ && item.blend == SDL_BLENDMODE_BLEND) {
                SDL_RenderFlush(renderer_);  // what was queued before draws first
                if (blendFill(target_, item.rect, clip, item.color)) break;
            }
            SDL_SetRenderDrawBlendMode(renderer_, item.blend);
            SDL_SetRenderDrawColor(renderer_, item.color.r, item.color.g, item.color.b,
                                   item.color.a);
            SDL_RenderFillRect(renderer_, &item.rect);
            break;
    }
}

bool SdlRenderer::turnOwn(const Item& item, const SDL_Rect* clip) {
    // The engine's own turn gives SDL's pixels for a nearest-pixel copy; it reads the picture
    // at its size on screen (kept while it stays that size) and blends straight into the
    // target, where SDL would scale, turn into a new surface, then blit it.
    SDL_ScaleMode mode{};
    if (item.blend != SDL_BLENDMODE_BLEND || SDL_GetTextureScaleMode(item.texture, &mode) != 0 ||
        mode != SDL_ScaleModeNearest)
        return false;
    SDL_Surface* source = turnSource(item);
    if (!source) return false;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(source, item.color.r, item.color.g, item.color.b);
    SDL_SetSurfaceAlphaMod(source, item.color.a);
    SDL_RenderFlush(renderer_);  // what was queued before draws first
    return blendTurned(source, target_, TurnedCopy{item.dst, item.angle, item.flip}, clip);
}

void SdlRenderer::trimCaches() {
    // Scaled copies live while they are drawn, and a while after within a small budget: a
    // picture that comes back at the sizes it had (an idling animal's frames, a button
    // breathing, a title pulsing) is not scaled again each time. Pictures and texts not drawn
    // for a while are let go (their files come back through the texture cache when a screen
    // needs them again).
    constexpr std::uint64_t kScaledIdleFrames = 30;
    constexpr std::uint64_t kPictureIdleFrames = 600;
    idleCopies_.clear();
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        const std::uint64_t idle = frame_ - it->second.lastFrame;
        if (idle > kPictureIdleFrames) {
            freeCopy(it->second.surface);
            it = scaled_.erase(it);
            continue;
        }
        if (idle > kScaledIdleFrames) idleCopies_.push_back({it->second.lastFrame, it->first});
        ++it;
    }
    if (!idleCopies_.empty()) {
        // The most recently drawn first; past the budget the rest go.
        std::sort(idleCopies_.begin(), idleCopies_.end(), std::greater<>());
        std::size_t bytes = 0;
        for (const auto& [lastFrame, key] : idleCopies_) {
            auto it = scaled_.find(key);
            const SDL_Surface* copy = it->second.surface;
            bytes += static_cast<std::size_t>(copy->pitch) * static_cast<std::size_t>(copy->h);
            if (bytes > kSpareScaledBytes) {
                freeCopy(it->second.surface);
                scaled_.erase(it);
            }
        }
    }
    // A picture no one else holds any more (its screen is gone and the texture cache let it
    // go) goes as soon as this frame did not draw it: its copies with it, so a new picture
    // decoded at the same address never finds them. The last frame's record, which the next
    // frame is compared with, never names it.
    std::vector<const void*> gone;
    std::vector<std::shared_ptr<void>> last;  // pictures only this renderer held
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        const std::uint64_t idle = frame_ - it->second.lastFrame;
        if (idle > kPictureIdleFrames || (idle > 0 && it->second.image.use_count() == 1)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            gone.push_back(it->first);
            if (it->second.image.use_count() == 1 && !it->second.blittedBySdl)
                last.push_back(std::move(it->second.image));
            it = pictures_.erase(it);  // a picture SDL blitted onto the target is freed here
        } else {
            ++it;
        }
    }
    if (!gone.empty()) {
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            if (std::find(gone.begin(), gone.end(), it->second.source) != gone.end()) {
                freeCopy(it->second.surface);
                it = scaled_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Their copies gone (SDL unhooked each picture from the copies it was scaled into), nothing
    // alive refers to them: they may be freed on another thread.
    for (auto& picture : last) laterFree_->release(std::move(picture));
    const std::uint64_t textIdle =
        texts_.size() > kTextCacheSoftLimit ? kTextIdleFrames : kPictureIdleFrames;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastFrame > textIdle) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            if (it->second.surface) SDL_FreeSurface(it->second.surface);
            it = texts_.erase(it);
        } else {
            ++it;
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

SdlRenderer::CachedPicture& SdlRenderer::pictureFor(const Texture& texture) {
    const void* key = texture.image.get();
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        CachedPicture entry;
        entry.image = texture.image;
        it = pictures_.emplace(key, std::move(entry)).first;
    }
    CachedPicture& entry = it->second;
    if (!entry.opaqueKnown) {
        // Pictures the loader decoded come with it, worked out off the frame.
        entry.opaque = texture.opaqueKnown ? texture.opaque
                                           : isOpaque(static_cast<SDL_Surface*>(entry.image.get()));
        entry.opaqueKnown = true;
    }
    entry.lastFrame = frame_;
    return entry;
}

SDL_Texture* SdlRenderer::textureOf(CachedPicture& entry) {
    if (!entry.texture) {
        entry.texture =
            SDL_CreateTextureFromSurface(renderer_, static_cast<SDL_Surface*>(entry.image.get()));
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    return entry.texture ? entry.texture : placeholderTexture();
}

SDL_Texture* SdlRenderer::textureOf(CachedText& entry) {
    if (!entry.texture && entry.surface) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, entry.surface);
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        if (!target_) {  // a GPU keeps the text as its texture only
            SDL_FreeSurface(entry.surface);
            entry.surface = nullptr;
        }
    }
    return entry.texture;
}

void SdlRenderer::pushItem(Item item) {
    SDL_Rect visible;
    if (!SDL_IntersectRect(&item.bounds, &output_, &visible)) return;  // nothing on screen
    items_.push_back(item);
}

void SdlRenderer::addGeometry(SDL_Texture* texture, const SDL_FPoint* corners, int quads,
                              const SDL_Color* colors, SDL_BlendMode blend) {
    static constexpr SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Item item;
    item.op = Item::Op::Geometry;
    item.texture = texture;
    item.blend = blend;
    item.firstVertex = static_cast<int>(vertices_.size());
    item.firstIndex = static_cast<int>(indices_.size());
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    Hasher k;
    k.add(static_cast<const void*>(texture));
    k.add(static_cast<int>(blend));
    for (int q = 0; q < quads; ++q) {
        const int base = static_cast<int>(vertices_.size()) - item.firstVertex;
        for (int i = 0; i < 4; ++i) {
            const SDL_FPoint p = corners[q * 4 + i];
            vertices_.push_back(SDL_Vertex{p, colors[q], uv[i]});
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            k.add(p.x), k.add(p.y);
        }
        k.add(colors[q].r), k.add(colors[q].g), k.add(colors[q].b), k.add(colors[q].a);
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
        ++geometryQuads_;
    }
    item.vertexCount = static_cast<int>(vertices_.size()) - item.firstVertex;
    item.indexCount = static_cast<int>(indices_.size()) - item.firstIndex;
    if (item.vertexCount == 0) return;
    item.bounds = boundsOf(minX, minY, maxX, maxY, 1);
    item.hash = k.h;
    pushItem(item);
}

void SdlRenderer::addQuad(SDL_Surface* source, CachedPicture* picture, CachedText* text, float w,
                          float h, const AffineTransform& world, SDL_Color color,
                          SDL_BlendMode blend) {
    if (w <= 0 || h <= 0 || color.a == 0) return;
    // Image pixel (x, y), y down, is content point (x, h − y); then world, then the output
    // (y flipped, each axis scaled on its own, the design area's corner added).
    const float dh = design_.height;
    const QuadMap m{sx_ * world.a,
                    -sx_ * world.c,
                    -sy_ * world.b,
                    sy_ * world.d,
                    ox_ + sx_ * (world.c * h + world.tx),
                    oy_ + sy_ * (dh - world.d * h - world.ty)};
    if (!std::isfinite(m.l00 + m.l01 + m.l10 + m.l11 + m.ox + m.oy)) return;

    const float col1 = std::hypot(m.l00, m.l10);
    const float col2 = std::hypot(m.l01, m.l11);
    if (col1 * w < 1e-3f || col2 * h < 1e-3f) return;  // collapsed to a line or a point
    const float dot = m.l00 * m.l01 + m.l10 * m.l11;
    const bool shear = std::fabs(dot) > 1e-4f * col1 * col2;
    auto texture = [&]() -> SDL_Texture* {
        if (picture) return textureOf(*picture);
        if (text) return textureOf(*text);
        return placeholderTexture();
    };
    ++quads_;

    if (path_ == Path::PerQuadCopy && !shear) {
        const float theta = std::atan2(m.l10, m.l00);
        const float cs = std::cos(theta), sn = std::sin(theta);
        const float ey = -sn * m.l01 + cs * m.l11;  // negative: the picture is mirrored vertically
        const float dw = w * col1, dhgt = h * std::fabs(ey);
        const SDL_FPoint c = m.at(w / 2, h / 2);
        Item item;
        item.dst = SDL_FRect{c.x - dw / 2, c.y - dhgt / 2, dw, dhgt};
        item.angle = static_cast<double>(theta) * 180.0 / kPi;
        item.flip = ey < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        item.color = color;
        item.blend = blend;
        const bool plain = std::fabs(item.angle) < 1e-4 && item.flip == SDL_FLIP_NONE;
        // A rotated copy has transparent corners of its own: it must blend.
        if (!plain && blend == SDL_BLENDMODE_NONE) item.blend = SDL_BLENDMODE_BLEND;
        if (plain && item.blend == SDL_BLENDMODE_NONE) ++opaqueCopies_;
        // Whole pixels as SDL's software renderer takes them from a float rectangle (cut
        // toward zero), so a blit lands where a copy through the renderer would.
        const SDL_Rect rect{static_cast<int>(item.dst.x), static_cast<int>(item.dst.y),
                            static_cast<int>(dw), static_cast<int>(dhgt)};
        // A copy scaled far past the output would cost more to keep than to resample.
        const bool fits = area(rect) <= 4 * std::max(area(output_), 1LL);
        if (plain && target_ && source && fits) {
            if (rect.w <= 0 || rect.h <= 0) return;
            item.op = Item::Op::Blit;
            item.surface = source;
            item.rect = rect;
            item.bounds = rect;
        } else {
            item.op = plain ? Item::Op::Copy : Item::Op::CopyEx;
            item.texture = texture();
            if (!item.texture) return;
            // A software target turns the picture's own pixels (see execute).
            if (!plain && target_) item.surface = source;
            if (plain) {
                item.bounds =
                    boundsOf(item.dst.x, item.dst.y, item.dst.x + dw, item.dst.y + dhgt, 1);
            } else {
                const SDL_FPoint p[4] = {m.at(0, 0), m.at(w, 0), m.at(w, h), m.at(0, h)};
                item.bounds = boundsOf(std::min({p[0].x, p[1].x, p[2].x, p[3].x}),
                                       std::min({p[0].y, p[1].y, p[2].y, p[3].y}),
                                       std::max({p[0].x, p[1].x, p[2].x, p[3].x}),
                                       std::max({p[0].y, p[1].y, p[2].y, p[3].y}), 2);
                // Drawn from its pixels, a turned picture touches no pixel beyond the circle its
                // visible pixels reach (a round sun's box does not grow as it turns). The
                // margin takes the whole-pixel steps of scaling, turning and placing.
                if (picture && target_ && source && source->w == static_cast<int>(w) &&
                    source->h == static_cast<int>(h)) {
                    if (picture->reach < 0) picture->reach = reachOf(source);
                    const float r = (picture->reach + 1) * std::max(col1, std::fabs(ey)) + 3;
                    const SDL_Rect circle = boundsOf(c.x - r, c.y - r, c.x + r, c.y + r, 0);
                    SDL_Rect both{};
                    if (!SDL_IntersectRect(&item.bounds, &circle, &both)) return;
                    item.bounds = both;
                }
            }
        }
        // A blit draws whole pixels: a move or a scale smaller than one changes nothing.
        if (item.op == Item::Op::Blit) {
            item.dst = SDL_FRect{};
            item.angle = 0;
        }
        item.hash = hashOf(item.surface, item.texture, static_cast<int>(item.op), item.rect,
                           item.dst, item.angle, item.flip, item.color, item.blend);
        pushItem(item);
        return;
    }
    if (blend == SDL_BLENDMODE_NONE) blend = SDL_BLENDMODE_BLEND;  // a quad's edges blend
    SDL_Texture* t = texture();
    if (!t) return;
    const SDL_FPoint corners[4] = {m.at(0, 0), m.at(w, 0), m.at(w, h), m.at(0, h)};
    addGeometry(t, corners, 1, &color, blend);
}

void SdlRenderer::drawPicture(const Texture& texture, const AffineTransform& world,
                              std::uint8_t opacity, Color3B tint) {
    const SDL_Color color{tint.r, tint.g, tint.b, opacity};
    const auto w = static_cast<float>(texture.width), h = static_cast<float>(texture.height);
    if (!texture.image || texture.placeholder) {
        addQuad(nullptr, nullptr, nullptr, w, h, world, color, SDL_BLENDMODE_BLEND);
        return;
    }
    CachedPicture& picture = pictureFor(texture);
    const SDL_BlendMode blend =
        picture.opaque && opacity == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    addQuad(static_cast<SDL_Surface*>(picture.image.get()), &picture, nullptr, w, h, world, color,
            blend);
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
                entry.surface = s;
                entry.width = s->w;
                entry.height = s->h;
            }
        }
        it = texts_.emplace(std::move(key), entry).first;
    }
    CachedText& text = it->second;
    text.lastFrame = frame_;
    if (!text.surface && !text.texture) return;

    const float tw = static_cast<float>(text.width) / k;
    const float th = static_cast<float>(text.height) / k;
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
    addQuad(text.surface, nullptr, &text, static_cast<float>(text.width),
            static_cast<float>(text.height), world.concat(place), SDL_Color{c.r, c.g, c.b, opacity},
            SDL_BLENDMODE_BLEND);
}

void SdlRenderer::drawParticles(const ParticleSystem& system, const AffineTransform& world) {
    const auto& particles = system.particles();
    if (particles.empty()) return;
    SDL_Texture* texture = nullptr;
    if (const Texture* t = system.texture(); t && !t->placeholder && t->image)
        texture = textureOf(pictureFor(*t));
    // GL blend factors: (src alpha, one) is additive; anything else blends normally.
    const SDL_BlendMode blend =
        system.config().blendDestination == 1 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    const float dh = design_.height;
    auto out = [&](Vec2 p) {
        const Vec2 w = world.apply(p);
        return SDL_FPoint{ox_ + w.x * sx_, oy_ + (dh - w.y) * sy_};
    };
    std::vector<SDL_FPoint> corners;
    std::vector<SDL_Color> colors;
    corners.reserve(particles.size() * 4);
    colors.reserve(particles.size());
    for (const Particle& p : particles) {
        const float half = static_cast<float>(p.size) / 2;
        if (!(half > 0) || !std::isfinite(half)) continue;
        const SDL_Color color{toByte(p.color[0]), toByte(p.color[1]), toByte(p.color[2]),
                              toByte(p.color[3])};
        if (color.a == 0) continue;
        // Corners top-left, top-right, bottom-right, bottom-left (y up), turned counter-clockwise
        // by the particle's angle (radians), as it circles the emitter.
        const float turn = static_cast<float>(p.angleRadians);
        const float cs = std::cos(turn) * half, sn = std::sin(turn) * half;
        const Vec2 quad[4] = {
            {-cs - sn, -sn + cs}, {cs - sn, sn + cs}, {cs + sn, sn - cs}, {-cs + sn, -sn - cs}};
        for (const Vec2& q : quad) corners.push_back(out(p.pos + q));
        colors.push_back(color);
        ++quads_;
    }
    if (!colors.empty())
        addGeometry(texture, corners.data(), static_cast<int>(colors.size()), colors.data(), blend);
}

void SdlRenderer::fillScreen(Color3B color, std::uint8_t alpha) {
    if (alpha == 0) return;
    Item item;
    item.op = Item::Op::Fill;
    item.rect = viewport_;
    item.bounds = viewport_;
    item.color = SDL_Color{color.r, color.g, color.b, alpha};
    item.blend = SDL_BLENDMODE_BLEND;
    item.hash = hashOf(nullptr, nullptr, static_cast<int>(item.op), item.rect, item.dst, 0, 0,
                       item.color, item.blend);
    pushItem(item);
}

// [SECTION] Off-screen surface

Offscreen::Offscreen(int width, int height, FontLibrary* fonts, Size design) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) drawer_ = std::make_unique<SdlRenderer>(renderer_, fonts, design, surface_);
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
