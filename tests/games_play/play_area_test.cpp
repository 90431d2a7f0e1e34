// The balloon game: the screen, the balloons and their draws, pops right and wrong, the end of
// the game, the back key, and a balloon picture as wide as the window.

#include "games/play_area.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "app/names.h"
#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/key_value_store.h"
#include "engine/label.h"
#include "engine/platform.h"
#include "engine/sprite.h"
#include "games/parts/balloons.h"
#include "play_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/screen_fixture.h"

using engine::headless::worldCentre;

namespace {

// Plays the balloon game through the headless harness: a test opens the screen, lets the timer run
// or makes balloons itself, sends touches or keys, then reads sounds, score and scene. The main
// fixture opens the screen with animal 3 chosen, and the key tests reuse it with a time as
// parameter. The draw test and the wide picture tests build their own harness, because the seed
// and the search paths must be set before the screen opens. Counters and flags such as
// balloonCounter are globals that outlive a screen, so those tests reset them before and after.
constexpr int kTagBase = 9000000;

/// The balloons of a layer (its direct children tagged above 9000000), oldest first.
std::vector<engine::Sprite*> balloonsOf(const engine::Node* layer) {
    std::vector<engine::Sprite*> out;
    // Looks at direct children only: the animal picture inside a balloon carries the same tag as
    // the balloon and must not be listed as another one.
    for (engine::Node* child : layer->getChildren())
        if (child->getTag() > kTagBase) out.push_back(static_cast<engine::Sprite*>(child));
    // A tag is the base plus the balloon's running number, so tag order is creation order and
    // back() is the newest.
    std::sort(out.begin(), out.end(), [](const engine::Node* a, const engine::Node* b) {
        return a->getTag() < b->getTag();
    });
    return out;
}

class PlayAreaTest : public PlayFixture {
  protected:
    play_area* game = nullptr;

    void SetUp() override {
        // The chosen animal, set before the screen opens. Balloons carrying play_item_3.png are
        // then the right ones.
        play_int = 3;
        game = open<play_area>(Route::BalloonGame);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer unchecked.
        ASSERT_NE(game, nullptr);
    }

    /// A balloon made by the game, held still at `at` and marked right or wrong.
    engine::Sprite* stillBalloon(engine::Vec2 at, bool right) {
        // Uses the game's own creation, so the tag, the picture inside and the counter are those
        // of a real balloon.
        game->createNewBalloon();
        engine::Sprite* b = balloonsOf(game).back();
        // Without this the rise would go on and move the balloon away from the place set next.
        b->stopAllActions();
        b->setPosition(at);
        // The opacity is the mark the game goes by when a balloon is popped: 254 is right, 255
        // wrong. The animal picture is left as drawn and may not match.
        b->setOpacity(right ? 254 : 255);
        return b;
    }

