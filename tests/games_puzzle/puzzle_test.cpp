// The puzzle screen: creation, stepping, grab / drag / drop, the solved puzzle, the back key and
// levels the data file gets wrong.

#include "games/Puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/headless/harness.h"
#include "engine/particle_system.h"
#include "engine/platform.h"
#include "engine/sprite.h"
#include "tests/games_puzzle/puzzle_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/scripted_random.h"

namespace {

using engine::headless::worldCentre;
using puzzle_test::kPlaces;
using puzzle_test::PuzzleTest;

engine::Vec2 place(int p) {
    return {static_cast<float>(kPlaces[p - 1].first), static_cast<float>(kPlaces[p - 1].second)};
}

bool isPermutation(const int* order, int n) {
    std::vector<int> v(order + 1, order + 1 + n);
    std::sort(v.begin(), v.end());
    for (int i = 0; i < n; ++i)
        if (v[i] != i + 1) return false;
    return true;
}

// ---- Creation ----------------------------------------------------------------------------

TEST_F(PuzzleTest, PiecesFlyIntoTheShuffledTrayOfTheirCount) {
    struct Case {
        int level;
        std::vector<float> trayX;
    };
    const Case cases[] = {
        {1, {115, 295, 475, 655}},
        {2, {80, 240, 400, 560, 720}},
        {3, {80, 200, 320, 440, 560, 680}},
        // Counts without a designed layout are spread evenly over the width.
        {4,
         {768 / 14.0f, 3 * 768 / 14.0f, 5 * 768 / 14.0f, 7 * 768 / 14.0f, 9 * 768 / 14.0f,
          11 * 768 / 14.0f, 13 * 768 / 14.0f}},
        {5, {384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Puzzle* puzzle = open(c.level);
        ASSERT_TRUE(puzzle);
        const int n = static_cast<int>(c.trayX.size());
        ASSERT_EQ(puzzle->pieceCount, n);
        ASSERT_TRUE(isPermutation(puzzle->trayOrder, n));
        for (int k = 1; k <= n; ++k) {
            EXPECT_FLOAT_EQ(puzzle->trayPos[k].x, c.trayX[k - 1]);
            EXPECT_FLOAT_EQ(puzzle->trayPos[k].y, 67);
            EXPECT_FLOAT_EQ(puzzle->startPos[k].x, c.trayX[k - 1]);
            EXPECT_FLOAT_EQ(puzzle->startPos[k].y, -267);
        }
        for (int p = 1; p <= n; ++p) {
            EXPECT_EQ(puzzle->targetPos[p], place(p));
            EXPECT_EQ(puzzle->trayPieces[p]->getPosition(), puzzle->startPos[puzzle->trayOrder[p]]);
            EXPECT_EQ(puzzle->targetMarks[p]->getPosition(), place(p));
            EXPECT_FLOAT_EQ(puzzle->targetMarks[p]->getScaleX(), 0.5f);
            EXPECT_EQ(puzzle->targetMarks[p]->getLocalZOrder(), -100);
            EXPECT_FLOAT_EQ(puzzle->trayPieces[p]->getScaleX(), 0.4f);
            EXPECT_EQ(puzzle->placedPieces[p]->getPosition(), (engine::Vec2{-10000, -10000}));
            const std::string picture =
                "main_text_" + std::to_string(c.level) + "_" + std::to_string(p) + ".png";
            EXPECT_EQ(puzzle->trayPieces[p]->pictureName(), picture);
        }
        // Piece p waits p × 0.2 s, then flies for 0.5 s.
        harness->advance(0.15);
        EXPECT_EQ(puzzle->trayPieces[1]->getPosition(), puzzle->startPos[puzzle->trayOrder[1]]);
        waitForTray();
        for (int p = 1; p <= n; ++p)
            EXPECT_EQ(puzzle->trayPieces[p]->getPosition(), puzzle->trayPos[puzzle->trayOrder[p]]);
    }
}

TEST_F(PuzzleTest, OpeningPlaysBothRecordingsAndDimsTheBoundControl) {
    struct Case {
        int level;
        int nextOpacity, backOpacity;
    };
    for (Case c : {Case{1, 255, 150}, Case{9, 255, 255}, Case{18, 150, 255}}) {
        SCOPED_TRACE(c.level);
        harness->clearTrace();
        Puzzle* puzzle = open(c.level);
        EXPECT_EQ(puzzle->nextButton->getOpacity(), c.nextOpacity);
        EXPECT_EQ(puzzle->backButton->getOpacity(), c.backOpacity);
        EXPECT_EQ(puzzle->boardSprite->pictureName(),
                  "Main_in_penal_" + std::to_string(c.level) + ".png");
        EXPECT_EQ(puzzle->captionSprite->pictureName(),
                  "Main_txt_in_penal_" + std::to_string(c.level) + ".png");
        const std::string first = "sound_1_" + std::to_string(c.level) + ".mp3";
        const std::string second = "sound_2_" + std::to_string(c.level) + ".mp3";
        EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{first}));
        harness->advance(1.4);
        EXPECT_EQ(soundCount(second), 0);
        harness->advance(0.2);
        EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{first, second}));
    }
}

