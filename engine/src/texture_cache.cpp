#include "engine/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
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

namespace {
// The bytes a picture's pixels take once decoded, by its header; 0 if it has none.
std::uint64_t declaredBytes(const std::string& path) {
    std::uint32_t w = 0, h = 0;
    return declaredPngSize(path, w, h) ? std::uint64_t(w) * h * 4 : 0;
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

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// Runs on the main thread or the worker: touches nothing of the cache but the loader (which
// decodes into memory of its own).
TextureCache::Outcome TextureCache::decodeFile(const std::string& name, const std::string* path) {
    Outcome out;
    if (!path) {
        out.error = "missing picture: \"" + name + "\"";
        return out;
    }
    std::uint32_t w = 0, h = 0;
    std::string refusal;
    if (!declaredPngSize(*path, w, h))
        refusal = "it is no PNG picture";
    else
        refusal = sizeRefusal(w, h);
    if (!refusal.empty()) {
        out.error = "broken picture: \"" + name + "\" (" + refusal + ")";
        return out;
    }
    out.decoded = true;
    std::string error;
    if (loader_.load(*path, out.picture, error) && out.picture.width > 0 &&
        out.picture.height > 0) {
        out.ok = true;
    } else {
        out.picture = Texture{};
        if (error.empty()) error = "no picture in the file";
        out.error = "broken picture: \"" + name + "\" (" + error + ")";
    }
    return out;
}

// A picture decoded ahead, or being decoded, is taken (waited for); one still queued is taken
// off the queue and decoded by the caller.
bool TextureCache::takeAhead(const std::string& name, const std::string& path, Outcome& outcome) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = ahead_.find(name);
    if (it == ahead_.end()) return false;
    std::shared_ptr<Ahead> a = it->second;
    if (!a->started) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), a));
        ahead_.erase(it);
        return false;
    }
    if (a->slicing) {  // half decoded between frames: finished now
        while (!a->slicing->step(1 << 30)) {
        }
        finishSliced(a);
        if (a == slicing_) slicing_.reset();
        if (!a->done) return false;  // decoded here, as it would have been
    }
    // While the worker decodes it, the picture queued next, the one a screen being built most
    // likely asks for next, is decoded here: two threads on a screen's pictures instead of one.
    // Not one much bigger than the one waited for: it might not be asked for in this frame.
    std::uint64_t waited = 0;
    while (!a->done) {
        if (queue_.empty()) {
            done_.wait(lock, [&] { return a->done || !queue_.empty(); });
            continue;
        }
        if (waited == 0) waited = declaredOf(*a);
        if (declaredOf(*queue_.front()) > 2 * waited) {
            done_.wait(lock, [&] { return a->done; });
            break;
        }
        decodeNext(lock);
    }
    // Its pixels count while it is on the list (a later decodeAhead may have taken it off).
    if (auto again = ahead_.find(name); again != ahead_.end() && again->second == a) {
        aheadBytes_ -= pixelBytes(a->outcome.picture);
        ahead_.erase(again);
    }
    // The threads are woken only if one can start: waking them for nothing at each picture a
    // screen being built asks for costs that frame more than the picture.
    const bool room = roomToDecode();
    lock.unlock();
    if (room) work_.notify_one();
    // Decoded from another file than the search path now finds (another language pack).
    if (a->path != path) return false;
    outcome = std::move(a->outcome);
    return true;
}

