#include "engine/texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/png_decoder.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "fixtures.h"
#include "tests/support/png_writer.h"

using namespace engine;
using fixtures::Stage;
using fixtures::TempDir;

TEST(TextureCache, DecodesOncePerNameAndSizesSpritesFromThePicture) {
    TempDir dir;
    fixtures::writePng(dir.file("wide.png"), 120, 30);
    fixtures::writePng(dir.file("tall.png"), 10, 90);
    Stage stage(dir);
    auto& cache = stage.harness.engine().textures();
    auto* a = stage.layer->add(Sprite::create("wide.png"));
    auto* b = stage.layer->add(Sprite::create("wide.png"));
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(cache.decodeCount(), 1u);
    EXPECT_EQ(a->getContentSize(), (Size{120, 30}));
    EXPECT_EQ(a->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    a->setTexture("tall.png");
    EXPECT_EQ(a->getContentSize(), (Size{10, 90}));
    EXPECT_EQ(a->pictureName(), "tall.png");
    a->setTexture("wide.png");
    EXPECT_EQ(cache.decodeCount(), 2u);
    EXPECT_TRUE(stage.harness.errors().empty());
}

TEST(TextureCache, ANameFoundInAnotherFolderOnceTheSearchPathChangesIsAnotherPicture) {
    // A language pack searched before the base folder: switching packs at run time must show
    // the pack's picture, even while the old one is still on the screen.
    TempDir dir;
    std::filesystem::create_directories(dir.file("pack"));
    fixtures::writePng(dir.file("title.png"), 120, 30);
    fixtures::writePng(dir.file("pack/title.png"), 90, 40);
    Stage stage(dir);
    auto* base = stage.layer->add(Sprite::create("title.png"));
    stage.harness.engine().resources().setSearchPaths({dir.file("pack"), dir.path()});
    auto* packed = stage.layer->add(Sprite::create("title.png"));
    EXPECT_EQ(base->getContentSize(), (Size{120, 30}));
    EXPECT_EQ(packed->getContentSize(), (Size{90, 40}));
    stage.harness.engine().resources().setSearchPaths({dir.path()});
    EXPECT_EQ(stage.layer->add(Sprite::create("title.png"))->texture(), base->texture());
    EXPECT_EQ(stage.harness.engine().textures().decodeCount(), 2u);
}

TEST(TextureCache, MissingOrBrokenPictureIsAPlaceholderReportedOnce) {
    TempDir dir;
    fixtures::writeFile(dir.file("broken.png"), "\x89PNG\r\n\x1a\nnot really");
    Stage stage(dir);
    for (int round = 0; round < 2; ++round) {
        auto* m = stage.layer->add(Sprite::create("missing.png"));
        auto* b = stage.layer->add(Sprite::create("broken.png"));
        EXPECT_TRUE(m->texture()->placeholder);
        EXPECT_TRUE(b->texture()->placeholder);
        EXPECT_EQ(m->getContentSize(), (Size{64, 64}));
        EXPECT_EQ(b->pictureName(), "broken.png");
    }
    const auto& e = stage.harness.errors();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "missing picture: \"missing.png\"");
    EXPECT_EQ(e[1].rfind("broken picture: \"broken.png\" (", 0), 0u) << e[1];
    EXPECT_EQ(stage.harness.events("error").size(), 2u);
}

TEST(TextureCache, APictureOutlivesTheEngineThatDecodedIt) {
    // Nodes may outlive an engine (a test's own sprite, a tree held outside the scene): the
    // picture they show must not go with the engine's cache.
    TempDir dir;
    fixtures::writePng(dir.file("wide.png"), 120, 30);
    fixtures::writeFile(dir.file("dots.plist"), R"(<plist><dict>
        <key>maxParticles</key><integer>4</integer>
        <key>textureFileName</key><string>wide.png</string></dict></plist>)");
    std::unique_ptr<Sprite> sprite;
    std::unique_ptr<ParticleSystem> particles;
    {
        Stage stage(dir);
        sprite = Sprite::create("wide.png");
        particles = ParticleSystem::create("dots.plist");
        ASSERT_NE(particles->texture(), nullptr);
    }
    EXPECT_EQ(sprite->texture()->name, "wide.png");
    EXPECT_EQ(sprite->texture()->width, 120);
    EXPECT_EQ(particles->texture()->name, "wide.png");
    Stage next(dir);
    fixtures::RecordingRenderer r;
    r.beginFrame();
    next.harness.engine().drawTree(*sprite, r);
    r.endFrame();
    EXPECT_EQ(r.drawn, std::vector<std::string>{"wide.png"});
}

