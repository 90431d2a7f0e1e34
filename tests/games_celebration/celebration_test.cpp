// The celebration: its time line, the balloons (colour, numbering, start, rise), the balloon
// touch and the particle bursts.

#include "games/parts/celebration.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "tests/games_level_data/plist_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/scripted_random.h"

namespace {

/// A screen layer that owns a celebration, as the puzzle and the spelling screen do.
class CelebratingLayer : public engine::Layer {
  public:
    // The celebration puts its balloons and bursts into the layer it is given here. As a member it
    // is destroyed before the Layer base, so the layer's base part outlives it.
    CelebratingLayer() : celebration(*this) {}
    Celebration celebration;
};

// Holds one harness and the layer now on screen. balloonCounter and selectedBalloon live outside
// both, in shared state, so a new layer goes on with the values the last one left.
class CelebrationTest : public ::testing::Test {
  protected:
    CelebrationTest() {
        // Done before each test so that numbering starts from 0 again; several tests below rely on
        // exact counts and tags.
        resetSharedState();
        layer = runLayer();
    }

    /// Runs a fresh scene holding one CelebratingLayer and returns the layer.
    CelebratingLayer* runLayer() {
        // The scene takes ownership of the layer, and only a raw pointer is kept. Replacing the
        // scene ends the old layer, so a test that calls this again must store the result in layer
        // before using it.
        auto scene = engine::Scene::create();
        auto made = std::make_unique<CelebratingLayer>();
        EXPECT_TRUE(made->init());
        CelebratingLayer* raw = scene->add(std::move(made));
        auto& scenes = h.engine().sceneManager();
        if (scenes.getRunningScene())
            scenes.replaceScene(std::move(scene));
        else
            scenes.runWithScene(std::move(scene));
        h.frames(1);
        return raw;
    }

    /// The layer's balloons in drawing order.
    std::vector<engine::Sprite*> balloonsNow() const {
        // Balloons are recognised by tag: number n carries the base plus n, so each tag lies above
        // kTagBase. The cast to Sprite relies on no other kind of child having such a tag.
        std::vector<engine::Sprite*> out;
        for (engine::Node* child : layer->getChildren())
            if (child->getTag() > balloons::kTagBase)
                out.push_back(static_cast<engine::Sprite*>(child));
        return out;
    }

    // Counts from the creation of the harness, since these tests do not clear the trace.
    int soundCount(const std::string& name) const {
        int n = 0;
        for (const auto& s : h.soundsPlayed())
            if (s == name) ++n;
        return n;
    }

