// Lifting, dragging and dropping tiles: right, wrong and sent home; the locks after a drop;
// the exit popup; cancelled touches.

#include "engine/particle_system.h"
#include "spelling_fixture.h"

namespace spelling_test {
namespace {

using engine::Sprite;

const Codes kCat{3, 1, 20, 0, 0, 0, 0};
const Codes kFrog{6, 18, 15, 7, 0, 0, 0};
// Letter 5 twice, at positions 1 and 3.
const Codes kEye{5, 25, 5, 0, 0, 0, 0};
// Begins with the same letter as kEye.
const Codes kEx{5, 24, 0, 0, 0, 0, 0};

const std::map<int, Item> kItems = {{1, {kCat, kFrog}}, {2, {kEye, kEx}}};

TEST_F(SpellingTest, RightDropSnapsTheTileIntoItsSlot) {
    start(1, kItems);
    Spalling_level& s = screen();
    Sprite* tile = s.upperTiles[2];
    Sprite* slot = s.upperSlots[2];

    h().touchBegan(centre(tile));
    h().frames(1);
    EXPECT_EQ(s.liftedUpper, 2);
    EXPECT_TRUE(s.touchLocked);
    EXPECT_FALSE(s.dropPending);
    const Vec2 over = centre(slot) + Vec2{7, -5};
    h().touchMoved(over);
    h().frames(1);
    EXPECT_EQ(tile->getPosition(), over);
    h().touchEnded(over);
    h().frames(1);

    EXPECT_EQ(h().soundsPlayed(), (std::vector<std::string>{"arrow.mp3", "rightShape.mp3"}));
    EXPECT_EQ(s.upperPlaced, 1);
    EXPECT_EQ(s.liftedUpper, 0);
    EXPECT_TRUE(s.dropPending);
    EXPECT_EQ(tile->getOpacity(), 254);
    EXPECT_EQ(slot->getOpacity(), 254);
    ASSERT_NE(s.dropParticles, nullptr);
    EXPECT_EQ(s.dropParticles->getParent(), &s);
    EXPECT_EQ(s.dropParticles->getPosition(), s.upperSlotPos[2]);
    EXPECT_EQ(s.dropParticles->getLocalZOrder(), 1002);

    h().advance(0.25);
    EXPECT_TRUE(isAt(tile, s.upperSlotPos[2]));
    EXPECT_NEAR(tile->getScaleX(), 0.8f, 1e-4);

    // A placed tile stays put.
    h().advance(0.5);
    h().drag(centre(tile), Vec2{384, 600}, 0.1);
    EXPECT_TRUE(isAt(tile, s.upperSlotPos[2]));
    EXPECT_EQ(timesPlayed("arrow.mp3"), 1);
}

// Whatever the way a drop goes wrong, the tile goes home in 0.5 s; only a drop over a slot of
// its own word is answered with a sound.
TEST_F(SpellingTest, DropsThatDoNotFitGoHome) {
    struct Case {
        const char* what;
        int item;
        bool upper;  // the tile's word
        int tile;
        bool setUpFilledSlot;  // first place upper tile 1 into upper slot 1
        Vec2 (*target)(Spalling_level&);
        bool wrongSound;
    };
    const Case cases[] = {
        {"slot needs another letter", 1, true, 2, false,
         [](Spalling_level& s) { return centre(s.upperSlots[1]); }, true},
        {"invisible slot", 1, true, 1, false,
         [](Spalling_level& s) { return centre(s.upperSlots[5]); }, true},
        {"filled slot of the same letter", 2, true, 3, true,
         [](Spalling_level& s) { return centre(s.upperSlots[1]); }, true},
        {"other word's slot of the same letter", 2, true, 1, false,
         [](Spalling_level& s) { return centre(s.lowerSlots[1]); }, false},
        {"lower tile over the upper word", 1, false, 1, false,
         [](Spalling_level& s) { return centre(s.upperSlots[1]); }, false},
        // The same for the lower word: it goes back to its own home spot, not the upper word's.
        {"lower slot needs another letter", 1, false, 2, false,
         [](Spalling_level& s) { return centre(s.lowerSlots[1]); }, true},
        {"invisible lower slot", 1, false, 1, false,
         [](Spalling_level& s) { return centre(s.lowerSlots[5]); }, true},
        {"upper word's slot of the same letter", 2, false, 1, false,
         [](Spalling_level& s) { return centre(s.upperSlots[1]); }, false},
        {"empty background", 1, true, 1, false,
         [](Spalling_level&) {
             return Vec2{384, 600};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.item, kItems);
        Spalling_level& s = screen();
        if (c.setUpFilledSlot) {
            dragTo(s.upperTiles[1], centre(s.upperSlots[1]));
            h().advance(0.8);
            ASSERT_EQ(s.upperSlots[1]->getOpacity(), 254);
        }
        h().clearTrace();
        Sprite* tile = c.upper ? s.upperTiles[c.tile] : s.lowerTiles[c.tile];
        const Vec2 home = (c.upper ? s.upperHomePos : s.lowerHomePos)[s.tileOrder[c.tile]];
        ASSERT_EQ(tile->getPosition(), home);
        const int placedBefore = s.upperPlaced + s.lowerPlaced;

        dragTo(tile, c.target(s));
        std::vector<std::string> expected{"arrow.mp3"};
        if (c.wrongSound) expected.push_back("wrongShape.mp3");
        EXPECT_EQ(h().soundsPlayed(), expected);
        EXPECT_EQ(s.liftedUpper + s.liftedLower, 0);
        // A wrong drop is answered but not settled; a tile sent home settles the release.
        EXPECT_EQ(s.dropPending, !c.wrongSound);
        EXPECT_NE(tile->getPosition(), home);
        h().advance(0.25);
        EXPECT_NE(tile->getPosition(), home);
        h().advance(0.3);
        EXPECT_TRUE(isAt(tile, home));
        EXPECT_EQ(tile->getOpacity(), 255);
        EXPECT_EQ(s.upperPlaced + s.lowerPlaced, placedBefore);
        h().advance(0.2);
        EXPECT_FALSE(s.touchLocked);
    }
}

// Where a tile overlaps two slots, the lower-numbered one alone decides.
TEST_F(SpellingTest, TileOverTwoSlotsIsJudgedByTheFirst) {
    struct Case {
        int tile;  // of "kEye": 1 carries letter 5 (slot 1's letter), 2 letter 25 (slot 2's)
        bool right;
    };
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.tile);
        start(2, kItems);
        Spalling_level& s = screen();
        Sprite* tile = s.upperTiles[c.tile];
        const engine::Rect first = s.upperSlots[1]->getBoundingBox();
        const engine::Rect second = s.upperSlots[2]->getBoundingBox();
        const float width = tile->getBoundingBox().size.width;
        ASSERT_GE(first.maxX() - 1 + width, second.minX()) << "tiles too narrow to straddle";
        // The tile's left edge just inside the first slot, its right edge in the second.
        const Vec2 straddle{first.maxX() - 1 + width / 2, first.midY()};

        dragTo(tile, straddle);
        EXPECT_EQ(timesPlayed("rightShape.mp3"), c.right ? 1 : 0);
        EXPECT_EQ(timesPlayed("wrongShape.mp3"), c.right ? 0 : 1);
        EXPECT_EQ(s.upperSlots[1]->getOpacity(), c.right ? 254 : 255);
        EXPECT_EQ(s.upperSlots[2]->getOpacity(), 255);
        h().advance(0.6);
        EXPECT_TRUE(isAt(tile, c.right ? s.upperSlotPos[1] : s.upperHomePos[s.tileOrder[c.tile]]));
    }
}

TEST_F(SpellingTest, RepeatedLetterTakesEitherTile) {
    start(2, kItems);
    Spalling_level& s = screen();
    dragTo(s.upperTiles[3], centre(s.upperSlots[1]));
    h().advance(0.8);
    dragTo(s.upperTiles[1], centre(s.upperSlots[3]));
    h().advance(0.8);
    EXPECT_EQ(timesPlayed("rightShape.mp3"), 2);
    EXPECT_EQ(s.upperPlaced, 2);
    EXPECT_TRUE(isAt(s.upperTiles[3], s.upperSlotPos[1]));
    EXPECT_TRUE(isAt(s.upperTiles[1], s.upperSlotPos[3]));
}

TEST_F(SpellingTest, NothingRespondsForAMomentAfterADrop) {
    start(1, kItems);
    Spalling_level& s = screen();
    dragTo(s.upperTiles[1], Vec2{384, 600});  // sent home
    h().advance(0.55);
    h().tap(centre(s.upperSoundButton));
    h().touchBegan(centre(s.lowerTiles[1]));
    h().frames(1);
    EXPECT_EQ(s.liftedLower, 0);
    h().touchEnded(centre(s.lowerTiles[1]));
    h().frames(1);
    EXPECT_EQ(timesPlayed("button_more.mp3"), 0);
    EXPECT_EQ(timesPlayed("arrow.mp3"), 1);

    h().advance(0.1);  // past 0.7 s
    h().touchBegan(centre(s.lowerTiles[1]));
    h().frames(1);
    EXPECT_EQ(s.liftedLower, 1);
}

TEST_F(SpellingTest, LiftedTileIsStillJudgedWhileTheExitPopupShows) {
    start(1, kItems);
    Spalling_level& s = screen();
    h().touchBegan(centre(s.upperTiles[1]));
    h().frames(1);
    h().keyRelease();
    h().frames(1);
    ASSERT_TRUE(isEndPopShow);
    h().touchMoved(centre(s.upperSlots[1]));
    h().frames(1);
    h().touchEnded(centre(s.upperSlots[1]));
    h().frames(1);
    EXPECT_EQ(s.upperPlaced, 1);
    EXPECT_EQ(timesPlayed("rightShape.mp3"), 1);

    h().advance(1.0);
    EXPECT_FALSE(s.touchLocked);
    h().touchBegan(centre(s.upperTiles[2]));
    h().frames(1);
    EXPECT_EQ(s.liftedUpper, 0);
    EXPECT_EQ(timesPlayed("arrow.mp3"), 1);
}

// A cancelled touch ends the drag where the tile was last moved, wherever the cancel itself
// is reported; the screen does not stay locked.
TEST_F(SpellingTest, CancelledTouchEndsTheDrag) {
    struct Case {
        const char* what;
        bool overItsSlot;
    };
    for (const Case c : {Case{"over its slot", true}, Case{"over the background", false}}) {
        SCOPED_TRACE(c.what);
        start(1, kItems);
        Spalling_level& s = screen();
        Sprite* tile = s.lowerTiles[2];
        const Vec2 home = tile->getPosition();
        const Vec2 to = c.overItsSlot ? centre(s.lowerSlots[2]) : Vec2{384, 600};
        h().touchBegan(centre(tile));
        h().frames(1);
        h().touchMoved(to);
        h().frames(1);
        h().touchCancelled(Vec2{0, 0});
        h().frames(1);
        EXPECT_EQ(s.liftedLower, 0);
        EXPECT_EQ(s.lowerPlaced, c.overItsSlot ? 1 : 0);
        EXPECT_EQ(timesPlayed("rightShape.mp3"), c.overItsSlot ? 1 : 0);
        h().advance(0.75);
        EXPECT_TRUE(isAt(tile, c.overItsSlot ? s.lowerSlotPos[2] : home));
        EXPECT_FALSE(s.touchLocked);
        dragTo(s.lowerTiles[1], centre(s.lowerSlots[1]));
        EXPECT_EQ(s.lowerPlaced, c.overItsSlot ? 2 : 1);
    }
}

}  // namespace
}  // namespace spelling_test