TEST_F(PuzzleTest, TheTrayOrderIsDrawnAfreshAtEveryVisit) {
    std::set<std::vector<int>> orders;
    for (int visit = 0; visit < 12; ++visit) {
        Puzzle* puzzle = open(3);
        orders.insert({puzzle->trayOrder + 1, puzzle->trayOrder + 7});
    }
    EXPECT_GE(orders.size(), 6u);
}

// A fixed entry keeps its value through the fill (its draw is discarded), but the repeat test
// makes no exception for it: whichever of two equal entries has the higher index is cleared and
// redrawn, so the first occurrence survives.
TEST(PuzzleShuffle, RedrawsOnlyTheRepeatsAndTheFirstOccurrenceSurvives) {
    struct Case {
        const char* what;
        int fixedIndex, fixedValue;        // preset before the call
        std::vector<std::uint32_t> draws;  // raw draws; r = draw % 3 + 1
        std::vector<int> order;            // trayOrder[1..3] afterwards
        int lastDraw;
        std::size_t used;
    };
    const Case cases[] = {
        // Round 1: entry 1 takes 3, entry 2 keeps its fixed 2, entry 3 takes 2 (repeat of 2).
        // Round 2: only entry 3 takes its draw, 1.
        {"a later repeat of a fixed entry is redrawn", 2, 2, {2, 0, 1, 1, 1, 0}, {3, 2, 1}, 1, 6},
        // Round 1: entry 1 takes 3, entry 2 keeps 3 (a repeat of entry 1: cleared), entry 3
        // takes 1. Round 2: only entry 2 takes its draw, 2.
        {"a fixed entry repeating an earlier one is redrawn",
         2,
         3,
         {2, 1, 0, 0, 1, 2},
         {3, 2, 1},
         3,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSharedState();
        engine::headless::HeadlessBackend backend;
        auto random = std::make_unique<ScriptedRandom>();
        ScriptedRandom* draws = random.get();
        engine::EngineOptions options;
        options.searchPaths = {BT_ASSETS_DIR};
        options.random = std::move(random);
        engine::Engine engine(backend, std::move(options));
        auto puzzle = Puzzle::create();
        ASSERT_TRUE(puzzle);

        std::fill(std::begin(puzzle->trayOrder), std::end(puzzle->trayOrder), 0);
        std::fill(std::begin(puzzle->trayOrderSet), std::end(puzzle->trayOrderSet), false);
        puzzle->trayOrder[c.fixedIndex] = c.fixedValue;
        puzzle->trayOrderSet[c.fixedIndex] = true;
        draws->values.assign(c.draws.begin(), c.draws.end());
        draws->used = 0;
        puzzle->Rendome_number(3, 1);
        EXPECT_EQ(std::vector<int>(puzzle->trayOrder + 1, puzzle->trayOrder + 4), c.order);
        EXPECT_EQ(puzzle->lastDraw, c.lastDraw);
        EXPECT_EQ(draws->used, c.used) << "one draw per entry and round, fixed or not";
        EXPECT_EQ(puzzle->duplicateCount, 0);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(puzzle->trayOrderSet[i]);
        EXPECT_FALSE(puzzle->trayOrderSet[4]);
    }
}

// Whatever the draws, nine entries with one preset end as a permutation, and the preset value
// stays at its index unless an earlier entry took it.
TEST_F(PuzzleTest, TheShuffleOfNineEndsAsAPermutation) {
    Puzzle* puzzle = open(1);
    int kept = 0;
    for (int round = 0; round < 40; ++round) {
        for (int i = 1; i <= 9; ++i) {
            puzzle->trayOrder[i] = 0;
            puzzle->trayOrderSet[i] = false;
        }
        puzzle->trayOrder[3] = 7;
        puzzle->trayOrderSet[3] = true;
        puzzle->Rendome_number(9, 1);
        ASSERT_TRUE(isPermutation(puzzle->trayOrder, 9));
        const bool takenEarlier = puzzle->trayOrder[1] == 7 || puzzle->trayOrder[2] == 7;
        if (!takenEarlier) {
            EXPECT_EQ(puzzle->trayOrder[3], 7);
            ++kept;
        }
        EXPECT_EQ(puzzle->duplicateCount, 0);
        EXPECT_GE(puzzle->lastDraw, 1);
        EXPECT_LE(puzzle->lastDraw, 9);
    }
    EXPECT_GT(kept, 0);
}

// ---- Stepping ----------------------------------------------------------------------------

TEST_F(PuzzleTest, NextAndBackStepWithinOneToEighteen) {
    struct Case {
        int level;
        bool next;
        int after;  // puzzle_int after the press (unchanged: the control is dimmed)
    };
    const Case cases[] = {{5, true, 6},  {5, false, 4},  {17, true, 18},
                          {2, false, 1}, {18, true, 18}, {1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.next ? " next" : " back"));
        Puzzle* puzzle = open(c.level);
        harness->advance(2);
        harness->clearTrace();
        engine::Sprite* pressed = c.next ? puzzle->nextButton : puzzle->backButton;
        const engine::Vec2 at = worldCentre(pressed);
        harness->tap(at);
        EXPECT_EQ(puzzle_int, c.after);
        if (c.after == c.level) {
            EXPECT_TRUE(harness->soundsPlayed().empty());
            harness->advance(0.5);
            EXPECT_EQ(current(), puzzle) << "no new screen";
            continue;
        }
        EXPECT_EQ(harness->events("stop_sounds").size(), 1u);
        EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{"button-17.mp3"}));
        const bool atBound = c.after == 1 || c.after == 18;
        EXPECT_EQ(pressed->getOpacity(), atBound ? 150 : 255);
        EXPECT_EQ((c.next ? puzzle->backButton : puzzle->nextButton)->getOpacity(), 255);
        // A second press before the new screen does nothing.
        harness->tap(at);
        EXPECT_EQ(puzzle_int, c.after);
        harness->advance(0.3);
        Puzzle* fresh = current();
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh, puzzle);
        EXPECT_EQ(fresh->boardSprite->pictureName(),
                  "Main_in_penal_" + std::to_string(c.after) + ".png");
    }
}