    engine::headless::Harness h{bt_test::gameOptions()};
    CelebratingLayer* layer = nullptr;
};

// ---- Time line ---------------------------------------------------------------------------

TEST_F(CelebrationTest, BalloonsRiseFromTwoAndAHalfSecondsToFifteenThenDrain) {
    layer->celebration.showRightShapeParticles();
    h.advance(2.45);
    EXPECT_EQ(balloonCounter, 0);
    h.advance(0.1);  // 2.55 s
    EXPECT_EQ(balloonCounter, 1);
    // The first balloon comes at 2.5 s and then one every 0.5 s, so up to 14.5 s there are (14.5 −
    // 2.5) / 0.5 + 1 = 25.
    h.advance(12.3);  // 14.85 s: 2.5, 3.0, ... 14.5
    EXPECT_EQ(balloonCounter, 25);
    h.advance(0.3);  // 15.15 s
    // A balloon is due at 15.0 s, the same moment as the stop. Whichever runs first decides
    // between 25 and 26, so both are accepted.
    const int made = balloonCounter;
    EXPECT_GE(made, 25);
    EXPECT_LE(made, 26);
    h.advance(13);  // the last one rises for at most 12 s
    EXPECT_EQ(balloonCounter, made);
    EXPECT_TRUE(balloonsNow().empty());
    // The field keeps its own record of live numbers, which must empty together with the layer's
    // children.
    EXPECT_TRUE(layer->celebration.balloons().liveNumbers().empty());
}

TEST_F(CelebrationTest, AllBalloonsOfACelebrationShareOneColourAndTheNextDrawsAfresh) {
    std::set<std::string> colours;
    // The balloon game leaves an animal number in selectedBalloon; a celebration clears it.
    selectedBalloon = 17;
    // Eight rounds make a chance failure unlikely: with four equally likely colours, all eight
    // would agree about once in 16,000 runs.
    for (int round = 0; round < 8; ++round) {
        layer->celebration.showRightShapeParticles();
        h.advance(1.9);
        EXPECT_NE(selectedBalloon, 0) << "kept until the 2 s step";
        // At 5.9 s seven balloons have been made, from 2.5 to 5.5 s. The shortest rise is 5 s, so
        // the first cannot leave before 7.5 s and all seven can be compared.
        h.advance(4);
        std::set<std::string> pictures;
        for (engine::Sprite* b : balloonsNow()) pictures.insert(b->pictureName());
        ASSERT_EQ(pictures.size(), 1u) << "round " << round;
        ASSERT_GE(selectedBalloon, 1);
        ASSERT_LE(selectedBalloon, 4);
        EXPECT_EQ(*pictures.begin(), "balloon" + std::to_string(selectedBalloon) + ".png");
        colours.insert(*pictures.begin());
        // This reaches 30.9 s. The last balloon starts by about 15 s and rises for at most 12, so
        // the screen is empty before the next round draws its colour.
        h.advance(25);  // done and drained
        ASSERT_TRUE(balloonsNow().empty());
    }
    EXPECT_GE(colours.size(), 2u) << "the colour is drawn afresh for each celebration";
}

// The back key stops the layer's own actions: the celebration's two delayed steps.
TEST_F(CelebrationTest, StoppingTheLayersActionsCancelsThePendingSteps) {
    layer->celebration.showRightShapeParticles();
    // At 1.5 s both delayed steps are pending, the start at 2 s and the stop at 15 s, so stopping
    // the actions cancels the two together.
    h.advance(1.5);
    layer->stopAllActions();
    h.advance(30);
    EXPECT_EQ(balloonCounter, 0) << "before 2 s: no balloon ever";

    layer = runLayer();
    layer->celebration.showRightShapeParticles();
    // By 5 s the start has run and only the stop is pending. The balloon timer is not one of the
    // layer's actions, so it keeps going with nothing left to end it.
    h.advance(5);
    layer->stopAllActions();
    h.advance(20);  // 25 s
    const int at25 = balloonCounter;
    // From 2.5 s to 25.0 s there are 46 steps of 0.5 s. One is allowed to be missing because the
    // last falls right on the edge; likewise 10 s more bring 20, and 19 are enough.
    EXPECT_GE(at25, 45);
    h.advance(10);
    EXPECT_GE(balloonCounter, at25 + 19) << "between 2 s and 15 s: balloons never stop";
}

// ---- Making a balloon ----------------------------------------------------------------------

TEST_F(CelebrationTest, ABalloonIsNumberedScaledPlacedBelowTheScreenAndRisesToTheTop) {
    // The counter is raised before it is used, so 41 leads to number 42 and tag 9000042.
    balloonCounter = 41;  // numbering goes on from whatever earlier screens made
    layer->celebration.setScale(0.5f, 2.0f);
    selectedBalloon = 3;
    layer->celebration.createNewBalloon();
    ASSERT_EQ(balloonCounter, 42);
    auto* b = static_cast<engine::Sprite*>(layer->getChildByTag(9000042));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pictureName(), "balloon3.png");
    EXPECT_EQ(b->getLocalZOrder(), 5000);
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(b->getScaleY(), 2.0f);
    const float w = b->getContentSize().width;
    const engine::Vec2 start = b->getPosition();
    // The start height comes from the bounding box and so includes the vertical scale of 2.0,
    // while the limits for x below use the unscaled picture width.
    EXPECT_FLOAT_EQ(start.y, -b->getBoundingBox().size.height);
    EXPECT_GE(start.x, static_cast<int>(w / 2));
    EXPECT_LT(start.x, static_cast<int>(768 - w / 2));
    EXPECT_EQ(start.x, static_cast<float>(static_cast<int>(start.x))) << "a whole number";

    // The rise: straight up, 5 to 12 s, removed at the top edge.
    h.advance(4.9);
    // The shortest rise is 5 s, so at 4.9 s the balloon must still be there. At 12.1 s, past the
    // longest, it is looked up by tag because b may no longer be used.
    ASSERT_EQ(layer->getChildByTag(9000042), b);
    EXPECT_EQ(b->getPosition().x, start.x);
    EXPECT_GT(b->getPosition().y, start.y);
    EXPECT_LT(b->getPosition().y, 1024);
    h.advance(7.2);
    EXPECT_FALSE(layer->getChildByTag(9000042));
}

