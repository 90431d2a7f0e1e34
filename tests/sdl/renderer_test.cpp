// Drawing through SDL's software renderer into a surface: exact-fit stretching, opacity and
// tint blending, rotation on both drawing paths, shear, placeholders and labels.

#include "engine/sdl/renderer.h"

#include <gtest/gtest.h>

#include "app/game_constants.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "sdl/sdl_fixture.h"

using engine::sdl::Offscreen;
using engine::sdl::SdlRenderer;
using fixture::near;

namespace {

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::solidPng(dir.file("red.png"), 64, 64, {255, 0, 0, 255});
        fixture::solidPng(dir.file("white.png"), 64, 64, {255, 255, 255, 255});
        // Left half red, right half blue: shows which way a picture turned.
        fixture::writePng(dir.file("halves.png"), 64, 32, [](int x, int) {
            return x < 32 ? SDL_Color{255, 0, 0, 255} : SDL_Color{0, 0, 255, 255};
        });
        run = std::make_unique<fixture::SdlEngine>(dir.path());
        root = engine::Node::create();
    }

    engine::Sprite* add(const std::string& picture, float x, float y,
                        engine::Node* parent = nullptr) {
        auto sprite = engine::Sprite::create(picture);
        sprite->setPosition(x, y);
        return (parent ? parent : root.get())->add(std::move(sprite));
    }

    // A white picture stretched over the whole design area.
    void whiteBackground() {
        auto* bg = add("white.png", 384, 512);
        bg->setScale(768.0f / 64, 1024.0f / 64);
        bg->setLocalZOrder(-1);
    }

    void draw(Offscreen& off) {
        off.renderer().beginFrame();
        run->engine.drawTree(*root, off.renderer());
        off.renderer().endFrame();
    }

    fixture::TempDir dir;
    std::unique_ptr<fixture::SdlEngine> run;
    std::unique_ptr<engine::Node> root;
};

TEST_F(RendererTest, ExactFitStretchesEachAxisOnItsOwn) {
    // A landscape surface: x is stretched by 1024/768, y squeezed by 512/1024.
    Offscreen off(1024, 512, &run->backend.fontLibrary(), kDesignSize);
    ASSERT_TRUE(off.ok());
    add("red.png", 200, 300);  // covers design x 168..232, y 268..332
    draw(off);
    auto px = [](float designX) { return static_cast<int>(designX * 1024 / 768); };
    auto py = [](float designY) { return static_cast<int>((1024 - designY) * 512 / 1024); };
    EXPECT_TRUE(near(off.pixel(px(200), py(300)), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(px(170), py(330)), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(px(230), py(270)), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(px(164), py(300)), 0, 0, 0));  // left of it
    EXPECT_TRUE(near(off.pixel(px(236), py(300)), 0, 0, 0));  // right of it
    EXPECT_TRUE(near(off.pixel(px(200), py(336)), 0, 0, 0));  // above it
    EXPECT_TRUE(near(off.pixel(px(200), py(264)), 0, 0, 0));  // below it
}

TEST_F(RendererTest, OpacityAndBlackTintBlendOverWhatIsBehind) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    whiteBackground();
    add("red.png", 100, 100)->setOpacity(150);
    add("white.png", 300, 100)->setColor(engine::Color3B::black());
    auto* shade = add("white.png", 500, 100);  // a lock shade: black at 150
    shade->setColor(engine::Color3B::black());
    shade->setOpacity(150);
    draw(off);
    // 150/255 of the picture over 105/255 of white.
    EXPECT_TRUE(near(off.pixel(100, 1024 - 100), 255, 105, 105)) << int(off.pixel(100, 924).g);
    EXPECT_TRUE(near(off.pixel(300, 1024 - 100), 0, 0, 0));
    EXPECT_TRUE(near(off.pixel(500, 1024 - 100), 105, 105, 105)) << int(off.pixel(500, 924).r);
    EXPECT_TRUE(near(off.pixel(700, 1024 - 100), 255, 255, 255));
}