// Next locks the screen until the new puzzle opens (0.4 s): a second press at 0.33 s, after the
// pulse's first half, does not step again, and the new puzzle takes a press at once.
TEST_F(PuzzleTest, NextStaysLockedUntilTheNewPuzzleOpens) {
    Puzzle* puzzle = open(5);
    harness->advance(2);
    const engine::Vec2 at = worldCentre(puzzle->nextButton);
    const double pressedAt = harness->now();
    harness->tap(at);
    harness->advance(0.33 - (harness->now() - pressedAt));
    harness->tap(at);
    EXPECT_EQ(puzzle_int, 6);
    EXPECT_EQ(current(), puzzle) << "still the puzzle that was pressed";
    harness->advance(0.45 - (harness->now() - pressedAt));
    Puzzle* fresh = current();
    ASSERT_NE(fresh, puzzle);
    harness->tap(worldCentre(fresh->nextButton));
    EXPECT_EQ(puzzle_int, 7) << "the new puzzle opens unlocked";
}

TEST_F(PuzzleTest, CaptionAndBoardReplayTheRecordingsBehindTheLock) {
    Puzzle* puzzle = open(4);
    harness->advance(2);
    harness->clearTrace();
    harness->tap(worldCentre(puzzle->captionSprite));
    harness->tap(worldCentre(puzzle->boardSprite));  // locked for 1 s
    EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{"sound_1_4.mp3"}));
    harness->advance(1);
    harness->tap(worldCentre(puzzle->boardSprite));
    EXPECT_EQ(harness->soundsPlayed(),
              (std::vector<std::string>{"sound_1_4.mp3", "sound_2_4.mp3"}));
}