TEST_F(CelebrationTest, BalloonTagsNeverRepeatAcrossScreens) {
    std::set<int> tags;
    for (int screen = 0; screen < 3; ++screen) {
        // A new layer does not reset balloonCounter, so three screens with four balloons each use
        // the numbers 1 to 12 and no tag comes twice.
        if (screen > 0) layer = runLayer();
        for (int i = 0; i < 4; ++i) layer->celebration.createNewBalloon();
        for (engine::Sprite* b : balloonsNow()) EXPECT_TRUE(tags.insert(b->getTag()).second);
    }
    EXPECT_EQ(balloonCounter, 12);
    EXPECT_EQ(tags.size(), 12u);
}

TEST(BalloonDraws, StartXAndRiseTime) {
    struct Case {
        float pictureWidth, windowWidth;
        std::uint32_t draw;
        float x;
    };
    // For width 64 the bounds are 32 and 736, a span of 704, and x is 32 + draw % 704. The largest
    // draw leaves 575 and gives 607; read as a signed −1 it would give 31, left of the bound. For
    // width 767 the bounds are 383 and 384, one place. For 768 the span is 0, so no remainder can
    // be taken and the centre is used.
    const Case cases[] = {
        {64, 768, 0, 32},                                   // minX
        {64, 768, 703, 735},                                // maxX − 1
        {64, 768, 704, 32},                                 // wraps
        {64, 768, 0xFFFFFFFFu, 0xFFFFFFFFu % 704 + 32.0f},  // unsigned modulo
        {767, 768, 12345, 383},                             // room for one place only
        {100.6f, 768, 5, 55},                               // bounds truncated: 50 and 717
        {768, 768, 999, 384},                               // as wide as the window: the centre
        {1000, 768, 999, 384},                              // wider: the centre too
    };
    for (const Case& c : cases) {
        ScriptedRandom random{c.draw};
        random.strict = true;
        EXPECT_FLOAT_EQ(balloons::drawStartX(c.pictureWidth, c.windowWidth, random), c.x)
            << c.pictureWidth << " in " << c.windowWidth << ", draw " << c.draw;
        // This holds for the wide pictures too: a number is drawn even when there is nothing to
        // choose.
        EXPECT_EQ(random.used, 1u) << "one draw, so the later draws keep their order";
    }
    // The rise is 5 + draw % 8 seconds: 0 gives 5, 7 gives 12, 8 wraps to 5, and the largest draw
    // leaves 7 and gives 12 again.
    ScriptedRandom rise{0, 7, 8, 0xFFFFFFFFu};
    rise.strict = true;
    EXPECT_EQ(balloons::drawRiseSeconds(rise), 5);
    EXPECT_EQ(balloons::drawRiseSeconds(rise), 12);
    EXPECT_EQ(balloons::drawRiseSeconds(rise), 5);
    EXPECT_EQ(balloons::drawRiseSeconds(rise), 12);
}

// A balloon picture as wide as the window (or wider) leaves no room for the start draw: the
// balloon rises from the window's centre, and it still rises and is numbered as usual.
TEST(WideBalloons, RiseFromTheWindowsCentre) {
    // One width equal to the window and one beyond it, because the room for the draw is zero in
    // the first case and negative in the second.
    for (int width : {768, 900}) {
        SCOPED_TRACE(width);
        resetSharedState();
        fixture::TempDir dir;
        ASSERT_TRUE(testpng::writeGrey(dir.path() + "/balloon2.png", width, 40));
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        // The temporary folder comes first so that the wide balloon2.png is found before the one
        // in the assets. The width check further down confirms which was loaded.
        options.searchPaths = {dir.path(), BT_ASSETS_DIR};
        engine::headless::Harness h(options);
        auto scene = engine::Scene::create();
        auto made = std::make_unique<CelebratingLayer>();
        ASSERT_TRUE(made->init());
        CelebratingLayer* layer = scene->add(std::move(made));
        h.engine().sceneManager().runWithScene(std::move(scene));
        h.frames(1);

        selectedBalloon = 2;
        layer->celebration.createNewBalloon();
        auto* b = static_cast<engine::Sprite*>(layer->getChildByTag(balloons::tagOf(1)));
        ASSERT_TRUE(b);
        ASSERT_FLOAT_EQ(b->getContentSize().width, static_cast<float>(width));
        EXPECT_FLOAT_EQ(b->getPosition().x, 384);
        // The picture is 40 high and unscaled, so it starts exactly its own height below the edge.
        EXPECT_FLOAT_EQ(b->getPosition().y, -40);
        h.advance(4);
        EXPECT_FLOAT_EQ(b->getPosition().x, 384);
        EXPECT_GT(b->getPosition().y, 0);
    }
}