TEST_F(RendererTest, BothPathsTurnAPictureClockwiseAlike) {
    for (auto path : {SdlRenderer::Path::PerQuadCopy, SdlRenderer::Path::BatchedGeometry}) {
        Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
        off.renderer().setPath(path);
        root = engine::Node::create();
        add("halves.png", 384, 512)->setRotation(90);  // the red left half turns to the top
        draw(off);
        SCOPED_TRACE(path == SdlRenderer::Path::PerQuadCopy ? "copy" : "geometry");
        EXPECT_TRUE(near(off.pixel(384, 512 - 20), 255, 0, 0, 8));
        EXPECT_TRUE(near(off.pixel(384, 512 + 20), 0, 0, 255, 8));
        EXPECT_TRUE(near(off.pixel(384 - 24, 512), 0, 0, 0));  // 32 wide once turned
        EXPECT_EQ(off.renderer().geometryQuads(), path == SdlRenderer::Path::PerQuadCopy ? 0 : 1);
    }
}

TEST_F(RendererTest, ARadiusModeParticleTurnsByItsAngleInRadians) {
    // A particle circling its emitter, a quarter turn round: its picture turns a quarter turn
    // counter-clockwise with it, so the red left half faces down.
    engine::EmitterConfig config;
    config.maxParticles = 100;
    config.lifespan = 1;
    config.emitterType = 1;
    config.angle = 90;
    config.startSize = 200;
    config.finishSize = -1;
    config.finishColor[3] = 1;
    config.textureFileName = "halves.png";
    auto* system = root->add(std::make_unique<engine::ParticleSystem>(config));
    system->setPosition(384, 512);
    system->simulate(0.015);
    ASSERT_EQ(system->particles().size(), 1u);
    EXPECT_NEAR(system->particles()[0].angleRadians, 3.14159265 / 2, 1e-6);
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    ASSERT_TRUE(off.ok());
    draw(off);
    // Right of the middle, below it and above it (pixel rows run down).
    EXPECT_TRUE(near(off.pixel(384 + 30, 512 + 50), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(384 + 30, 512 - 50), 0, 0, 255));
}

TEST_F(RendererTest, ShearGoesThroughGeometryEvenOnTheCopyPath) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    ASSERT_EQ(off.renderer().path(), SdlRenderer::Path::PerQuadCopy);
    auto parent = engine::Node::create();
    parent->setPosition(384, 512);
    parent->setScale(2, 1);
    auto* p = root->add(std::move(parent));
    add("red.png", 0, 0, p)->setRotation(45);
    draw(off);
    EXPECT_EQ(off.renderer().geometryQuads(), 1);
    EXPECT_TRUE(near(off.pixel(384, 512), 255, 0, 0));
    // Unsheared, a 45° square spans ±45 units; stretched 2× in x it reaches past ±60.
    EXPECT_TRUE(near(off.pixel(384 + 70, 512), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(384, 512 - 50), 0, 0, 0));
}

TEST_F(RendererTest, MissingPictureDrawsACheckerNotNothing) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    add("no-such-picture.png", 384, 512);
    draw(off);
    int magenta = 0, white = 0;
    for (int y = 512 - 30; y < 512 + 30; y += 4)
        for (int x = 384 - 30; x < 384 + 30; x += 4) {
            const SDL_Color c = off.pixel(x, y);
            magenta += near(c, 255, 0, 255);
            white += near(c, 255, 255, 255);
        }
    EXPECT_GT(magenta, 10);
    EXPECT_GT(white, 10);
}

TEST_F(RendererTest, LabelsDrawInTheirColourWithAFontFoundByName) {
    auto& fonts = run->backend.fontLibrary();
    EXPECT_FALSE(fonts.fileFor("Courier New").empty());
    EXPECT_FALSE(fonts.fileFor("No Such Face At All").empty());  // falls back, never fails
    const engine::Size size = fonts.measure("MMMM", "Courier New", 40);
    EXPECT_GT(size.width, 60);
    EXPECT_GT(size.height, 30);

    Offscreen off(768, 1024, &fonts, kDesignSize);
    auto label = engine::Label::create("MMMM", "Courier New", 40);
    label->setPosition(384, 512);
    label->setColor({255, 0, 0});
    root->add(std::move(label));
    draw(off);
    int red = 0, other = 0;
    for (int y = 512 - 40; y < 512 + 40; ++y)
        for (int x = 384 - 100; x < 384 + 100; ++x) {
            const SDL_Color c = off.pixel(x, y);
            if (c.r > 128 && c.g < 40 && c.b < 40)
                ++red;
            else if (c.g > 40 || c.b > 40)
                ++other;
        }
    EXPECT_GT(red, 200);
    EXPECT_EQ(other, 0);
}

}  // namespace