// ---- Drops -------------------------------------------------------------------------------

TEST_F(PuzzleTest, ARightDropSnapsThePieceInWithABurst) {
    Puzzle* puzzle = open(1);
    waitForTray();
    harness->clearTrace();
    harness->drag(worldCentre(puzzle->trayPieces[2]), place(2) + engine::Vec2{10, -8}, 0.3);
    EXPECT_EQ(puzzle->placedCount, 1);
    EXPECT_EQ(puzzle->selectedPiece, 0);
    EXPECT_FALSE(puzzle->trayPieces[2]->isVisible());
    EXPECT_EQ(puzzle->placedPieces[2]->getLocalZOrder(), 10);
    ASSERT_TRUE(puzzle->dropParticles);
    EXPECT_EQ(puzzle->dropParticles->getPosition(), place(2));
    EXPECT_EQ(puzzle->dropParticles->getLocalZOrder(), 1002);
    EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{"arrow.mp3", "rightShape.mp3"}));
    harness->advance(0.25);
    EXPECT_EQ(puzzle->placedPieces[2]->getPosition(), place(2));
    EXPECT_FLOAT_EQ(puzzle->placedPieces[2]->getScaleX(), 1.0f);
}

TEST_F(PuzzleTest, AWrongDropFliesBackAndIsGrabbableAgainAfterHalfASecond) {
    struct Case {
        const char* what;
        engine::Vec2 to;
        int wrongSounds;
    };
    const Case cases[] = {{"on another piece's place", place(3), 1},
                          {"on empty background", {600, 950}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Puzzle* puzzle = open(1);
        waitForTray();
        harness->clearTrace();
        const engine::Vec2 slot = puzzle->trayPos[puzzle->trayOrder[1]];
        harness->drag(worldCentre(puzzle->trayPieces[1]), c.to, 0.3);
        EXPECT_EQ(puzzle->placedCount, 0);
        EXPECT_EQ(soundCount("wrongShape.mp3"), c.wrongSounds);
        EXPECT_EQ(soundCount("rightShape.mp3"), 0);
        EXPECT_FALSE(puzzle->trayPieces[1]->isVisible());
        harness->advance(0.52);
        EXPECT_TRUE(puzzle->trayPieces[1]->isVisible());
        EXPECT_EQ(puzzle->placedPieces[1]->getPosition(), slot);
        EXPECT_FLOAT_EQ(puzzle->placedPieces[1]->getScaleX(), 0.0f);
        // Grabbable again: the touch picks it up.
        harness->touchBegan(worldCentre(puzzle->trayPieces[1]));
        harness->frames(1);
        EXPECT_EQ(puzzle->selectedPiece, 1);
        EXPECT_EQ(soundCount("arrow.mp3"), 2);
        harness->touchEnded(worldCentre(puzzle->trayPieces[1]));
        harness->frames(1);
    }
}

// The drop point is the marker's box (the size of "Close_btn.png"), not the finger's point
// nor the dragged piece; the target is the piece at half size. Here the marker is 20 × 20 and
// the piece 64 × 64, so a drop is right while the centres are at most 10 + 16 apart per axis.
TEST_F(PuzzleTest, TheDropIsJudgedByTheMarkersBoxAgainstTheHalfSizeTarget) {
    ASSERT_TRUE(testpng::writeGrey(dir.path() + "/Close_btn.png", 20, 20));
    struct Case {
        engine::Vec2 offset;
        bool right;
    };
    const Case cases[] = {{{25, 0}, true},  {{27, 0}, false},  {{0, -25}, true},
                          {{0, 27}, false}, {{-25, 25}, true}, {{-27, 25}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y));
        Puzzle* puzzle = open(1);
        ASSERT_FLOAT_EQ(puzzle->dragMarker->getBoundingBox().size.width, 20);
        ASSERT_FLOAT_EQ(puzzle->targetMarks[1]->getBoundingBox().size.width, 32);
        waitForTray();
        harness->clearTrace();
        dragPiece(puzzle, 1, place(1) + c.offset);
        EXPECT_EQ(puzzle->dragMarker->getPosition(), place(1) + c.offset);
        EXPECT_EQ(puzzle->placedCount, c.right ? 1 : 0);
        EXPECT_EQ(soundCount("rightShape.mp3"), c.right ? 1 : 0);
        EXPECT_EQ(soundCount("wrongShape.mp3"), 0) << "near no other piece's place";
    }
}