// ---- The balloon touch ---------------------------------------------------------------------

TEST_F(CelebrationTest, OfTwoOverlappingBalloonsTheOlderBursts) {
    selectedBalloon = 2;
    for (int i = 0; i < 3; ++i) layer->celebration.createNewBalloon();
    auto all = balloonsNow();
    ASSERT_EQ(all.size(), 3u);
    // Oldest first in drawing order; all at one spot, standing still.
    for (engine::Sprite* b : all) {
        // A balloon that went on rising would leave the spot set on the next line, so its actions
        // are stopped first.
        b->stopAllActions();
        b->setPosition(300, 400);
    }
    // Removed through the layer, so the field is not told. The search must pass over a number
    // whose balloon has gone.
    layer->removeChild(all[0]);  // the oldest leaves: the next oldest is found
    EXPECT_EQ(layer->celebration.balloonTouch({300, 400}), all[1]);
    EXPECT_EQ(layer->celebration.balloonTouch({300, 400}), all[1]) << "still there while bursting";
    EXPECT_EQ(layer->celebration.balloonTouch({10, 10}), nullptr);
    // Two hits make two sounds, even on the same balloon; the touch at (10, 10) found nothing and
    // stays silent.
    EXPECT_EQ(soundCount("bubble_burst.mp3"), 2);
}

TEST_F(CelebrationTest, TwoTouchesOnABurstingBalloonRemoveItAtTheEndOfTheFirstBurst) {
    selectedBalloon = 4;
    layer->celebration.createNewBalloon();
    h.advance(1);
    auto* b = balloonsNow().at(0);
    const int tag = b->getTag();
    ASSERT_EQ(layer->celebration.balloonTouch(engine::headless::worldCentre(b)), b);
    h.advance(0.1);
    // The underscore matters: it tells the burst frames from the resting picture balloon4.png,
    // which does not match the prefix.
    EXPECT_EQ(b->pictureName().rfind("balloon4_", 0), 0u) << b->pictureName();
    const float y = b->getPosition().y;
    // The centre is worked out again because the balloon has moved up since the first touch.
    ASSERT_EQ(layer->celebration.balloonTouch(engine::headless::worldCentre(b)), b);
    h.advance(0.1);
    EXPECT_GT(b->getPosition().y, y) << "keeps rising while it bursts";
    ASSERT_TRUE(layer->getChildByTag(tag));
    // The first burst takes about 0.25 s. The second touch came at 0.1 s, so its own burst would
    // end near 0.35 s; being gone at 0.27 s shows that the first one removed the balloon.
    h.advance(0.07);  // 0.27 s after the first touch
    EXPECT_FALSE(layer->getChildByTag(tag));
    h.advance(0.5);  // the second burst ended with the balloon
    EXPECT_EQ(soundCount("bubble_burst.mp3"), 2);
    EXPECT_TRUE(layer->celebration.balloons().liveNumbers().empty());
}

TEST_F(CelebrationTest, TheBurstFramesFollowTheCelebrationsColour) {
    selectedBalloon = 1;
    layer->celebration.createNewBalloon();
    auto* b = balloonsNow().at(0);
    b->stopAllActions();
    b->setPosition(200, 200);
    layer->celebration.balloonTouch({200, 200});
    std::vector<std::string> seen;
    // Twenty frames are about 0.33 s, longer than the burst. The lookup by tag comes before b is
    // read, since b is no longer valid once the balloon is removed.
    for (int i = 0; i < 20; ++i) {
        h.frames(1);
        if (!layer->getChildByTag(balloons::tagOf(1))) break;
        // Each frame of the burst stays up for several screen frames, so only a change of picture
        // is noted.
        if (seen.empty() || seen.back() != b->pictureName()) seen.push_back(b->pictureName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"balloon1_1.png", "balloon1_2.png", "balloon1_3.png",
                                              "balloon1_4.png", "balloon1_5.png"}));
}

