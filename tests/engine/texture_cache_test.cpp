#include "engine/texture_cache.h"

#include <gtest/gtest.h>

#include "engine/resources.h"
#include "engine/sprite.h"
#include "fixtures.h"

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