TEST(TextureCache, APictureNoOneHoldsGoesWithItsScreenAndIsDecodedAgainWhenAskedFor) {
    TempDir dir;
    fixtures::writePng(dir.file("old.png"), 20, 10);   // the old screen's alone
    fixtures::writePng(dir.file("both.png"), 30, 10);  // shown by both screens
    fixtures::writePng(dir.file("kept.png"), 40, 10);  // held outside any screen
    Stage stage(dir);
    auto& cache = stage.harness.engine().textures();
    cache.setSpareBudget(0);  // nothing kept aside: each picture no one holds goes at once
    auto& scenes = stage.harness.engine().sceneManager();
    stage.layer->add(Sprite::create("old.png"));
    stage.layer->add(Sprite::create("both.png"));
    auto kept = Sprite::create("kept.png");
    std::weak_ptr<const Texture> oldPicture = cache.get("old.png");
    const Texture* bothPicture = cache.get("both.png").get();
    stage.harness.frames(3);
    EXPECT_FALSE(oldPicture.expired()) << "let go while its screen runs";

    // The next screen is built inside a frame, as screens do, and fades in over the old one,
    // which is drawn (and so keeps its pictures) until half-way.
    stage.layer->scheduleOnce(
        [&] {
            auto next = Scene::create();
            auto* layer = next->add(std::make_unique<Layer>());
            layer->add(Sprite::create("both.png"));
            scenes.replaceSceneWithFade(std::move(next), 1.0);
        },
        0);
    stage.harness.advance(0.25);
    EXPECT_FALSE(oldPicture.expired()) << "let go while the old screen is still drawn";
    stage.harness.advance(0.5);
    EXPECT_TRUE(oldPicture.expired());
    EXPECT_EQ(cache.get("both.png").get(), bothPicture);
    EXPECT_EQ(cache.get("kept.png").get(), kept->texture());
    EXPECT_EQ(cache.decodeCount(), 3u);

    // Asked for again, it comes back from its file once, and is shared while in use.
    auto* again = scenes.getRunningScene()->getChildren()[0]->add(Sprite::create("old.png"));
    auto* twice = scenes.getRunningScene()->getChildren()[0]->add(Sprite::create("old.png"));
    EXPECT_EQ(cache.decodeCount(), 4u);
    EXPECT_EQ(again->texture(), twice->texture());
    EXPECT_EQ(again->getContentSize(), (Size{20, 10}));
    stage.harness.frames(3);
    EXPECT_EQ(cache.decodeCount(), 4u);
    EXPECT_TRUE(stage.harness.errors().empty());
}

namespace {
// Decodes into memory of its own, so the cache's pictures have pixels as in a window.
class PixelLoader : public ImageLoader {
  public:
    bool load(const std::string& path, Texture& out, std::string& error) override {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>();
        auto allocate = [&](int w, int h, std::ptrdiff_t& stride) {
            out.width = w;
            out.height = h;
            stride = std::ptrdiff_t(w) * 4;
            pixels->resize(std::size_t(stride) * std::size_t(h));
            return pixels->data();
        };
        if (!decodePng(path, allocate, error)) return false;
        out.image = pixels;
        return true;
    }
};
}  // namespace