// One touch runs three steps in turn: a control, else a grab, then (once solved) the balloons.
TEST_F(PuzzleTest, AControlPressPreventsAGrabAndTheLowestPieceWins) {
    Puzzle* puzzle = open(1);
    waitForTray();
    const engine::Vec2 caption = worldCentre(puzzle->captionSprite);
    puzzle->trayPieces[1]->setPosition(caption);
    harness->clearTrace();
    harness->tap(caption);
    EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{"sound_1_1.mp3"}));
    EXPECT_EQ(puzzle->selectedPiece, 0);
    harness->advance(1.1);

    const engine::Vec2 spot{600, 150};
    puzzle->trayPieces[3]->setPosition(spot);
    puzzle->trayPieces[2]->setPosition(spot);
    harness->touchBegan(spot);
    harness->frames(1);
    EXPECT_EQ(puzzle->selectedPiece, 2);
    EXPECT_EQ(soundCount("arrow.mp3"), 1);
    harness->touchEnded(spot);
    harness->frames(1);
}

// A touch that ends without a move is judged with the marker where the last drag left it.
TEST_F(PuzzleTest, ATouchWithoutAMoveIsJudgedWhereTheMarkerLastWas) {
    Puzzle* puzzle = open(1);
    waitForTray();
    // Marker still off the screen: a silent wrong drop, the tray piece never hidden.
    harness->tap(worldCentre(puzzle->trayPieces[1]));
    EXPECT_EQ(puzzle->placedCount, 0);
    EXPECT_TRUE(puzzle->trayPieces[1]->isVisible());
    EXPECT_EQ(soundCount("wrongShape.mp3"), 0);
    harness->advance(0.8);

    // Piece 1 dropped on piece 2's place leaves the marker there; a tap on piece 2 is right.
    dragPiece(puzzle, 1, place(2));
    EXPECT_EQ(soundCount("wrongShape.mp3"), 1);
    harness->clearTrace();
    harness->tap(worldCentre(puzzle->trayPieces[2]));
    EXPECT_EQ(puzzle->placedCount, 1);
    EXPECT_EQ(harness->soundsPlayed(), (std::vector<std::string>{"arrow.mp3", "rightShape.mp3"}));
    EXPECT_TRUE(puzzle->trayPieces[2]->isVisible()) << "never hidden, stays in the tray";
    harness->advance(0.25);
    EXPECT_EQ(puzzle->placedPieces[2]->getPosition(), place(2));
}