    /// A touch at the node's centre as it stands now, handled in the next frame.
    void touchAt(const engine::Node* node) {
        // Taken once, so press and release share a point even if the balloon moves in the frame
        // between.
        const engine::Vec2 p = worldCentre(node);
        h.touchBegan(p);
        h.frames(1);
        h.touchEnded(p);
        h.frames(1);
    }
};

// [SECTION] Building the screen

TEST_F(PlayAreaTest, BuildsBackgroundScoreAndPanelAndCachesAnInterstitial) {
    ASSERT_NE(game->bgSprite, nullptr);
    EXPECT_EQ(game->bgSprite->pictureName(), "play_area_bg_ipad.png");
    EXPECT_EQ(game->bgSprite->getPosition(), engine::Vec2(384, 512));
    // Layers from back to front: background 1, score 100, balloons 5000, so balloons pass in front
    // of the score.
    EXPECT_EQ(game->bgSprite->getLocalZOrder(), 1);

    engine::Label* score = game->scoreLabel;
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "0");
    EXPECT_EQ(score->fontName(), "Courier New");
    EXPECT_EQ(score->fontSize(), 50);
    EXPECT_EQ(score->box(), engine::Size(245, 32));
    EXPECT_EQ(score->hAlign(), engine::HAlign::Center);
    EXPECT_EQ(score->vAlign(), engine::VAlign::Top);
    EXPECT_EQ(score->getColor(), (engine::Color3B{120, 91, 16}));
    EXPECT_EQ(score->getPosition(), engine::Vec2(730, 850));
    EXPECT_EQ(score->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(score->getLocalZOrder(), 100);

    ASSERT_NE(game->settingsPanel, nullptr);
    EXPECT_EQ(game->settingsPanel->getLocalZOrder(), zorder::kSettingsPanel);
    EXPECT_EQ(game->rightPops, 0);

    const auto host = h.events("host");
    ASSERT_EQ(host.size(), 1u);
    EXPECT_EQ(host[0].get("call"), "cacheInterstitial");
    // The fallback given is true, so false can only come from a value that was stored.
    EXPECT_FALSE(h.engine().store().getBool("rectads", true));
    EXPECT_TRUE(h.soundsPlayed().empty()) << "no sound when the screen opens";
}

TEST_F(PlayAreaTest, FirstBalloonAtThreeSecondsThenOneASecond) {
    // Stops just short of the first balloon at 3 s. The later steps reach 3.1, 4.1 and 7.1 s,
    // clear of the whole seconds at which balloons come, for counts of 1, 2 and 5.
    h.advance(2.9);
    EXPECT_EQ(balloonCounter, 0);
    tapNode(game->bgSprite);  // no balloon yet: nothing happens
    EXPECT_TRUE(h.soundsPlayed().empty());
    h.advance(0.2);
    EXPECT_EQ(balloonCounter, 1);
    h.advance(1.0);
    EXPECT_EQ(balloonCounter, 2);
    h.advance(3.0);
    EXPECT_EQ(balloonCounter, 5);
}

// [SECTION] Making a balloon

TEST(PlayAreaBalloon, FollowsTheAnimalThenStartThenRiseDrawsAndContinuesTheNumbering) {
    // The harness's random source is seeded; a second source with the same seed replays it.
    constexpr std::uint64_t kSeed = 77;
    resetSharedState();
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    options.seed = kSeed;
    engine::headless::Harness h(options);
    h.engine().sceneManager().setDesignResolution({kDesignWidth, kDesignHeight},
                                                  engine::ResolutionPolicy::ExactFit);
    // The next balloon must be number 41, with tag 9000041: numbering does not restart with the
    // screen.
    balloonCounter = 40;  // balloons of earlier screens
    play_int = 5;
    bt_test::openScreen(h, Route::BalloonGame);
    auto* game = dynamic_cast<play_area*>(
        h.engine().sceneManager().getRunningScene()->getChildren().front());
    ASSERT_NE(game, nullptr);
    // Starts from the first draw, so the values match only if opening the screen draws nothing and
    // the game draws animal, start and rise in exactly this order.
    auto replay = engine::makeSeededRandom(kSeed);

    game->createNewBalloon();
    ASSERT_EQ(balloonCounter, 41);
    auto* b = static_cast<engine::Sprite*>(game->getChildByTag(kTagBase + 41));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getParent(), game);
    EXPECT_EQ(b->pictureName(), "bollon_1.png");
    EXPECT_EQ(b->getLocalZOrder(), 5000);

    const int animal = static_cast<int>(replay->next() % 18) + 1;
    EXPECT_EQ(selectedBalloon, animal);
    const int w = static_cast<int>(b->getContentSize().width);
    const auto minX = static_cast<std::uint32_t>(w / 2);
    const auto maxX = static_cast<std::uint32_t>(768 - w / 2);
    // Keeps the whole picture inside the window. A width of 100 would give minX 50 and maxX 718,
    // so x from 50 to 717; the upper bound itself is never drawn.
    const float x = static_cast<float>(replay->next() % (maxX - minX) + minX);
    // A rise takes 5 to 12 whole seconds.
    const int rise = static_cast<int>(replay->next() % 8) + 5;
    // Starts one full height below the bottom edge.
    EXPECT_EQ(b->getPosition(), engine::Vec2(x, -b->getBoundingBox().size.height));
    EXPECT_EQ(b->getOpacity(), animal == play_int ? 254 : 255);