TEST(TextureCache, PicturesNoOneHoldsStayDecodedWithinTheBudgetLeastRecentlyUsedGoingFirst) {
    TempDir dir;
    // 100 x 100 pixels: 40,000 bytes each once decoded.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        fixtures::writePng(dir.file(name), 100, 100);
    PixelLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.setSpareBudget(2 * 40000);  // two of them

    auto held = cache.get("d.png");  // in use all along: never counted, never let go
    std::weak_ptr<const Texture> a = cache.get("a.png");
    std::weak_ptr<const Texture> b = cache.get("b.png");
    std::weak_ptr<const Texture> c = cache.get("c.png");
    cache.get("a.png");  // a is asked for again: b is now the least recently used
    EXPECT_EQ(cache.releaseUnused(), 1u);
    EXPECT_TRUE(b.expired());
    EXPECT_FALSE(a.expired());
    EXPECT_FALSE(c.expired());
    EXPECT_EQ(cache.spareBytes(), 2u * 40000);
    EXPECT_EQ(cache.decodeCount(), 4u);

    // Kept pictures come back without decoding; the one let go is decoded again.
    EXPECT_EQ(cache.get("a.png").get(), a.lock().get());
    cache.get("c.png");
    cache.get("b.png");
    EXPECT_EQ(cache.decodeCount(), 5u);
    EXPECT_EQ(cache.get("d.png"), held);

    // A smaller budget lets go at once; none at all keeps nothing aside.
    cache.setSpareBudget(40000);
    EXPECT_EQ(cache.spareBytes(), 40000u);
    EXPECT_TRUE(a.expired()) << "the least recently used goes first";
    cache.setSpareBudget(0);
    EXPECT_EQ(cache.spareBytes(), 0u);
    EXPECT_EQ(cache.heldCount(), 1u);
}

TEST(TextureCache, PicturesTheForecastNamesStayDecodedBeyondTheSpareBudgetWithinTheAheadOne) {
    // The screen that runs names pictures the last screen showed: the next screen finds them
    // decoded though the spare budget is spent, even one let go while a renderer still drew it
    // (a renderer lets go of its copy a frame later).
    TempDir dir;
    for (const char* name : {"a.png", "b.png", "c.png", "shown.png", "other.png"})
        fixtures::writePng(dir.file(name), 100, 100);  // 40,000 bytes each
    PixelLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.setSpareBudget(40000);
    cache.setAheadBudget(3 * 40000);
    std::shared_ptr<void> rendererCopy = cache.get("shown.png")->image;
    std::vector<std::shared_ptr<const Texture>> inUse;
    for (const char* name : {"a.png", "b.png", "c.png"}) inUse.push_back(cache.get(name));
    cache.get("other.png");
    cache.releaseUnused();  // the spare budget keeps "other", the most recently used
    EXPECT_EQ(cache.spareBytes(), 40000u);

    cache.decodeAhead({"shown.png", "a.png", "b.png", "c.png"});
    EXPECT_EQ(cache.aheadCount(), 0u) << "what is decoded or still shown is not decoded again";
    rendererCopy.reset();
    inUse.clear();
    cache.releaseUnused();
    // Kept in the forecast's order within the ahead budget; the rest share the spare budget,
    // the pictures the forecast does not name going first.
    EXPECT_EQ(cache.spareBytes(), 4u * 40000);
    for (const char* name : {"shown.png", "a.png", "b.png", "c.png"})
        EXPECT_NE(cache.get(name)->image, nullptr);
    EXPECT_EQ(cache.decodeCount(), 5u);
    cache.get("other.png");
    EXPECT_EQ(cache.decodeCount(), 6u);
}

TEST(TextureCache, APictureDecodedAheadIsTheOneADecodeHereGivesItsErrorReportedWhenAskedFor) {
    TempDir dir;
    fixtures::writePng(dir.file("a.png"), 30, 20);
    fixtures::writePng(dir.file("b.png"), 10, 40);
    fixtures::writePng(dir.file("held.png"), 5, 5);
    {
        // A picture whose header is whole and whose data is not: known broken only once decoded.
        std::string torn = fixtures::readFile(dir.file("a.png"));
        torn.resize(torn.size() - 20);
        fixtures::writeFile(dir.file("torn.png"), torn);
    }
    PixelLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    std::vector<std::string> lines;
    Log log;
    log.setCapture(&lines);
    TextureCache cache(loader, path, log);
    auto held = cache.get("held.png");

    cache.decodeAhead({"a.png", "held.png", "torn.png", "missing.png", "b.png"});
    EXPECT_EQ(cache.aheadCount(), 3u) << "held and missing pictures are not decoded ahead";
    EXPECT_TRUE(lines.empty()) << "nothing is reported before it is asked for";
    EXPECT_EQ(cache.decodeCount(), 1u) << "decodes count when they are taken";

    // Asked for in another order than decoded: each waits for its own.
    const auto b = cache.get("b.png");
    const auto torn = cache.get("torn.png");
    const auto a = cache.get("a.png");
    EXPECT_EQ(cache.aheadCount(), 0u);
    EXPECT_EQ(cache.decodeCount(), 4u);
    EXPECT_EQ((std::pair{a->width, a->height}), (std::pair{30, 20}));
    EXPECT_EQ((std::pair{b->width, b->height}), (std::pair{10, 40}));
    ASSERT_NE(a->image, nullptr);
    EXPECT_TRUE(torn->placeholder);
    EXPECT_EQ(torn->width, TextureCache::kPlaceholderSize);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("broken picture: \"torn.png\" (", 0), 0u) << lines[0];
    EXPECT_EQ(cache.get("a.png"), a);
    EXPECT_EQ(cache.decodeCount(), 4u);
}