void TextureCache::decodeAhead(const std::vector<std::string>& names) {
    // Kept decoded before other pictures no one holds (the cache's entries are by file).
    wanted_.clear();
    const Located found = located(names);  // each file looked for once: a screen's list is long
    for (const auto& [name, path] : found) {
        wanted_.emplace(path, wanted_.size());
        // Pixels the last screen let go and a renderer still shows are taken back, not decoded.
        if (auto it = cache_.find(path); it != cache_.end() && !it->second.texture)
            revive(it->second, name);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // What the last call asked for and no one took goes, unless it is asked for again. Its
        // pixels are freed on the worker: a full-screen picture's take a millisecond to unmap,
        // and no one else has seen them (a picture that was drawn is freed where it was drawn).
        for (auto it = ahead_.begin(); it != ahead_.end();) {
            const bool wanted = std::find(names.begin(), names.end(), it->first) != names.end();
            if (it->second->started && (wanted || !it->second->done)) {
                ++it;
                continue;
            }
            if (it->second->done) {
                aheadBytes_ -= pixelBytes(it->second->outcome.picture);
                discard_.push_back(std::move(it->second->outcome.picture.image));
            }
            it = ahead_.erase(it);
        }
        queue_.clear();
    }
    trimSpare();
    std::vector<std::shared_ptr<Ahead>> queued;
    if (aheadBudget_ > 0) queued = notYetDecoded(found);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& a : queued) {
            if (ahead_.count(a->name)) continue;
            ahead_[a->name] = a;
            queue_.push_back(std::move(a));
        }
        if (!queue_.empty()) startThreads();
    }
    work_.notify_one();
}

// The names found through the search path, each with its file (the missing are reported when
// asked for).
TextureCache::Located TextureCache::located(const std::vector<std::string>& names) const {
    Located found;
    for (const std::string& name : names)
        if (auto path = path_.find(name)) found.emplace_back(name, std::move(*path));
    return found;
}

// The pictures of `found` that would be decoded ahead: those not held decoded already.
std::vector<std::shared_ptr<TextureCache::Ahead>> TextureCache::notYetDecoded(
    const Located& found) {
    std::vector<std::shared_ptr<Ahead>> out;
    for (const auto& [name, path] : found) {
        if (auto it = cache_.find(path); it != cache_.end() && it->second.texture) continue;
        auto a = std::make_shared<Ahead>();
        a->name = name;
        a->path = path;
        out.push_back(std::move(a));
    }
    return out;
}

void TextureCache::expectNext(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<Ahead>> first = notYetDecoded(located(names));
    std::unique_lock<std::mutex> lock(mutex_);
    if (aheadBudget_ == 0) return;
    // Queued in the hint's order instead of the rest: the screen that comes next is known, and
    // its own list is queued once it runs. What is decoded or decoding already stays.
    std::uint64_t needed = 0;
    std::deque<std::shared_ptr<Ahead>> front;
    for (auto& a : first) {
        if (auto it = ahead_.find(a->name); it != ahead_.end()) {
            if (it->second->started) continue;
            a = it->second;  // queued already: in the hint's place now
        }
        const auto same = [&](const auto& b) { return b->name == a->name; };
        if (std::any_of(front.begin(), front.end(), same)) continue;
        needed += declaredOf(*a);
        front.push_back(std::move(a));
    }
    for (const auto& a : queue_) ahead_.erase(a->name);
    queue_ = std::move(front);
    for (const auto& a : queue_) ahead_[a->name] = a;
    // Room for them: what was decoded ahead for the other screens goes, the end of the running
    // screen's list first (what is being decoded counts: it is done soon).
    std::vector<std::pair<std::size_t, std::string>> others;
    for (const auto& [name, a] : ahead_) {
        if (!a->done || std::find(names.begin(), names.end(), name) != names.end()) continue;
        const auto w = wanted_.find(a->path);
        others.emplace_back(w != wanted_.end() ? w->second : wanted_.size(), name);
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    const std::size_t room = aheadBudget_ + spareRoom_;
    for (const auto& [place, name] : others) {
        if (aheadBytes_ + startedBytes_ + keptBytes_ + needed <= room) break;
        auto it = ahead_.find(name);
        aheadBytes_ -= pixelBytes(it->second->outcome.picture);
        discard_.push_back(std::move(it->second->outcome.picture.image));
        ahead_.erase(it);
    }
    startThreads();
    lock.unlock();
    work_.notify_one();
}

// Called with mutex_ held.
void TextureCache::startThreads() {
#ifndef __EMSCRIPTEN__  // no threads in the page
    if (betweenFrames_ || !workers_.empty()) return;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxDecodeThreads);
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
#endif
}

