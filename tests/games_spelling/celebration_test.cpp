// Completing the words: the word wave, the celebration once both are complete, empty words,
// balloons that answer touches only while celebrating, and the back key cutting it short.

#include "engine/action.h"
#include "spelling_fixture.h"

namespace spelling_test {
namespace {

using engine::Sprite;

const Codes kCat{3, 1, 20, 0, 0, 0, 0};
const Codes kFrog{6, 18, 15, 7, 0, 0, 0};
const Codes kEmpty{0, 0, 0, 0, 0, 0, 0};
const std::map<int, Item> kItems = {{1, {kCat, kFrog}}, {2, {kEmpty, kCat}}, {3, {kEmpty, kEmpty}}};

// Balloons come every 0.5 s from 2.5 s to 15 s after the celebration starts; the one due at
// the very moment the stream stops may or may not make it.
constexpr int kMostBalloonsPerCelebration = 26;

TEST_F(SpellingTest, CompletedWordWavesLeftToRight) {
    start(1, kItems);
    Spalling_level& s = screen();
    completeWord(true);
    // The last drop was 0.8 s ago: slot k shrinks from k × 0.2 s and is back by k × 0.2 + 0.4 s.
    EXPECT_EQ(s.celebrationState, 0);
    h().advance(1.2);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_NEAR(s.upperSlots[k]->getScaleX(), 1.0f, 1e-4) << k;
        EXPECT_NEAR(s.upperTiles[k]->getScaleX(), 1.0f, 1e-4) << k;
        EXPECT_NEAR(s.lowerSlots[k]->getScaleX(), 1.0f, 1e-4) << k;
    }

    start(1, kItems);
    Spalling_level& t = screen();
    dragTo(t.upperTiles[1], centre(t.upperSlots[1]));
    h().advance(0.8);
    dragTo(t.upperTiles[2], centre(t.upperSlots[2]));
    h().advance(0.8);
    dragTo(t.upperTiles[3], centre(t.upperSlots[3]));
    h().advance(0.3);  // slot 1 is shrinking, slot 3 not yet
    EXPECT_LT(t.upperSlots[1]->getScaleX(), 1.0f);
    EXPECT_NEAR(t.upperSlots[3]->getScaleX(), 1.0f, 1e-4);
    EXPECT_NEAR(t.lowerSlots[1]->getScaleX(), 1.0f, 1e-4);
}

TEST_F(SpellingTest, BothWordsCompleteCelebrateOnceHalfASecondLater) {
    start(1, kItems);
    Spalling_level& s = screen();
    completeWord(true);
    EXPECT_EQ(s.celebrationState, 0);

    // The last lower tile completes the item.
    Sprite* last = nullptr;
    for (int j = 1; j <= 7; ++j) {
        if (s.lowerTiles[j]->getOpacity() == 255) last = s.lowerTiles[j];
    }
    ASSERT_NE(last, nullptr);
    for (int j = 1; j <= 7; ++j) {
        Sprite* tile = s.lowerTiles[j];
        if (tile->getOpacity() != 255 || tile == last) continue;
        dragTo(tile, centre(s.lowerSlots[openSlotFor(s.lowerSlots, tile)]));
        h().advance(0.8);
    }
    EXPECT_EQ(s.celebrationState, 0);
    dragTo(last, centre(s.lowerSlots[openSlotFor(s.lowerSlots, last)]));
    EXPECT_EQ(s.celebrationState, 100);
    h().advance(0.3);
    EXPECT_LT(s.lowerSlots[1]->getScaleX(), 1.0f);  // the wave starts at once

    // showRightShapeParticles at 0.5 s, so the first balloon at 3.0 s.
    h().advance(2.6);
    EXPECT_EQ(balloonCounter, 0);
    h().advance(0.2);
    EXPECT_EQ(balloonCounter, 1);
    h().advance(20);
    EXPECT_GE(balloonCounter, kMostBalloonsPerCelebration - 1);
    EXPECT_LE(balloonCounter, kMostBalloonsPerCelebration);
    EXPECT_EQ(s.celebrationState, 100);
}

TEST_F(SpellingTest, EmptyWordsCountAsComplete) {
    start(2, kItems);  // the upper word has no letter
    Spalling_level& s = screen();
    EXPECT_EQ(s.upperCount, 0);
    completeWord(false);
    EXPECT_EQ(s.celebrationState, 100);

    start(3, kItems);  // neither word has a letter
    Spalling_level& t = screen();
    EXPECT_EQ(t.upperCount + t.lowerCount, 0);
    h().tap(Vec2{384, 600});
    h().advance(20);
    EXPECT_EQ(t.celebrationState, 0);
    EXPECT_EQ(balloonCounter, 0);
}

// A balloon under the touch bursts only while the screen celebrates, and the same touch still
// reaches the controls below it.
TEST_F(SpellingTest, BalloonsAnswerTouchesOnlyWhileCelebrating) {
    start(1, kItems);
    Spalling_level& s = screen();
    s.createNewBalloon();
    auto* balloon = static_cast<Sprite*>(s.getChildByTag(9000000 + balloonCounter));
    ASSERT_NE(balloon, nullptr);
    balloon->stopAllActions();
    balloon->setPosition(centre(s.upperSoundButton));

    h().tap(centre(s.upperSoundButton));
    EXPECT_EQ(h().soundsPlayed(), std::vector<std::string>{"button_more.mp3"});
    h().advance(2.1);

    h().clearTrace();
    s.celebrationState = 100;
    h().tap(centre(s.upperSoundButton));
    EXPECT_EQ(h().soundsPlayed(),
              (std::vector<std::string>{"bubble_burst.mp3", "button_more.mp3"}));
    h().advance(0.3);
    EXPECT_EQ(s.getChildByTag(9000000 + balloonCounter), nullptr);
}

TEST_F(SpellingTest, BackKeyDuringTheFirstTwoSecondsCancelsTheBalloons) {
    start(2, kItems);
    Spalling_level& s = screen();
    completeWord(false);
    ASSERT_EQ(s.celebrationState, 100);
    h().advance(0.5);  // 1.3 s after the last drop: the celebration's steps are pending
    h().keyRelease();
    h().advance(20);
    EXPECT_TRUE(isEndPopShow);
    EXPECT_EQ(balloonCounter, 0);
}

}  // namespace
}  // namespace spelling_test