TEST(TextureCache, ANewForecastReplacesWhatTheLastOneAskedForAndNoOneTook) {
    TempDir dir;
    for (const char* name : {"a.png", "b.png", "c.png"}) fixtures::writePng(dir.file(name), 8, 8);
    PixelLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.decodeAhead({"a.png", "b.png"});
    cache.decodeAhead({"b.png", "c.png"});
    EXPECT_LE(cache.aheadCount(), 3u);  // a may be decoding still: it is dropped once done
    cache.get("b.png");
    cache.get("c.png");
    cache.decodeAhead({});
    EXPECT_LE(cache.aheadCount(), 1u);
    cache.get("a.png");  // decoded here, or taken if it was still on its way
    EXPECT_EQ(cache.aheadCount(), 0u);
    EXPECT_EQ(cache.decodeCount(), 3u);

    // With no budget (headless runs) nothing is decoded ahead.
    cache.setAheadBudget(0);
    TempDir more;
    fixtures::writePng(more.file("d.png"), 8, 8);
    path.setSearchPaths({dir.path(), more.path()});
    cache.decodeAhead({"d.png"});
    EXPECT_EQ(cache.aheadCount(), 0u);
}

TEST(TextureCache, AScreenThatRunsHasItsForecastDecodedAhead) {
    TempDir dir;
    fixtures::writePng(dir.file("next.png"), 12, 6);
    fixtures::writePng(dir.file("first.png"), 12, 6);
    fixtures::writeFile(dir.file(TextureCache::kForecastFile), R"(<plist><dict>
        <key>layer</key><array><string>next.png</string><string>first.png</string></array>
        <key>elsewhere</key><array><string>first.png</string></array></dict></plist>)");
    Stage stage(dir);
    auto& cache = stage.harness.engine().textures();
    stage.layer->add(Sprite::create("first.png"));
    stage.harness.frames(1);  // the screen's first frame (it builds and draws it) decodes nothing
    EXPECT_EQ(cache.aheadCount(), 0u);
    stage.harness.frames(1);  // from the next on, what it names and no one holds yet
    EXPECT_EQ(cache.aheadCount(), 1u);
    stage.layer->add(Sprite::create("next.png"));
    EXPECT_EQ(cache.aheadCount(), 0u);
    EXPECT_EQ(cache.decodeCount(), 2u);
    EXPECT_TRUE(stage.harness.errors().empty());
}

namespace {
// Waits (a bounded number of turns) until `bytes` of pixels are decoded ahead.
bool waitForAhead(TextureCache& cache, std::size_t bytes) {
    for (long turn = 0; turn < 50'000'000; ++turn) {
        if (cache.aheadBytes() == bytes) return true;
        std::this_thread::yield();
    }
    return false;
}

// Records the files it decodes, in order, from whichever thread.
class RecordingLoader : public PixelLoader {
  public:
    bool load(const std::string& path, Texture& out, std::string& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loaded_.push_back(std::filesystem::path(path).filename().string());
        }
        return PixelLoader::load(path, out, error);
    }
    std::vector<std::string> loaded() {
        std::lock_guard<std::mutex> lock(mutex_);
        return loaded_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> loaded_;
};
}  // namespace