// Whether a thread may start decoding the next picture queued (mutex_ held): the pictures
// decoded ahead, being decoded and kept are under their budget (the last one started may pass
// it, as a single thread's would).
bool TextureCache::roomToDecode() const {
    return !queue_.empty() && aheadBudget_ > 0 && sizing_ == 0 &&
           aheadBytes_ + startedBytes_ + keptBytes_ < aheadBudget_ + spareRoom_;
}

// The bytes a queued picture's pixels will take, by its header, read once (mutex_ held: a
// header is 24 bytes of a file the decoder reads next anyway).
std::uint64_t TextureCache::declaredOf(Ahead& a) const {
    if (!a.sized) {
        a.declared = declaredBytes(a.path);
        a.sized = true;
    }
    return a.declared;
}

void TextureCache::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !discard_.empty() || roomToDecode(); });
        if (stopping_) return;
        if (!discard_.empty()) {
            freeDiscarded(lock);
            continue;
        }
        decodeNext(lock);
    }
}

// Frees the pictures let go for this thread to free, the lock let go meanwhile.
void TextureCache::freeDiscarded(std::unique_lock<std::mutex>& lock) {
    std::vector<std::shared_ptr<const void>> gone;
    gone.swap(discard_);
    lock.unlock();
    gone.clear();
    lock.lock();
}

// Decodes the first queued picture, the lock let go meanwhile.
void TextureCache::decodeNext(std::unique_lock<std::mutex>& lock) {
    std::shared_ptr<Ahead> a = queue_.front();
    queue_.pop_front();
    a->started = true;
    ++decoding_;
    // Its header is read with the lock let go (a file opened): no other thread starts meanwhile,
    // so what is being decoded never passes the budget by more than one picture.
    if (!a->sized) {
        ++sizing_;
        lock.unlock();
        const std::uint64_t bytes = declaredBytes(a->path);
        lock.lock();
        --sizing_;
        a->declared = bytes;
        a->sized = true;
    }
    const std::uint64_t declared = a->declared;
    startedBytes_ += declared;
    const bool more = roomToDecode();
    lock.unlock();
    if (more) work_.notify_one();  // another thread may start the next one
    Outcome out = decodeFile(a->name, &a->path);
    lock.lock();
    startedBytes_ -= declared;
    --decoding_;
    a->outcome = std::move(out);
    a->done = true;
    // Taken off the list meanwhile (asked for again elsewhere, or no longer wanted): its pixels
    // go with the last holder of `a`.
    if (auto it = ahead_.find(a->name); it != ahead_.end() && it->second == a)
        aheadBytes_ += pixelBytes(a->outcome.picture);
    done_.notify_all();
    if (roomToDecode()) work_.notify_one();
}

// [SECTION] Decoding ahead between frames (builds without threads)

bool TextureCache::decodeBetweenFrames(const std::function<bool()>& more) {
    if (!betweenFrames_) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    while (more()) {
        if (!discard_.empty()) {  // what the last screen's list left, freed here
            freeDiscarded(lock);
            continue;
        }
        if (!slicing_) {
            if (!roomToDecode()) return false;
            slicing_ = queue_.front();
            queue_.pop_front();
            slicing_->started = true;
            slicing_->slicing = loader_.beginSliced(slicing_->path);
            if (!slicing_->slicing) {  // decoded when asked for
                if (auto it = ahead_.find(slicing_->name);
                    it != ahead_.end() && it->second == slicing_)
                    ahead_.erase(it);
                slicing_.reset();
            }
            continue;
        }
        if (slicing_->slicing->step(kBandRows)) {
            finishSliced(slicing_);
            slicing_.reset();
        }
    }
    return slicing_ != nullptr || roomToDecode();
}

