// Scene dumps: every node depth first in drawing order, with its look and world box.

#include "engine/scene_dump.h"

#include <gtest/gtest.h>

#include "engine/label.h"
#include "engine/layer.h"
#include "engine/sprite.h"
#include "runner/probe.h"
#include "sdl/sdl_fixture.h"

namespace {

TEST(SceneDump, ListsEveryNodeInDrawingOrderWithWorldBoxes) {
    fixture::TempDir dir;
    fixture::solidPng(dir.file("a.png"), 40, 20, {255, 0, 0, 255});
    fixture::SdlEngine run(dir.path());
    std::vector<probe::Seen> seen;

    auto scene = engine::Scene::create();
    auto layer = std::make_unique<probe::ProbeLayer>(seen, "main_Screen");
    ASSERT_TRUE(layer->init());
    auto holder = engine::Node::create();
    holder->setPosition(100, 200);
    holder->setScale(2);
    auto front = engine::Sprite::create("a.png");
    front->setPosition(10, 10);  // centre; 40 × 20 at scale 2 under the holder
    front->setTag(7);
    front->setOpacity(150);
    holder->add(std::move(front), 5);
    auto back = engine::Sprite::create("a.png");
    back->setVisible(false);
    back->setRotation(90);
    holder->add(std::move(back), -1);
    layer->add(std::move(holder), 2);
    layer->add(engine::Label::create("Say \"cat\"", "Courier New", 20), 3);
    scene->add(std::move(layer));

    const std::string json = engine::dumpSceneJson(*scene);
    auto at = [&](const std::string& s) { return json.find(s); };
    // Order: scene, layer, holder, its z -1 child before its z 5 child, then the label.
    const auto pScene = at("\"kind\": \"scene\"");
    const auto pLayer = at("\"kind\": \"layer\"");
    const auto pHolder = at("\"kind\": \"container\"");
    const auto pBack = at("\"visible\": false");
    const auto pFront = at("\"tag\": 7");
    const auto pLabel = at("\"kind\": \"label\"");
    for (auto p : {pScene, pLayer, pHolder, pBack, pFront, pLabel})
        ASSERT_NE(p, std::string::npos) << json;
    EXPECT_LT(pScene, pLayer);
    EXPECT_LT(pLayer, pHolder);
    EXPECT_LT(pHolder, pBack);
    EXPECT_LT(pBack, pFront);
    EXPECT_LT(pFront, pLabel);

    EXPECT_NE(at("\"class\": \"main_Screen\""), std::string::npos);
    EXPECT_NE(at("\"picture\": \"a.png\""), std::string::npos);
    EXPECT_NE(at("\"text\": \"Say \\\"cat\\\"\""), std::string::npos);
    EXPECT_NE(at("\"opacity\": 150"), std::string::npos);
    EXPECT_NE(at("\"rotation\": 90"), std::string::npos);
    EXPECT_NE(at("\"z\": -1"), std::string::npos);
    // The front picture in world space: centre (100 + 2·10, 200 + 2·10), 80 × 40.
    EXPECT_NE(at("\"box\": [80, 200, 80, 40]"), std::string::npos) << json;
    // The holder: a plain container, placed by its corner, with no size.
    EXPECT_NE(at("\"box\": [100, 200, 0, 0]"), std::string::npos) << json;

    std::string error;
    EXPECT_TRUE(engine::writeSceneDump(*scene, dir.file("tree.json"), error)) << error;
    EXPECT_FALSE(engine::writeSceneDump(*scene, dir.file("missing/dir/tree.json"), error));
    EXPECT_NE(error.find("cannot write the dump"), std::string::npos);
}

}  // namespace