TEST(TextureCache, TheScreenExpectedNextHasItsPicturesDecodedAheadBeforeTheOthers) {
    TempDir dir;
    for (const char* name : {"a.png", "b.png", "c.png", "x.png", "y.png", "held.png"})
        fixtures::writePng(dir.file(name), 100, 100);  // 40,000 bytes each
    RecordingLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.setSpareBudget(0);
    cache.setAheadBudget(2 * 40000);
    const auto held = cache.get("held.png");
    // The running screen's list, for every screen that may come next: room for two.
    cache.decodeAhead({"a.png", "b.png", "c.png", "x.png", "y.png"});
    ASSERT_TRUE(waitForAhead(cache, 2 * 40000));
    EXPECT_FALSE(cache.busyAhead()) << "the rest waits for room: no thread has work";
    // The tap names the next screen: its pictures are decoded instead of c (the running
    // screen's list is done with), and what a and b took is freed for them (held pictures are
    // not decoded again).
    cache.expectNext({"held.png", "y.png", "x.png"});
    ASSERT_TRUE(waitForAhead(cache, 2 * 40000));
    // Pictures started together may be recorded in either order (several threads decode).
    auto loaded = loader.loaded();
    ASSERT_EQ(loaded.size(), 5u);
    std::sort(loaded.begin() + 1, loaded.begin() + 3);
    std::sort(loaded.begin() + 3, loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"held.png", "a.png", "b.png", "x.png", "y.png"}));
    EXPECT_EQ(cache.aheadCount(), 2u);  // y and x done; c no longer queued
    const std::size_t before = cache.decodeCount();
    EXPECT_NE(cache.get("x.png")->image, nullptr);
    EXPECT_NE(cache.get("y.png")->image, nullptr);
    EXPECT_EQ(cache.decodeCount(), before + 2);
    cache.get("a.png");  // let go for the expected ones: decoded here again
    EXPECT_EQ(cache.aheadCount(), 0u);
    loaded = loader.loaded();
    for (const auto& [name, times] :
         {std::pair{"x.png", 1}, {"y.png", 1}, {"a.png", 2}, {"c.png", 0}})
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), name), times) << name;

    // With no budget (headless runs) the hint decodes nothing.
    TextureCache headless(loader, path, log);
    headless.setAheadBudget(0);
    headless.expectNext({"b.png"});
    EXPECT_EQ(headless.aheadCount(), 0u);
}

namespace {
// Records what it decodes; the decode of one file waits until it is let through (at most 10 s:
// a test never hangs).
class GatedLoader : public RecordingLoader {
  public:
    explicit GatedLoader(std::string gated) : gated_(std::move(gated)) {}
    bool load(const std::string& path, Texture& out, std::string& error) override {
        const bool gated = std::filesystem::path(path).filename() == gated_;
        if (gated) {
            std::unique_lock<std::mutex> lock(gate_);
            waiting_ = true;
            gateChanged_.notify_all();
            gateChanged_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
        }
        return RecordingLoader::load(path, out, error);
    }
    bool waitUntilReached() {
        std::unique_lock<std::mutex> lock(gate_);
        return gateChanged_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(gate_);
        open_ = true;
        gateChanged_.notify_all();
    }

  private:
    std::string gated_;
    std::mutex gate_;
    std::condition_variable gateChanged_;
    bool waiting_ = false, open_ = false;
};
}  // namespace

TEST(TextureCache, APictureBeingDecodedWhenTheHintComesCountsInTheRoomMadeForIt) {
    TempDir dir;
    for (const char* name : {"a.png", "slow.png", "next.png"})
        fixtures::writePng(dir.file(name), 100, 100);  // 40,000 bytes each
    GatedLoader loader("slow.png");
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.setSpareBudget(0);
    cache.setAheadBudget(2 * 40000);
    cache.decodeAhead({"a.png"});
    ASSERT_TRUE(waitForAhead(cache, 40000));
    cache.decodeAhead({"a.png", "slow.png"});
    ASSERT_TRUE(loader.waitUntilReached());
    EXPECT_TRUE(cache.busyAhead()) << "slow is being decoded";
    // a done, slow half way: the hint's picture fits only once a goes, as slow will be done.
    cache.expectNext({"next.png"});
    loader.open();
    ASSERT_TRUE(waitForAhead(cache, 2 * 40000));
    EXPECT_FALSE(cache.busyAhead()) << "both done, nothing queued";
    EXPECT_EQ(cache.aheadCount(), 2u);  // slow and next
    const std::size_t before = cache.decodeCount();
    cache.get("next.png");
    cache.get("slow.png");
    EXPECT_EQ(cache.decodeCount(), before + 2);
    const auto loaded = loader.loaded();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "next.png"), 1);
    cache.get("a.png");  // let go for the hint: decoded here again
    const auto after = loader.loaded();
    EXPECT_EQ(std::count(after.begin(), after.end(), "a.png"), 2);
}