    ASSERT_EQ(b->getChildren().size(), 1u);
    auto* item = static_cast<engine::Sprite*>(b->getChildren().front());
    EXPECT_EQ(item->pictureName(), numberedName("play_item_%d.png", animal));
    EXPECT_EQ(item->getTag(), kTagBase + 41);
    // Measured in the balloon's own space, so the animal moves along with it.
    EXPECT_EQ(item->getPosition(), engine::Vec2(50, 50));
    EXPECT_FLOAT_EQ(item->getScaleX(), 0.4f);
    EXPECT_FLOAT_EQ(item->getScaleY(), 0.4f);
    EXPECT_EQ(item->getLocalZOrder(), 5000);

    // Rises to the top edge in `rise` seconds and is removed there.
    h.advance(rise - 0.1);
    ASSERT_EQ(game->getChildByTag(kTagBase + 41), b);
    EXPECT_LT(b->getPosition().y, 1024.0f);
    EXPECT_GT(b->getPosition().y, 900.0f);
    h.advance(0.2);
    EXPECT_EQ(game->getChildByTag(kTagBase + 41), nullptr);
    resetSharedState();
}

TEST_F(PlayAreaTest, RightBalloonsCarryTheChosenAnimalAndAreMarked254) {
    // No frame runs between the calls, so all 60 balloons are still there to be checked.
    for (int i = 0; i < 60; ++i) game->createNewBalloon();
    int right = 0;
    for (engine::Sprite* b : balloonsOf(game)) {
        auto* item = static_cast<engine::Sprite*>(b->getChildren().front());
        const bool carriesChosen =
            item->pictureName() == numberedName("play_item_%d.png", play_int);
        EXPECT_EQ(b->getOpacity(), carriesChosen ? 254 : 255) << item->pictureName();
        right += carriesChosen;
    }
    // Keeps the loop from passing with wrong balloons alone; with 18 animals about three of 60 are
    // expected to be right.
    EXPECT_GT(right, 0) << "with this seed some of 60 balloons carry the chosen animal";
}

// [SECTION] Popping