// A piece snapped in by such a touch leaves its tray copy in the tray; touching or dragging
// that copy again must neither count the piece twice nor pull it off its place.
TEST_F(PuzzleTest, APlacedPieceLeftInTheTrayCountsOnce) {
    Puzzle* puzzle = open(1);
    waitForTray();
    dragPiece(puzzle, 1, place(2));  // leaves the marker on piece 2's place
    harness->tap(worldCentre(puzzle->trayPieces[2]));
    ASSERT_EQ(puzzle->placedCount, 1);
    harness->advance(0.8);
    ASSERT_TRUE(puzzle->trayPieces[2]->isVisible());

    harness->clearTrace();
    harness->tap(worldCentre(puzzle->trayPieces[2]));
    harness->advance(0.8);
    harness->drag(worldCentre(puzzle->trayPieces[2]), {600, 950}, 0.3);
    harness->advance(0.8);
    EXPECT_EQ(puzzle->placedCount, 1);
    EXPECT_EQ(puzzle->selectedPiece, 0);
    EXPECT_TRUE(harness->soundsPlayed().empty()) << "no grab, no drop";
    EXPECT_EQ(puzzle->placedPieces[2]->getPosition(), place(2));
    EXPECT_FLOAT_EQ(puzzle->placedPieces[2]->getScaleX(), 1.0f);
    EXPECT_FALSE(puzzle->boardParticles) << "not solved";
}

// The screen reads the data file each time it is built: an edit shows at the next step.
TEST_F(PuzzleTest, AnEditToTheDataFileShowsAtTheNextStep) {
    Puzzle* puzzle = open(2);
    EXPECT_EQ(puzzle->pieceCount, 5);
    dir.write("GetData.plist",
              fixture::file(
                  {{"level_2_main", fixture::level({{10, 20}, {30, 40}, {50, 60}, {70, 80}})},
                   {"level_3_main", fixture::level({{11, 21}, {31, 41}, {51, 61}, {71, 81}})}}));
    harness->advance(2);
    harness->tap(worldCentre(puzzle->nextButton));
    harness->advance(0.5);
    puzzle = current();
    ASSERT_EQ(puzzle_int, 3);
    ASSERT_EQ(puzzle->pieceCount, 4);
    EXPECT_EQ(puzzle->targetPos[4], (engine::Vec2{71, 81}));
    harness->advance(2);
    harness->tap(worldCentre(puzzle->backButton));
    harness->advance(0.5);
    puzzle = current();
    ASSERT_EQ(puzzle->pieceCount, 4) << "level 2 as edited";
    EXPECT_EQ(puzzle->targetPos[1], (engine::Vec2{10, 20}));
}

TEST_F(PuzzleTest, AGrabLocksForSevenTenthsOfASecondEvenWhileHeld) {
    Puzzle* puzzle = open(1);
    waitForTray();
    harness->touchBegan(worldCentre(puzzle->trayPieces[1]));
    harness->advance(0.6);
    EXPECT_TRUE(puzzle->touchLocked);
    harness->advance(0.15);
    EXPECT_FALSE(puzzle->touchLocked);
    harness->touchEnded(worldCentre(puzzle->trayPieces[1]));
    harness->frames(1);
}

// ---- Solved ------------------------------------------------------------------------------

