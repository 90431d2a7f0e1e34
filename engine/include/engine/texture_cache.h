#pragma once
// Pictures decoded once per engine and shared by every sprite that shows them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class ImageLoader;
class SlicedImage;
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
    bool opaqueKnown = false;  // the loader worked out `opaque` while decoding
    bool opaque = false;       // every pixel of `image` has an alpha of 255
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
    static constexpr std::size_t kDefaultSpareBytes = std::size_t(4) << 20;

    /// The file (found through the resource path) naming the pictures each screen asks for
    /// while it runs: a dictionary of screen names to arrays of picture names, written by
    /// tools/forecast from the tour. The engine decodes a screen's list ahead once it runs.
    static constexpr const char* kForecastFile = "PictureForecast.plist";
    /// The forecast's entry (a dictionary of screen names to arrays of picture names, no
    /// screen's list) naming the pictures each screen asks for as it is built.
    static constexpr const char* kFirstPicturesKey = "first pictures";
    /// Pixels decoded ahead of need and not yet asked for, at most, with the room the pictures
    /// kept within the spare budget leave of it (no one holds the one or the other).
    static constexpr std::size_t kAheadBytes = std::size_t(16) << 20;

    TextureCache(ImageLoader& loader, const ResourcePath& path, Log& log);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    /// Never null. Only PNG pictures are decoded. A picture being decoded ahead is waited for;
    /// the result is the same as a decode here (the same pixels, the same error line, logged
    /// now), so what decoding ahead did never shows.
    std::shared_ptr<const Texture> get(const std::string& name);
    /// Threads decoding ahead at most (one fewer than the machine's cores, at least one): a
    /// screen's first pictures are decoded by several at once in the time a tap gives.
    static constexpr unsigned kMaxDecodeThreads = 3;
    /// Decodes these pictures ahead of need, in order, on threads of the cache's own, while
    /// their pixels fit in kAheadBytes; names held already are passed over, and kept decoded
    /// before other pictures no one holds. Replaces what an earlier call asked for and was not
    /// yet decoded or asked for. Decodes nothing where threads are not available.
    void decodeAhead(const std::vector<std::string>& names);
    /// The screen that comes next (known before it is built: a tap that opens it after a delay)
    /// shows these first: they are decoded ahead before anything else queued, and pictures
    /// decoded ahead for other screens are let go (freed on the cache's thread) while these do
    /// not fit in the ahead budget beside them. Names held already are passed over; the next
    /// decodeAhead replaces the hint with the running screen's list as usual.
    void expectNext(const std::vector<std::string>& names);
    /// Bytes of pixels that may be decoded ahead and not yet asked for (default kAheadBytes; 0:
    /// nothing is decoded ahead). Pictures no one holds that the running screen's forecast names
    /// are kept within the same budget, before the spare one, and never decoded again ahead.
    void setAheadBudget(std::size_t bytes);
    /// Decoding ahead without a thread (the default where threads are not available): the
    /// pictures decodeAhead names are decoded by decodeBetweenFrames, a band of rows at a time,
    /// within the same budgets; a picture asked for while half decoded is finished at once.
    void setDecodeBetweenFrames(bool on) { betweenFrames_ = on; }
    /// Rows decoded in one band between frames.
    static constexpr int kBandRows = 8;
    /// Decodes what decodeAhead queued, a band of rows at a time, while `more()` says so (asked
    /// before each band: a time budget, or a count in tests); does nothing with a thread.
    /// Returns whether work is left.
    bool decodeBetweenFrames(const std::function<bool()>& more);
    /// Pictures decoded ahead and not yet asked for, or being decoded (for tests).
    std::size_t aheadCount();
    /// Bytes of the pictures decoded ahead and not yet asked for (for tests).
    std::size_t aheadBytes();
    /// Whether the threads are decoding ahead, or may start a picture queued (for a benchmark
    /// that leaves them the rest of each frame's time, as a window's loop does).
    bool busyAhead();
    /// Called with each name asked for (to learn which pictures a screen needs).
    void setRequestObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }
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
        std::shared_ptr<const Texture> texture;    // null once let go
        std::weak_ptr<void> image;                 // the pixels of a let-go picture, if alive
        int width = 0, height = 0;                 // of those pixels
        bool opaqueKnown = false, opaque = false;  // of those pixels
        std::uint64_t lastUse = 0;                 // the cache's count of requests at the last one
        bool kept = false;  // no one holds it and the forecast names it: counted in keptBytes_
    };
    // What decoding a file gave: the picture, or the error line to report.
    struct Outcome {
        bool decoded = false;  // the decoder was run (the file looked like a picture)
        bool ok = false;
        Texture picture;
        std::string error;  // the whole line
    };
    struct Ahead {
        std::string name, path;
        bool started = false, done = false;
        bool sized = false;
        std::uint64_t declared = 0;  // bytes of its pixels by its header, once sized
        Outcome outcome;
        std::shared_ptr<SlicedImage> slicing;  // being decoded between frames
    };
    static std::size_t pixelBytes(const Texture& texture);
    using Located = std::vector<std::pair<std::string, std::string>>;  // (name, file)
    Located located(const std::vector<std::string>& names) const;
    std::vector<std::shared_ptr<Ahead>> notYetDecoded(const Located& found);
    Outcome decodeFile(const std::string& name, const std::string* path);
    bool takeAhead(const std::string& name, const std::string& path, Outcome& outcome);
    void work();
    void startThreads();
    bool roomToDecode() const;
    std::uint64_t declaredOf(Ahead& a) const;
    void decodeNext(std::unique_lock<std::mutex>& lock);
    void freeDiscarded(std::unique_lock<std::mutex>& lock);
    void finishSliced(const std::shared_ptr<Ahead>& a);
    void letGo(Entry& entry);
    bool revive(Entry& entry, const std::string& name);
    void trimSpare();
    std::vector<std::pair<std::size_t, std::uint64_t>> stillToDecode(std::size_t limit);
    ImageLoader& loader_;
    const ResourcePath& path_;
    Log& log_;
    std::unordered_map<std::string, Entry> cache_;
    std::size_t decodes_ = 0;
    std::uint64_t requests_ = 0;
    std::size_t spareBudget_ = kDefaultSpareBytes;
    std::function<void(const std::string&)> observer_;
    // The files the last decodeAhead named, each with its place in the list.
    std::unordered_map<std::string, std::size_t> wanted_;
    // Bytes of pixels by file, from the header, for pictures of a list not decoded yet.
    std::unordered_map<std::string, std::uint64_t> declared_;
    // Decoding ahead: guarded by mutex_ (the worker sees nothing else of the cache).
    std::mutex mutex_;
    // One thread is woken for each picture that may start (it wakes the next, if another may);
    // whoever waits for a picture is woken when any is done.
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<Ahead>> queue_;                       // not yet started
    std::unordered_map<std::string, std::shared_ptr<Ahead>> ahead_;  // queued, running or done
    std::size_t aheadBytes_ = 0;                                     // of the done ones
    std::uint64_t startedBytes_ = 0;  // declared, of those being decoded by decodeNext
    int sizing_ = 0;                  // threads reading the header of the picture they start
    int decoding_ = 0;                // threads decoding a picture
    std::size_t keptBytes_ = 0;       // of the pictures no one holds that the forecast names
    std::size_t spareRoom_ = 0;       // of the spare budget, what its pictures leave
    std::vector<std::shared_ptr<const void>> discard_;  // pictures the worker is to free
    std::size_t aheadBudget_ = kAheadBytes;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
#ifdef __EMSCRIPTEN__
    bool betweenFrames_ = true;  // no threads in the page
#else
    bool betweenFrames_ = false;
#endif
    std::shared_ptr<Ahead> slicing_;  // the picture being decoded between frames
};

}  // namespace engine