TEST(TextureCache, AListsFirstPicturesToDecodeComeBeforeTheLastScreensPicturesItNamesLater) {
    // The mode chooser names the next screens' backgrounds first and the last game's pictures
    // later: those no one holds any more are kept only while the pictures before them fit too.
    TempDir dir;
    for (const char* name : {"first.png", "early.png", "late.png"})
        fixtures::writePng(dir.file(name), 100, 100);  // 40,000 bytes each
    RecordingLoader loader;
    ResourcePath path;
    path.setSearchPaths({dir.path()});
    Log log;
    TextureCache cache(loader, path, log);
    cache.setSpareBudget(0);
    cache.setAheadBudget(2 * 40000);
    cache.get("early.png");  // the last screen's, no one holds them now
    cache.get("late.png");
    cache.decodeAhead({"first.png", "early.png", "late.png"});
    ASSERT_TRUE(waitForAhead(cache, 40000)) << "first is decoded ahead";
    EXPECT_FALSE(cache.busyAhead());
    const std::size_t before = cache.decodeCount();
    EXPECT_NE(cache.get("first.png")->image, nullptr);
    EXPECT_NE(cache.get("early.png")->image, nullptr);
    EXPECT_EQ(cache.decodeCount(), before + 1) << "first taken from ahead, early kept";
    cache.get("late.png");  // let go for first: decoded again
    EXPECT_EQ(cache.decodeCount(), before + 2);
    const auto loaded = loader.loaded();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "early.png"), 1);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "late.png"), 2);
}

TEST(TextureCache, AScreenExpectedNextByItsNameHasItsFirstPicturesDecodedAhead) {
    TempDir dir;
    fixtures::writePng(dir.file("next.png"), 12, 6);
    fixtures::writePng(dir.file("first.png"), 12, 6);
    fixtures::writeFile(dir.file(TextureCache::kForecastFile), R"(<plist><dict>
        <key>layer</key><array><string>first.png</string></array>
        <key>first pictures</key><dict>
          <key>card</key><array><string>next.png</string></array></dict></dict></plist>)");
    Stage stage(dir);
    auto& cache = stage.harness.engine().textures();
    stage.layer->add(Sprite::create("first.png"));
    stage.harness.frames(1);
    EXPECT_EQ(cache.aheadCount(), 0u);
    stage.harness.engine().expectScene("elsewhere");
    EXPECT_EQ(cache.aheadCount(), 0u);
    stage.harness.engine().expectScene("card");
    EXPECT_EQ(cache.aheadCount(), 1u);
    stage.layer->add(Sprite::create("next.png"));
    EXPECT_EQ(cache.aheadCount(), 0u);
    EXPECT_TRUE(stage.harness.errors().empty());
}

TEST(TextureCache, APictureDecodedForItsSizeAloneIsKeptAcrossScreens) {
    // Headless runs keep no pixels: nothing is gained by decoding a picture again.
    TempDir dir;
    fixtures::writePng(dir.file("old.png"), 20, 10);
    Stage stage(dir);
    auto& cache = stage.harness.engine().textures();
    auto* sprite = stage.layer->add(Sprite::create("old.png"));
    stage.layer->removeChild(sprite);
    stage.harness.frames(1);
    EXPECT_EQ(cache.releaseUnused(), 0u);
    stage.layer->add(Sprite::create("old.png"));
    EXPECT_EQ(cache.decodeCount(), 1u);
}

TEST(TextureCache, APictureWrittenAgainIsDecodedAgainByTheNextRun) {
    // Headless runs remember what each file gave for the process; a file written again under
    // the same name is another file.
    TempDir dir;
    const std::string file = dir.file("pic.png");
    fixtures::writePng(file, 10, 10);
    {
        Stage stage(dir);
        EXPECT_EQ(stage.layer->add(Sprite::create("pic.png"))->getContentSize(), (Size{10, 10}));
    }
    fixtures::writeFile(file, "\x89PNG\r\n\x1a\nnot really");
    {
        Stage stage(dir);
        EXPECT_TRUE(stage.layer->add(Sprite::create("pic.png"))->texture()->placeholder);
    }
    fixtures::writePng(file, 30, 7);
    Stage stage(dir);
    EXPECT_EQ(stage.layer->add(Sprite::create("pic.png"))->getContentSize(), (Size{30, 7}));
    EXPECT_TRUE(stage.harness.errors().empty());
}