TEST_F(PlayAreaTest, WrongPopPlaysWrongShapeBurstsWhileRisingThenFallsAndStays) {
    game->createNewBalloon();
    engine::Sprite* b = balloonsOf(game).back();
    // Forces the wrong mark whatever animal was drawn. The balloon is not held still, because the
    // test needs it to rise.
    b->setOpacity(255);
    h.advance(1.0);
    const float before = b->getPosition().y;
    touchAt(b);
    EXPECT_EQ(h.soundsPlayed(), std::vector<std::string>{"wrongShape.mp3"});
    EXPECT_EQ(game->rightPops, 0);
    EXPECT_EQ(game->scoreLabel->getString(), "0");

    h.advance(0.1);
    EXPECT_NE(b->pictureName(), "bollon_1.png") << "burst frames run";
    EXPECT_GT(b->getPosition().y, before) << "it keeps rising while it bursts";
    h.advance(0.2);
    EXPECT_EQ(b->pictureName(), "bollon_5.png");
    // The whole test ends before 3 s, so the timer adds no balloon of its own.
    h.advance(0.6);
    EXPECT_EQ(b->getParent(), game) << "a popped balloon stays in the layer below the screen";
    EXPECT_FLOAT_EQ(b->getPosition().y, -500.0f);
    // The fall is the last action; nothing removes the balloon afterwards, unlike one that reaches
    // the top.
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

TEST_F(PlayAreaTest, RightBalloonCountsEveryTimeItIsFoundDuringBurstAndFall) {
    engine::Sprite* b = stillBalloon({400, 600}, true);
    touchAt(b);
    // A popped balloon can still be hit, so this second touch scores again.
    touchAt(b);  // during the burst
    EXPECT_EQ(game->rightPops, 2);
    EXPECT_EQ(game->scoreLabel->getString(), "2");
    h.advance(0.3);  // falling now
    // Makes sure that the fall has begun; otherwise the third touch would only test the burst
    // again.
    ASSERT_LT(b->getPosition().y, 600.0f);
    touchAt(b);
    EXPECT_EQ(game->rightPops, 3);
    EXPECT_EQ(playedCount("sound_2_3.mp3"), 3);
    EXPECT_EQ(playedCount("wrongShape.mp3"), 0);
}

TEST_F(PlayAreaTest, TheOlderOfTwoOverlappingBalloonsPops) {
    // Both balloons share one place but carry different marks, so the sound and the score show
    // which of them was popped.
    engine::Sprite* older = stillBalloon({300, 500}, false);
    engine::Sprite* newer = stillBalloon({300, 500}, true);
    touchAt(newer);
    EXPECT_EQ(h.soundsPlayed(), std::vector<std::string>{"wrongShape.mp3"});
    EXPECT_EQ(game->rightPops, 0);
    EXPECT_GT(older->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(newer->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(newer->pictureName(), "bollon_1.png");
}

TEST_F(PlayAreaTest, AMissedTouchDoesNothing) {
    stillBalloon({300, 500}, true);
    h.tap({700, 150});
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_EQ(game->rightPops, 0);
}

TEST_F(PlayAreaTest, FifthRightPopShowsFiveStopsBalloonsAndReturnsToTheChooserASecondLater) {
    std::vector<engine::Sprite*> right;
    // Places the five at x 100, 240, 380, 520 and 660, so that each touch meets its own balloon.
    for (int i = 0; i < 5; ++i)
        right.push_back(stillBalloon({100.0f + 140.0f * static_cast<float>(i), 850}, true));
    for (int i = 0; i < 4; ++i) touchAt(right[i]);
    // Moves to 3.6 s on the harness clock, however many frames the four pops took. The timer has
    // fired once, at 3 s, which makes six balloons with the five above.
    h.advance(3.6 - h.now());  // the balloon timer has made one balloon
    ASSERT_TRUE(game->isScheduled(play_area::kBalloonTimer));
    const int made = balloonCounter;
    ASSERT_EQ(made, 6);

    // The pop is handled in the frame the touch arrives in; the chooser follows 1.0 s after it.
    h.touchBegan(worldCentre(right[4]));
    h.frames(1);
    // Read before the release frame, because the one-second wait counts from the frame that
    // handled the press.
    const double poppedAt = h.now();
    h.touchEnded(worldCentre(right[4]));
    h.frames(1);
    EXPECT_EQ(game->rightPops, 5);
    EXPECT_EQ(game->scoreLabel->getString(), "5");
    EXPECT_FALSE(game->isScheduled(play_area::kBalloonTimer));

    h.clearTrace();
    h.advance(0.5);
    touchAt(balloonsOf(game).back());  // touches in the last second do nothing
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_EQ(runningClass(), "play_area");
    // Waits until just before the change of screen. By then 4 s has passed, when the next balloon
    // would have been due, so an unchanged counter shows that the timer has stopped.
    h.advance(poppedAt + 0.95 - h.now());
    EXPECT_EQ(balloonCounter, made) << "no new balloons";
    EXPECT_EQ(runningClass(), "play_area");
    h.advance(poppedAt + 1.0 - h.now());
    EXPECT_EQ(runningClass(), "play_level");
    // The chooser does not keep the animal 3 this game was opened with.
    EXPECT_EQ(play_int, 1);
}

TEST_F(PlayAreaTest, TouchesAreIgnoredWhileAnExitPopupShows) {
    engine::Sprite* b = stillBalloon({300, 500}, true);
    // Sets the flag without opening a popup: the flag alone makes the game ignore touches.
    isEndPopShow = true;
    touchAt(b);
    EXPECT_TRUE(h.soundsPlayed().empty());
    EXPECT_EQ(game->rightPops, 0);
}

// [SECTION] The back key

struct KeyCase {
    double at;            // seconds after opening
    bool balloonsComeOn;  // whether the balloon timer survives the key
};

class PlayAreaKeyTest : public PlayAreaTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PlayAreaKeyTest, KeyReleaseOpensOnePopupAndCancelsOnlyAPendingStart) {
    h.advance(GetParam().at);
    // Balloons may already have come by now, so the count after the key is compared with this one.
    const int before = balloonCounter;
    h.keyRelease();
    h.frames(1);
    // The second release comes while the popup is open and must not add another.
    h.keyRelease();
    h.frames(1);
    EXPECT_TRUE(isEndPopShow);
    int popups = 0;
    for (engine::Node* child : game->getChildren())
        if (std::string(child->className()) == "ExitPopoupView") {
            ++popups;
            EXPECT_EQ(child->getLocalZOrder(), zorder::kExitPopup);
        }
    EXPECT_EQ(popups, 1);

    // Ten more seconds would bring about ten balloons; asking for nine leaves room for one that
    // falls on the edge.
    h.advance(10);
    if (GetParam().balloonsComeOn)
        EXPECT_GE(balloonCounter, before + 9);
    else
        EXPECT_EQ(balloonCounter, 0) << "no balloon comes for as long as the screen stays";
}

// The first two times fall before the first balloon at 3 s, while the start is still pending; at 4
// s the timer is already running and goes on behind the popup.
INSTANTIATE_TEST_SUITE_P(When, PlayAreaKeyTest,
                         ::testing::Values(KeyCase{0.5, false}, KeyCase{1.9, false},
                                           KeyCase{4.0, true}));

// [SECTION] A balloon picture as wide as the window

class WideBalloonTest : public ::testing::TestWithParam<int> {};

TEST_P(WideBalloonTest, StartsAtTheWindowCentre) {
    const int width = GetParam();
    // One folder per width, so that the cases do not overwrite each other's picture.
    const std::filesystem::path dir =
        std::filesystem::path(BT_BINARY_DIR) / "games_play_wide" / std::to_string(width);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(testpng::writeGrey((dir / "bollon_1.png").string(), width, 120));

    resetSharedState();
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    // The folder with the test picture comes first and hides the bundled bollon_1.png; all other
    // pictures still come from the assets.
    options.searchPaths = {dir.string(), BT_ASSETS_DIR};
    engine::headless::Harness h(options);
    h.engine().sceneManager().setDesignResolution({kDesignWidth, kDesignHeight},
                                                  engine::ResolutionPolicy::ExactFit);
    bt_test::openScreen(h, Route::BalloonGame, 0);
    // Balloons come at 3, 4 and 5 s, so there are three, and none has risen long enough to be
    // removed.
    h.advance(5.1);
    auto* game = dynamic_cast<play_area*>(
        h.engine().sceneManager().getRunningScene()->getChildren().front());
    ASSERT_NE(game, nullptr);
    const auto balloons = balloonsOf(game);
    ASSERT_EQ(balloons.size(), 3u) << "the game goes on making balloons";
    for (engine::Sprite* b : balloons) {
        EXPECT_FLOAT_EQ(b->getContentSize().width, static_cast<float>(width));
        EXPECT_FLOAT_EQ(b->getPosition().x, 384.0f);
    }
    resetSharedState();
}

// These widths leave no range to draw from. 768 and 769 both halve to 384, so the bounds meet at
// 384; with 1000 they cross, 500 against 268. Taking a remainder by that difference would divide
// by zero or give a place off the centre, so the balloon has to start at 384.
INSTANTIATE_TEST_SUITE_P(Widths, WideBalloonTest, ::testing::Values(768, 769, 1000));

}  // namespace
