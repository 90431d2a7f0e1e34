// A scripted run through all nine items of the bundled level data: every tile is dragged to a
// slot that needs its letter, each item celebrates, and next leads to the following item.

#include "app/game_constants.h"
#include "spelling_fixture.h"

namespace spelling_test {
namespace {

TEST_F(SpellingTest, ScriptedRunCompletesAllNineItems) {
    startBundled(1, 20261223);
    int letters = 0;
    for (int item = 1; item <= kSpellingItemCount; ++item) {
        SCOPED_TRACE(item);
        Spalling_level& s = screen();
        ASSERT_EQ(splling_int, item);
        ASSERT_GT(s.upperCount, 0);
        ASSERT_GT(s.lowerCount, 0);
        letters += s.upperCount + s.lowerCount;

        completeWord(true);
        completeWord(false);
        EXPECT_EQ(s.upperPlaced, s.upperCount);
        EXPECT_EQ(s.lowerPlaced, s.lowerCount);
        EXPECT_EQ(s.celebrationState, 100);

        // Let some balloons rise, then go on while they are in the air.
        const int balloonsBefore = balloonCounter;
        h().advance(3.0);
        EXPECT_GT(balloonCounter, balloonsBefore);
        if (item < kSpellingItemCount) {
            h().tap(centre(s.nextButton));
            h().advance(0.5);
            ASSERT_NE(&screen(), &s);
        }
    }
    EXPECT_EQ(timesPlayed("rightShape.mp3"), letters);
    EXPECT_EQ(timesPlayed("wrongShape.mp3"), 0);
    EXPECT_EQ(timesPlayed("arrow.mp3"), letters);
    EXPECT_EQ(h().events("scene").size(), std::size_t{kSpellingItemCount});
    EXPECT_EQ(screen().nextButton->getOpacity(), 150);
    // Every picture and sound the screen names ships in the bundled pack.
    EXPECT_EQ(h().errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace spelling_test