namespace {
// A file that is only the start of a picture: enough for any decoder to read its declared size.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> ihdr;
    testpng::putBE(ihdr, width);
    testpng::putBE(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    testpng::chunk(png, "IHDR", ihdr);
    return {png.begin(), png.end()};
}
}  // namespace

TEST(TextureCache, HostilePicturesAreRefusedBeforeDecoding) {
    using namespace std::string_literals;
    constexpr std::uint32_t side = TextureCache::kMaxSide;
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;  // in the error line
    };
    const Case cases[] = {
        {"one side too long", pngHeader(side + 1, 1), "8193x1 pixels"},
        {"the other side too long", pngHeader(1, side + 1), "1x8193 pixels"},
        {"both sides at the limit, too many pixels", pngHeader(side, side), "8192x8192 pixels"},
        {"no pixels", pngHeader(0, 5), "0x5 pixels"},
        {"a BMP", "BM"s + std::string(16, '\0') + "\x20\x4e\0\0\x20\x4e\0\0"s, "no PNG"},
        {"a JPEG",
         "\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xc0\0\x11\x08"
         "\x4e\x20\x4e\x20\x03\x01\x22\0"s,
         "no PNG"},
        {"an SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"/>)",
         "no PNG"},
        {"a QOI", "qoif\0\0\x4e\x20\0\0\x4e\x20\x04\0"s, "no PNG"},
        {"a PPM", "P6\n20000 20000\n255\n", "no PNG"},
        {"a torn PNG header", pngHeader(10, 10).substr(0, 20), "no PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fixtures::writeFile(dir.file("bomb.png"), c.bytes);
        Stage stage(dir);
        auto* s = stage.layer->add(Sprite::create("bomb.png"));
        EXPECT_TRUE(s->texture()->placeholder);
        EXPECT_EQ(stage.harness.engine().textures().decodeCount(), 0u);
        ASSERT_EQ(stage.harness.errors().size(), 1u);
        EXPECT_NE(stage.harness.errors()[0].find(c.said), std::string::npos)
            << stage.harness.errors()[0];
    }
}

TEST(TextureCache, ABrokenPictureIsOurLineAloneNotTheDecodersToo) {
    TempDir dir;
    fixtures::writePng(dir.file("torn.png"), 40, 40);
    std::string bytes = fixtures::readFile(dir.file("torn.png"));
    bytes[41] = 'y';  // the first byte of the compressed data: its check fails
    fixtures::writeFile(dir.file("torn.png"), bytes);
    Stage stage(dir);
    testing::internal::CaptureStderr();
    auto* s = stage.layer->add(Sprite::create("torn.png"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s->texture()->placeholder);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(stage.harness.errors().size(), 1u);
    EXPECT_EQ(stage.harness.errors()[0].rfind("broken picture: \"torn.png\" (", 0), 0u);
}

TEST(ResourcePath, FindsInOrderAndRefusesEscapes) {
    TempDir a, b;
    fixtures::writeFile(b.file("x.txt"), "b");
    fixtures::writeFile(a.file("y.txt"), "a");
    fixtures::writeFile(b.file("y.txt"), "b");
    ResourcePath path;
    path.setSearchPaths({a.path(), b.path()});
    EXPECT_EQ(path.find("x.txt"), b.file("x.txt"));
    EXPECT_EQ(path.find("y.txt"), a.file("y.txt"));
    EXPECT_EQ(path.find(b.file("x.txt")), b.file("x.txt"));  // absolute, existing
    EXPECT_FALSE(path.find("none.txt"));
    EXPECT_FALSE(path.find(""));
    EXPECT_FALSE(path.find("../" + std::filesystem::path(b.path()).filename().string() + "/x.txt"));
    EXPECT_FALSE(path.find("."));  // a folder is not a file
}