class SolvedPuzzleTest : public PuzzleTest {
  protected:
    /// Places every piece but the last, then drops the last one; returns at the last drop.
    Puzzle* solveLevel(int level) {
        Puzzle* puzzle = open(level);
        waitForTray();
        for (int p = 1; p < puzzle->pieceCount; ++p) dragPiece(puzzle, p, puzzle->targetPos[p]);
        const int last = puzzle->pieceCount;
        harness->drag(worldCentre(puzzle->trayPieces[last]), puzzle->targetPos[last], 0.3);
        return puzzle;
    }
};

TEST_F(SolvedPuzzleTest, TheLastDropSpinsThePiecesAwayShowsThePictureAndCelebrates) {
    Puzzle* puzzle = solveLevel(2);
    ASSERT_EQ(puzzle->placedCount, 5);
    ASSERT_TRUE(puzzle->boardParticles);
    EXPECT_EQ(puzzle->boardParticles->getPosition(), puzzle->boardSprite->getPosition());
    EXPECT_EQ(puzzle->boardParticles->getLocalZOrder(), 2);
    harness->advance(0.45);
    EXPECT_EQ(puzzle->placedPieces[1]->getLocalZOrder(), 10);
    harness->advance(0.1);  // last_effect at 0.5 s
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(puzzle->placedPieces[p]->getLocalZOrder(), -1);
    harness->advance(0.6);
    for (int p = 1; p <= 5; ++p) {
        EXPECT_FLOAT_EQ(puzzle->placedPieces[p]->getScaleX(), 0.0f);
        EXPECT_FLOAT_EQ(std::fmod(puzzle->placedPieces[p]->getRotation(), 360.0f), 0.0f);
    }
    EXPECT_EQ(puzzle->boardSprite->pictureName(), "Main_in_penal-org_2.png");
    EXPECT_EQ(balloonCounter, 0);
    harness->advance(1.5);  // 2.65 s after the last drop
    EXPECT_EQ(balloonCounter, 1);
}

TEST_F(SolvedPuzzleTest, OnceSolvedTheBoardIsSilentTheCaptionIsNotAndBalloonsBurst) {
    Puzzle* puzzle = solveLevel(1);
    harness->advance(6);
    harness->clearTrace();
    harness->tap(worldCentre(puzzle->boardSprite));
    harness->advance(1.1);
    EXPECT_EQ(soundCount("sound_2_1.mp3"), 0) << "board sound off once solved";
    harness->tap(worldCentre(puzzle->captionSprite));
    EXPECT_EQ(soundCount("sound_1_1.mp3"), 1);
    harness->advance(1.1);

    // The oldest balloon on screen, touched through the screen's handler.
    engine::Node* balloon = nullptr;
    for (int k = 1; k <= balloonCounter && !balloon; ++k)
        balloon = puzzle->getChildByTag(9000000 + k);
    ASSERT_TRUE(balloon);
    const int tag = balloon->getTag();
    harness->clearTrace();
    harness->touchBegan(worldCentre(balloon));
    harness->frames(1);
    EXPECT_EQ(soundCount("bubble_burst.mp3"), 1);
    harness->touchEnded(worldCentre(balloon));
    harness->advance(0.3);
    EXPECT_FALSE(puzzle->getChildByTag(tag));
}

// The balloon step does not look at the lock: a balloon over a control is burst by the same
// touch that presses the control.
TEST_F(SolvedPuzzleTest, ABalloonOverTheCaptionBurstsAsTheCaptionPlays) {
    Puzzle* puzzle = solveLevel(3);
    harness->advance(4);
    engine::Node* balloon = nullptr;
    for (int k = 1; k <= balloonCounter && !balloon; ++k)
        balloon = puzzle->getChildByTag(9000000 + k);
    ASSERT_TRUE(balloon);
    const int tag = balloon->getTag();
    balloon->stopAllActions();
    const engine::Vec2 caption = worldCentre(puzzle->captionSprite);
    balloon->setPosition(caption);
    harness->clearTrace();
    harness->touchBegan(caption);
    harness->frames(1);
    EXPECT_EQ(harness->soundsPlayed(),
              (std::vector<std::string>{"sound_1_3.mp3", "bubble_burst.mp3"}));
    harness->touchEnded(caption);
    harness->advance(0.3);
    EXPECT_FALSE(puzzle->getChildByTag(tag)) << "burst and removed";
}