// Opaque pictures at full opacity are copied without blending; the picture must be the same
// as blending them, and everything that needs blending must still get it.
TEST_F(RendererTest, OpaquePicturesAreCopiedWithTheSamePixelsAsBlending) {
    fixture::writePng(dir.file("holed.png"), 64, 64, [](int x, int) {
        return x < 32 ? SDL_Color{0, 255, 0, 255} : SDL_Color{0, 255, 0, 0};  // right half clear
    });
    fixture::writePng(dir.file("nearly.png"), 64, 64, [](int x, int y) {  // its last pixel not
        return SDL_Color{0, 255, 0, static_cast<Uint8>(x == 63 && y == 63 ? 254 : 255)};
    });
    {  // no alpha channel at all
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 255));
        IMG_SavePNG(s, dir.file("flat.png").c_str());
        SDL_FreeSurface(s);
    }
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    whiteBackground();                                // opaque: copied
    add("red.png", 100, 100)->setColor({0, 0, 255});  // opaque, tinted: copied, still tinted
    add("red.png", 300, 100)->setOpacity(150);        // faded: blends
    add("holed.png", 500, 100);                       // transparent pixels: blends
    add("halves.png", 650, 300)->setRotation(45);     // turned: its corners must show white
    add("nearly.png", 100, 400);                      // one pixel short of opaque: blends
    add("flat.png", 300, 400);                        // opaque: copied
    draw(off);
    EXPECT_EQ(off.renderer().opaqueCopies(), 3);
    auto at = [&](int x, int y) { return off.pixel(x, 1024 - y); };
    EXPECT_TRUE(near(at(100, 100), 0, 0, 0));                  // red × blue tint
    EXPECT_TRUE(near(at(300, 100), 255, 105, 105));            // red at 150 over white
    EXPECT_TRUE(near(at(480, 100), 0, 255, 0));                // the holed picture's solid half
    EXPECT_TRUE(near(at(520, 100), 255, 255, 255));            // white through its clear half
    EXPECT_TRUE(near(at(650 - 30, 300 + 30), 255, 255, 255));  // beyond the turned picture's corner
    EXPECT_TRUE(near(at(650, 300), 255, 0, 0) || near(at(650, 300), 0, 0, 255));
    EXPECT_TRUE(near(at(50, 600), 255, 255, 255));  // the copied background
}

TEST_F(RendererTest, ScaledCopiesNotDrawnLatelyStayWithinABudgetTheMostRecentFirst) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    auto* red = add("red.png", 384, 512);
    // 64 × 64 at 12, 11 and 10 times: copies of 2.4, 2.0 and 1.6 MB, the last drawn last.
    for (const float scale : {12.0f, 11.0f, 10.0f}) {
        red->setScale(scale);
        draw(off);
    }
    const std::size_t held = off.renderer().texturesHeld();
    ASSERT_GE(held, 3u);
    red->setVisible(false);  // still held by its sprite, not drawn
    auto idle = [&](int frames) {
        for (int i = 0; i < frames; ++i) draw(off);
    };
    idle(29);
    EXPECT_EQ(off.renderer().texturesHeld(), held) << "the 2.4 MB copy idle, within the budget";
    idle(1);
    EXPECT_EQ(off.renderer().texturesHeld(), held - 1) << "with the 2.0 MB one past it: it goes";
    // Back at a size kept: the same pixels, from the kept copy.
    red->setVisible(true);
    draw(off);
    EXPECT_EQ(off.renderer().texturesHeld(), held - 1);
    EXPECT_TRUE(near(off.pixel(384, 512), 255, 0, 0));
    EXPECT_TRUE(near(off.pixel(384 - 315, 512), 255, 0, 0));  // inside 640 × 640, centred
    red->setVisible(false);
    idle(601);
    EXPECT_EQ(off.renderer().texturesHeld(), held - 3) << "not drawn for 10 s: gone";
}