TEST_F(CelebrationTest, ABalloonReachingTheTopWhileBurstingIsRemovedThere) {
    layer->celebration.createNewBalloon();
    auto* b = balloonsNow().at(0);
    const int tag = b->getTag();
    // Wait until less than about 0.1 s of the rise is left, then touch.
    float last = b->getPosition().y;
    bool nearTop = false;
    for (int frame = 0; !nearTop && frame < 60 * 60; ++frame) {  // a rise lasts seconds
        h.frames(1);
        // Stops the test if the balloon has gone before the touch, so that b is not read after its
        // removal.
        ASSERT_TRUE(layer->getChildByTag(tag));
        const float y = b->getPosition().y;
        // y − last is the climb of one frame. Six such climbs, about 0.1 s, are shorter than the
        // burst: with a climb of 3 the loop ends when less than 18 is left.
        nearTop = 1024 - y < (y - last) * 6;
        last = y;
    }
    ASSERT_TRUE(nearTop) << "the balloon never came near the top in a minute";
    ASSERT_EQ(layer->celebration.balloonTouch(engine::headless::worldCentre(b)), b);
    // 0.2 s is more than the rest of the rise but less than the 0.25 s of a burst, so it is the
    // end of the rise that removed the balloon.
    h.advance(0.2);
    EXPECT_FALSE(layer->getChildByTag(tag));
    h.advance(0.5);
    EXPECT_EQ(soundCount("bubble_burst.mp3"), 1);
}

// The search walks only the balloons that exist, yet gives what a walk over every number from
// 1 to balloonCounter gives.
TEST_F(CelebrationTest, TheTouchSearchMatchesAWalkOverEveryNumber) {
    balloons::BalloonField& field = layer->celebration.balloons();
    std::uint32_t seed = 7;
    // A small generator with a fixed seed, apart from the game's own random source, so each run
    // repeats the same numbers. The unsigned arithmetic wraps by definition.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 300; ++i) {
        engine::Sprite* b = field.make("balloon1.png", 1, 1);
        b->setPosition(static_cast<float>(next() % 768), static_cast<float>(next() % 1024));
        // Of the four fates one removes through the field, one goes behind its back, and two leave
        // the balloon in place, so the numbers end up with gaps of both kinds.
        const std::uint32_t fate = next() % 4;
        if (fate == 0) field.remove(b);
        if (fate == 1) layer->removeChild(b);  // gone without the field being told
    }
    h.frames(1);
    for (int i = 0; i < 500; ++i) {
        const engine::Vec2 p{static_cast<float>(next() % 768), static_cast<float>(next() % 1024)};
        engine::Node* expected = nullptr;
        // The plain walk stops at the lowest number that contains the point. That is the oldest
        // balloon, the rule the faster search has to reproduce.
        for (int k = 1; k <= balloonCounter && !expected; ++k) {
            engine::Node* n = layer->getChildByTag(balloons::tagOf(k));
            if (n && n->getBoundingBox().containsPoint(p)) expected = n;
        }
        ASSERT_EQ(field.balloonAt(p), expected) << p.x << ", " << p.y;
    }
}

// ---- Particle bursts -----------------------------------------------------------------------

TEST_F(CelebrationTest, CorrectDropAndBoardBursts) {
    engine::ParticleSystem* drop = layer->celebration.correctDropBurst({120, 340});
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->getParent(), layer);
    EXPECT_EQ(drop->getLocalZOrder(), 1002);
    EXPECT_EQ(drop->getPosition(), (engine::Vec2{120, 340}));
    EXPECT_DOUBLE_EQ(drop->config().duration, 0.3);
    EXPECT_EQ(h.soundsPlayed(), (std::vector<std::string>{"rightShape.mp3"}));

    auto board = engine::Sprite::create("Main_in_penal_1.png");
    board->setPosition(405, 443);
    engine::Sprite* boardRaw = layer->add(std::move(board), 7);
    engine::ParticleSystem* burst = layer->celebration.boardBurst(*boardRaw);
    // The board was added at z 7 and the burst lies one above it, at the board's own position.
    EXPECT_EQ(burst->getLocalZOrder(), 8);
    EXPECT_EQ(burst->getPosition(), (engine::Vec2{405, 443}));
    EXPECT_DOUBLE_EQ(burst->config().duration, 0.3);
    EXPECT_EQ(h.soundsPlayed().size(), 1u) << "the board burst is silent";
    // Both stay in the layer after they finish.
    h.advance(5);
    // The bursts last 0.3 s, yet 5 s later both still have their parent: a finished burst does not
    // remove itself, so the pointers stay usable here.
    EXPECT_EQ(drop->getParent(), layer);
    EXPECT_EQ(burst->getParent(), layer);
}

}  // namespace