// A picture decoded between frames is done, or given up (then it is decoded when asked for,
// which gives its pixels or its error line). Called with mutex_ held.
void TextureCache::finishSliced(const std::shared_ptr<Ahead>& a) {
    Texture picture;
    const bool ok = a->slicing->take(picture) && picture.width > 0 && picture.height > 0;
    a->slicing.reset();
    const auto it = ahead_.find(a->name);
    const bool listed = it != ahead_.end() && it->second == a;
    if (!ok) {
        if (listed) ahead_.erase(it);
        return;
    }
    a->outcome.decoded = true;
    a->outcome.ok = true;
    a->outcome.picture = std::move(picture);
    a->done = true;
    if (listed) aheadBytes_ += pixelBytes(a->outcome.picture);
}

void TextureCache::setAheadBudget(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        aheadBudget_ = bytes;
    }
    if (bytes == 0) decodeAhead({});
    work_.notify_one();
}

std::size_t TextureCache::aheadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ahead_.size();
}

std::size_t TextureCache::aheadBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return aheadBytes_;
}

bool TextureCache::busyAhead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !workers_.empty() && (decoding_ > 0 || sizing_ > 0 || roomToDecode());
}

std::shared_ptr<const Texture> TextureCache::get(const std::string& name) {
    if (observer_) observer_(name);
    ++requests_;
    // A picture is the file it comes from: once the search path changes (another language
    // pack), the same name may be another file, and gets its own entry.
    const auto path = path_.find(name);
    const std::string& key = path ? *path : name;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        Entry& entry = it->second;
        entry.lastUse = requests_;
        if (entry.kept) {  // in use again: room for decoding ahead
            entry.kept = false;
            bool room = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                keptBytes_ -= pixelBytes(*entry.texture);
                room = roomToDecode();
            }
            if (room) work_.notify_one();
        }
        if (entry.texture || revive(entry, name)) return entry.texture;
        cache_.erase(it);
    }

    auto tex = std::make_shared<Texture>();
    tex->name = name;
    Outcome outcome;
    if (!takeAhead(name, path.value_or(""), outcome))
        outcome = decodeFile(name, path ? &*path : nullptr);
    if (outcome.decoded) ++decodes_;
    const bool ok = outcome.ok;
    if (ok) {
        tex->width = outcome.picture.width;
        tex->height = outcome.picture.height;
        tex->opaqueKnown = outcome.picture.opaqueKnown;
        tex->opaque = outcome.picture.opaque;
        tex->image = std::move(outcome.picture.image);
    } else {
        log_.error(outcome.error);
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

// Let go earlier, but its pixels are still in use elsewhere (a renderer's copy): shared again.
bool TextureCache::revive(Entry& entry, const std::string& name) {
    auto image = entry.image.lock();
    if (!image) return false;
    auto tex = std::make_shared<Texture>();
    tex->name = name;
    tex->width = entry.width;
    tex->height = entry.height;
    tex->opaqueKnown = entry.opaqueKnown;
    tex->opaque = entry.opaque;
    tex->image = std::move(image);
    entry.texture = std::move(tex);
    entry.image.reset();
    return true;
}

std::size_t TextureCache::pixelBytes(const Texture& texture) {
    if (!texture.image || texture.placeholder) return 0;
    return std::size_t(texture.width) * std::size_t(texture.height) * 4;
}

void TextureCache::letGo(Entry& entry) {
    entry.image = entry.texture->image;
    entry.width = entry.texture->width;
    entry.height = entry.texture->height;
    entry.opaqueKnown = entry.texture->opaqueKnown;
    entry.opaque = entry.texture->opaque;
    entry.texture.reset();
}

// Pictures no one holds: those the running screen's forecast names are kept first, in its order,
// while they fit in the ahead budget beside the pictures decoded ahead; of the rest, the least
// recently asked for go until the others fit the spare budget, the forecast's going last.
void TextureCache::trimSpare() {
    struct Spare {
        bool wanted;
        std::size_t place;  // in the forecast
        std::uint64_t lastUse;
        std::size_t bytes;
        Entry* entry;
    };
    std::vector<Spare> spare;
    for (auto& [file, entry] : cache_) {
        entry.kept = false;
        if (!entry.texture || entry.texture->placeholder || entry.texture.use_count() != 1)
            continue;
        const std::size_t b = pixelBytes(*entry.texture);
        if (b == 0 && spareBudget_ > 0) continue;  // nothing to gain
        const auto w = wanted_.find(file);
        spare.push_back(
            {w != wanted_.end(), w != wanted_.end() ? w->second : 0, entry.lastUse, b, &entry});
    }
    std::sort(spare.begin(), spare.end(),
              [](const Spare& a, const Spare& b) { return a.place < b.place; });
    // The list's pictures still to decode come before the pictures kept after them: the last
    // screen's pictures at the end of a list would otherwise leave no room for its first ones
    // (the mode chooser keeps the last game's pictures, and the fifth background waits).
    std::size_t last = 0;
    for (const Spare& s : spare)
        if (s.wanted && s.bytes > 0) last = std::max(last, s.place + 1);
    const std::vector<std::pair<std::size_t, std::uint64_t>> toDecode = stillToDecode(last);
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t keepBudget = aheadBudget_ > aheadBytes_ ? aheadBudget_ - aheadBytes_ : 0;
    std::size_t kept = 0, bytes = 0, next = 0;
    std::uint64_t before = 0;  // of the pictures to decode placed before the one looked at
    for (Spare& s : spare) {
        for (; next < toDecode.size() && toDecode[next].first < s.place; ++next)
            before += toDecode[next].second;
        if (s.wanted && s.bytes > 0 && kept + before + s.bytes <= keepBudget) {
            s.entry->kept = true;
            kept += s.bytes;
        } else {
            bytes += s.bytes;
        }
    }
    keptBytes_ = kept;
    // Decoding ahead may have taken room the spare pictures left: they have what is left of it.
    const std::size_t over =
        aheadBytes_ + kept > aheadBudget_ ? aheadBytes_ + kept - aheadBudget_ : 0;
    const std::size_t spareLeft = spareBudget_ > over ? spareBudget_ - over : 0;
    lock.unlock();
    if (bytes > spareLeft || spareBudget_ == 0) {
        std::sort(spare.begin(), spare.end(), [](const Spare& a, const Spare& b) {
            return std::pair{a.wanted, a.lastUse} < std::pair{b.wanted, b.lastUse};
        });
        for (Spare& s : spare) {
            if (bytes <= spareLeft && spareBudget_ > 0) break;
            if (s.entry->kept) continue;
            bytes -= s.bytes;
            letGo(*s.entry);
        }
    }
    // The room the spare pictures leave is lent to decoding ahead.
    lock.lock();
    spareRoom_ = spareBudget_ > bytes ? spareBudget_ - bytes : 0;
    lock.unlock();
    work_.notify_one();
}

// The pictures of the running screen's list placed before `limit` that are neither held nor
// decoded ahead, each with its place and the bytes its pixels will take (known from an earlier
// decode, or read from its header once).
std::vector<std::pair<std::size_t, std::uint64_t>> TextureCache::stillToDecode(std::size_t limit) {
    std::vector<std::pair<std::size_t, std::uint64_t>> out;
    if (limit == 0) return out;
    std::unordered_map<std::string, std::uint64_t> started;  // by file, being decoded or done
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [name, a] : ahead_)
            if (a->done || (a->started && a->sized))
                started.emplace(a->path, a->done ? 0 : a->declared);
    }
    for (const auto& [file, place] : wanted_) {
        if (place >= limit) continue;
        const auto entry = cache_.find(file);
        if (entry != cache_.end() && entry->second.texture) continue;  // decoded already
        std::uint64_t bytes = 0;
        if (const auto s = started.find(file); s != started.end()) {
            bytes = s->second;  // what is done counts among the pictures decoded ahead
        } else if (entry != cache_.end() && entry->second.width > 0) {
            bytes = std::uint64_t(entry->second.width) * std::uint64_t(entry->second.height) * 4;
        } else {
            auto [known, added] = declared_.try_emplace(file, 0);
            if (added) known->second = declaredBytes(file);
            bytes = known->second;
        }
        if (bytes > 0) out.emplace_back(place, bytes);
    }
    std::sort(out.begin(), out.end());
    return out;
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