TEST_F(SolvedPuzzleTest, TheBackKeyInTheFirstFifteenSecondsCancelsThePendingSteps) {
    struct Case {
        double keyAt;  // seconds after the last drop
        bool balloonsKeepComing;
    };
    for (Case c : {Case{1.0, false}, Case{6.0, true}}) {
        SCOPED_TRACE(c.keyAt);
        resetSharedState();
        Puzzle* puzzle = solveLevel(1);
        harness->advance(c.keyAt);
        harness->keyRelease();
        harness->frames(1);
        EXPECT_TRUE(isEndPopShow);
        const int before = balloonCounter;
        harness->advance(20);  // well past 15 s
        if (c.balloonsKeepComing)
            EXPECT_GE(balloonCounter, before + 39);
        else
            EXPECT_EQ(balloonCounter, 0);
        EXPECT_EQ(current(), puzzle);
        isEndPopShow = false;
    }
}

// ---- Levels the data file gets wrong ------------------------------------------------------

TEST_F(PuzzleTest, MoreThanNinePiecesOpensWithoutPieces) {
    Puzzle* puzzle = open(6);
    ASSERT_TRUE(puzzle);
    EXPECT_EQ(puzzle->pieceCount, 0);
    EXPECT_EQ(levelDataErrors().size(), 1u);
    EXPECT_TRUE(puzzle->boardSprite);
    EXPECT_TRUE(puzzle->nextButton);
    EXPECT_FALSE(engine::headless::findPicture(puzzle, "main_text_6_1.png"));
    // The screen still steps on.
    harness->advance(2);
    harness->tap(worldCentre(puzzle->backButton));
    harness->advance(0.5);
    EXPECT_EQ(current()->pieceCount, 1);
}

TEST_F(PuzzleTest, AMissingPieceEntryLeavesThatPieceOutAndTheRestSolvable) {
    Puzzle* puzzle = open(7);
    EXPECT_EQ(puzzle->pieceCount, 3);
    ASSERT_EQ(levelDataErrors().size(), 1u);
    EXPECT_NE(levelDataErrors()[0].find("piece entry \"3\""), std::string::npos);
    EXPECT_FALSE(puzzle->trayPieces[3]);
    EXPECT_FALSE(engine::headless::findPicture(puzzle, "main_text_7_3.png"));
    waitForTray();
    dragPiece(puzzle, 1, puzzle->targetPos[1]);
    harness->drag(worldCentre(puzzle->trayPieces[2]), puzzle->targetPos[2], 0.3);
    EXPECT_EQ(puzzle->placedCount, puzzle->pieceCount);
    EXPECT_TRUE(puzzle->boardParticles) << "celebrates with the pieces it has";
}

class PuzzleWithoutDataTest : public PuzzleTest {
  protected:
    PuzzleWithoutDataTest() : PuzzleTest(false) {}
};

TEST_F(PuzzleWithoutDataTest, AMissingDataFileOpensTheScreenWithoutPieces) {
    Puzzle* puzzle = open(3);
    ASSERT_TRUE(puzzle);
    EXPECT_EQ(puzzle->pieceCount, 0);
    ASSERT_EQ(levelDataErrors().size(), 1u);
    EXPECT_NE(levelDataErrors()[0].find("GetData.plist"), std::string::npos);
    EXPECT_TRUE(puzzle->boardSprite);
    harness->tap(worldCentre(puzzle->captionSprite));
    EXPECT_EQ(soundCount("sound_1_3.mp3"), 2);
}

}  // namespace
