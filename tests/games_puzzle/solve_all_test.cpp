// A scripted run over the bundled pack: every one of the 18 puzzles is solved by dragging each
// piece from its tray slot to the place the data file gives, and reaches the celebration; the
// next control leads from each puzzle to the following one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/property_list.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "games/Puzzle.h"
#include "tests/support/screen_fixture.h"

namespace {

using engine::headless::worldCentre;

TEST(PuzzleScriptedRun, EveryBundledPuzzleIsSolvedAndCelebrated) {
    const std::string dataFile = std::string(BT_ASSETS_DIR) + "/GetData.plist";
    if (!std::filesystem::exists(dataFile)) GTEST_SKIP() << "no bundled GetData.plist yet";
    std::string error;
    auto data = engine::loadPropertyList(dataFile, error);
    ASSERT_TRUE(data) << error;
    const engine::PlistValue* image = data->find("Image");
    ASSERT_TRUE(image);

    resetSharedState();
    engine::headless::Harness h{bt_test::gameOptions()};
    for (int level = 1; level <= 18; ++level) {
        SCOPED_TRACE("puzzle " + std::to_string(level));
        const engine::PlistValue* levelDict =
            image->find("level_" + std::to_string(level) + "_main");
        ASSERT_TRUE(levelDict);
        const int n = static_cast<int>(levelDict->size());
        ASSERT_GE(n, 4);
        ASSERT_LE(n, 6);

        // The first puzzle is opened directly, each later one through the next control of the
        // one before, as a player steps through them.
        auto& scenes = h.engine().sceneManager();
        if (level == 1) {
            puzzle_int = 1;
            bt_test::openScreen(h, Route::Puzzle);
        } else {
            auto* before = dynamic_cast<Puzzle*>(scenes.getRunningScene()->getChildren().front());
            ASSERT_TRUE(before);
            h.tap(worldCentre(before->nextButton));
            h.advance(0.5);
        }
        ASSERT_EQ(puzzle_int, level);
        auto* puzzle = dynamic_cast<Puzzle*>(scenes.getRunningScene()->getChildren().front());
        ASSERT_TRUE(puzzle);
        ASSERT_EQ(puzzle->pieceCount, n);
        h.advance(2);  // every piece is in the tray
        h.clearTrace();

        for (int p = 1; p <= n; ++p) {
            const engine::PlistValue* piece = levelDict->find(std::to_string(p));
            ASSERT_TRUE(piece);
            const engine::Vec2 target{static_cast<float>(engine::plistInt(piece->find("X"))),
                                      static_cast<float>(engine::plistInt(piece->find("Y")))};
            const engine::Vec2 slot = worldCentre(puzzle->trayPieces[p]);
            EXPECT_FLOAT_EQ(slot.x, puzzle->trayPos[puzzle->trayOrder[p]].x);
            h.drag(slot, target, 0.3);
            ASSERT_EQ(puzzle->placedCount, p)
                << "piece " << p << " dragged to (" << target.x << ", " << target.y << ")";
            h.advance(0.8);
        }
        int wrong = 0;
        for (const auto& s : h.soundsPlayed()) wrong += s == "wrongShape.mp3";
        EXPECT_EQ(wrong, 0);
        ASSERT_TRUE(puzzle->boardParticles);
        const int before = balloonCounter;
        h.advance(2.5);  // 3.3 s after the last drop: balloons are up
        EXPECT_EQ(puzzle->boardSprite->pictureName(),
                  "Main_in_penal-org_" + std::to_string(level) + ".png");
        EXPECT_GT(balloonCounter, before);
    }
}

}  // namespace
