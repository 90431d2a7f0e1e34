// The monkey's own rules: a finding must be the game's, never the monkey's. Each test gives the
// monkey a screen of its own, so the rule is checked whatever the game does.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sound.h"
#include "engine/sprite.h"
#include "tools/monkey/monkey.h"

namespace {

// A popup over a busy screen, as the exit popup over the spelling game: many pictures below a
// full-screen cover, and one button on it that answers every tap with a sound. A child sees the
// button only; a monkey that aims at the pictures under the cover finds "no answer".
class CoveredScreen : public engine::Layer {
  public:
    static constexpr engine::Vec2 kButtonAt{384, 300};
    const char* className() const override { return "CoveredScreen"; }
    static std::unique_ptr<engine::Scene> scene() {
        auto layer = std::make_unique<CoveredScreen>();
        layer->init();
        for (int i = 0; i < 60; ++i) {
            auto hidden = engine::Sprite::create("paly button.png");
            hidden->setPosition(
                {static_cast<float>(40 + (i % 10) * 70), static_cast<float>(100 + (i / 10) * 150)});
            hidden->setScale(0.3f);
            layer->addChild(std::move(hidden));
        }
        auto cover = engine::Sprite::create("Loading_Potrait_bachkground.png");
        cover->setPosition({kDesignWidth / 2, kDesignHeight / 2});
        const engine::Size size = cover->getContentSize();
        cover->setScale(kDesignWidth / size.width * 1.05f, kDesignHeight / size.height * 1.05f);
        layer->add(std::move(cover), 10);
        auto button = engine::Sprite::create("exit_no.png");
        button->setPosition(kButtonAt);
        layer->button_ = layer->add(std::move(button), 11);
        layer->setTouchEnabled(true);
        auto scene = engine::Scene::create();
        scene->addChild(std::move(layer));
        return scene;
    }
    void onTouchesEnded(const std::vector<engine::Touch>& touches) override {
        for (const engine::Touch& t : touches) {
            if (button_->getBoundingBox().containsPoint(t.location))
                engine::engine().audio().playEffect("button-17.mp3");
        }
    }

  private:
    engine::Sprite* button_ = nullptr;
};

TEST(MonkeyRules, AFullScreenCoverHidesWhatIsUnderItFromTheMonkeysAim) {
    monkey::Options options;
    options.seed = 7;
    options.events = 1500;
    options.tourEvery = 0;
    options.stuckSeconds = 20;
    options.afterEvent = [](long event, engine::Engine& e) {
        // Back to the covered screen whenever the monkey has left it (a key release, a quit).
        auto* scene = e.sceneManager().getRunningScene();
        const bool covered =
            scene && !scene->getChildren().empty() &&
            std::string(scene->getChildren().front()->className()) == "CoveredScreen";
        if (event >= 100 && !covered) e.sceneManager().replaceScene(CoveredScreen::scene());
    };
    const monkey::Result r = monkey::run(options);
    EXPECT_TRUE(r.ok) << r.report;
    EXPECT_EQ(r.events, options.events);
}

// Memory that every event leaves behind, as a leak in the game would: the heap's floor on the
// main screen rises within the run, whatever the caches hold.
TEST(MonkeyRules, MemoryLeftBehindByEveryRoundRaisesTheHeapFloorAndIsReported) {
    static std::vector<std::unique_ptr<char[]>> leaked;
    monkey::Options options;
    options.seed = 4;
    options.events = 2000;
    options.tourEvery = 50;  // every screen, and many returns to the main screen
    options.afterEvent = [](long, engine::Engine&) {
        constexpr std::size_t kBytes = 128 * 1024;
        leaked.push_back(std::make_unique<char[]>(kBytes));
        std::memset(leaked.back().get(), 1, kBytes);
    };
    const monkey::Result r = monkey::run(options);
    leaked.clear();
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.report.find("monkey: heap grew across returns to the main screen: the lowest of "
                            "8 returns rose from "),
              std::string::npos)
        << r.report;
    EXPECT_GT(r.heapFloorComparisons, 0);
}

}  // namespace