TEST_F(RendererTest, APictureNoOneHoldsGoesWithItsScaledCopyOnceAFrameDoesNotDrawIt) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    whiteBackground();
    auto* red = add("red.png", 200, 200);
    red->setScale(2);  // drawn from a scaled copy
    draw(off);
    const std::size_t held = off.renderer().texturesHeld();
    ASSERT_GE(held, 1u);
    EXPECT_TRUE(near(off.pixel(200, 1024 - 200), 255, 0, 0));

    // Its screen is gone: no sprite holds it, and the texture cache lets it go.
    run->engine.textures().setSpareBudget(0);
    root->removeChild(red);
    EXPECT_GE(run->engine.textures().releaseUnused(), 1u);
    draw(off);
    EXPECT_EQ(off.renderer().texturesHeld(), held - 1);
    EXPECT_TRUE(near(off.pixel(200, 1024 - 200), 255, 255, 255));

    // Shown again, it comes back from its file with the same pixels.
    add("red.png", 200, 200)->setScale(2);
    draw(off);
    EXPECT_EQ(off.renderer().texturesHeld(), held);
    EXPECT_TRUE(near(off.pixel(200, 1024 - 200), 255, 0, 0));
}

// A picture the renderer lets go of (with its scaled copies) is freed on a thread of the
// renderer's own: none is left behind once the renderer is gone.
TEST_F(RendererTest, APictureLetGoIsFreedByTheTimeTheRendererIsGone) {
    auto off = std::make_unique<Offscreen>(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    whiteBackground();
    std::weak_ptr<void> pixels;
    for (int i = 0; i < 3; ++i) {
        auto* red = add("red.png", 200.0f + 100.0f * static_cast<float>(i), 200);
        red->setScale(4.0f + static_cast<float>(i));  // scaled copies of 256 x 256 and more
        pixels = red->texture()->image;
    }
    draw(*off);
    const std::size_t held = off->renderer().texturesHeld();
    run->engine.textures().setSpareBudget(0);
    root = engine::Node::create();
    whiteBackground();
    run->engine.textures().releaseUnused();
    draw(*off);  // lets go of the red picture and its three copies
    EXPECT_EQ(off->renderer().texturesHeld(), held - 3);
    off.reset();
    EXPECT_TRUE(pixels.expired());
}

TEST_F(RendererTest, APictureLetGoWhileTheRendererStillHoldsItIsSharedAgainNotDecodedTwice) {
    Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
    auto& cache = run->engine.textures();
    auto* red = add("red.png", 200, 200);
    draw(off);
    const std::size_t decodes = cache.decodeCount();
    const engine::Texture* first = red->texture();
    const void* pixels = first->image.get();
    cache.setSpareBudget(0);
    root->removeChild(red);
    EXPECT_EQ(cache.releaseUnused(), 1u);  // the last frame drew it: the renderer holds it still
    auto* again = add("red.png", 200, 200);
    EXPECT_EQ(cache.decodeCount(), decodes);
    EXPECT_EQ(again->texture()->image.get(), pixels);
    EXPECT_EQ(again->getContentSize(), (engine::Size{64, 64}));
    draw(off);
    EXPECT_TRUE(near(off.pixel(200, 1024 - 200), 255, 0, 0));
}

// A phone's window (320 × 568) shows the 3 : 4 picture with bars above and below. Whatever
// reaches past the design area (a balloon rising in from below, a figure walking off the top)
// stays inside the picture, on every drawing path, in full and in incremental redraws.
TEST_F(RendererTest, NothingIsDrawnInTheBarsOutsideTheLetterboxedPicture) {
    struct Case {
        const char* name;
        bool incremental;
        float rotation;  // 0: the copy path; else the geometry path
    };
    const Case cases[] = {
        {"copy, full redraws", false, 0},
        {"copy, incremental", true, 0},
        {"turned, full redraws", false, 30},
        {"turned, incremental", true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = engine::Node::create();
        Offscreen off(320, 568, &run->backend.fontLibrary(), kDesignSize);
        ASSERT_TRUE(off.ok());
        off.renderer().setFit(SdlRenderer::Fit::Letterbox);
        off.renderer().setIncremental(c.incremental);
        whiteBackground();
        // 320 / 768 of the design size: 320 × 427, from y 70 to 497.
        const int top = 70, bottom = 497;
        auto* below = add("red.png", 384, -20);
        auto* above = add("red.png", 200, 1044);
        for (auto* s : {below, above}) {
            s->setScale(4);
            s->setRotation(c.rotation);
        }
        draw(off);
        // The picture rises a little, as a balloon does: the next frame redraws where it was.
        below->setPosition(384, 10);
        draw(off);
        int lit = 0;
        for (int y = 0; y < 568; ++y)
            for (int x = 0; x < 320; ++x) {
                const SDL_Color p = off.pixel(x, y);
                if (y < top || y >= bottom) {
                    ASSERT_TRUE(near(p, 0, 0, 0)) << x << "," << y;
                }
            }
        // Inside the picture, next to the bars, the red pictures are drawn.
        lit += near(off.pixel(160, bottom - 2), 255, 0, 0);
        lit += near(off.pixel(83, top + 2), 255, 0, 0);
        EXPECT_EQ(lit, 2);
    }
}

// A picture scaled past the output (a popup's shade) is drawn without a scaled copy of all of
// it: a blended one straight from its own pixels, an opaque one scaled where it shows (and whole
// once it moves at that size). The pixels are those of SDL's scaled copy of the whole picture
// blitted over what is behind, where it first shows and where it moves.
TEST_F(RendererTest, APictureScaledPastTheOutputGivesSdlsPixelsWithoutAWholeCopy) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "blended");
        auto colour = [opaque](int x, int y) {
            return SDL_Color{static_cast<Uint8>(x * 2), static_cast<Uint8>(y * 4),
                             static_cast<Uint8>(x + y),
                             static_cast<Uint8>(opaque ? 255 : 40 + (x * 7 + y) % 200)};
        };
        const std::string name = opaque ? "wall.png" : "shade.png";
        fixture::writePng(dir.file(name), 96, 64, colour);
        root = engine::Node::create();
        whiteBackground();
        Offscreen off(768, 1024, &run->backend.fontLibrary(), kDesignSize);
        draw(off);
        const std::size_t held = off.renderer().texturesHeld();
        // SDL's way: the whole picture scaled to 1200 x 1280, then blitted at its place.
        SDL_Surface* picture =
            SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const SDL_Color c = colour(x, y);
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) +
                                          y * picture->pitch)[x] =
                    SDL_MapRGBA(picture->format, c.r, c.g, c.b, c.a);
            }
        SDL_Surface* sized =
            SDL_CreateRGBSurfaceWithFormat(0, 1200, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        ASSERT_EQ(SDL_BlitScaled(picture, nullptr, sized, nullptr), 0);
        SDL_SetSurfaceBlendMode(sized, SDL_BLENDMODE_BLEND);
        auto sdls = [&](int x, int y) {
            SDL_Surface* e =
                SDL_CreateRGBSurfaceWithFormat(0, 768, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_FillRect(e, nullptr, 0xffffffffu);
            SDL_Rect at{x, y, 1200, 1280};
            SDL_BlitSurface(sized, nullptr, e, &at);
            const auto* p = static_cast<const Uint8*>(e->pixels);
            std::vector<Uint8> out(p, p + std::ptrdiff_t(e->pitch) * e->h);
            SDL_FreeSurface(e);
            return out;
        };
        auto pixels = [&] {
            const SDL_Surface* s = off.surface();
            const auto* p = static_cast<const Uint8*>(s->pixels);
            return std::vector<Uint8>(p, p + std::ptrdiff_t(s->pitch) * s->h);
        };
        auto* shade = add(name, 384, 512);
        shade->setScale(12.5f, 20.0f);
        draw(off);
        EXPECT_EQ(pixels(), sdls(-216, -128));
        if (!opaque) {
            EXPECT_EQ(off.renderer().texturesHeld(), held) << "no scaled copy of the shade";
        }
        shade->setPosition(400, 520);
        draw(off);
        EXPECT_EQ(pixels(), sdls(-200, -136));
        EXPECT_FALSE(near(off.pixel(384, 512), 255, 255, 255)) << "the picture is drawn";
        SDL_FreeSurface(sized);
        SDL_FreeSurface(picture);
    }
}
