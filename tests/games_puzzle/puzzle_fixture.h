#pragma once
// A puzzle screen on the headless harness, with a small level data file of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "games/Puzzle.h"
#include "tests/games_level_data/plist_fixture.h"
#include "tests/support/screen_fixture.h"

namespace puzzle_test {

/// Piece places of the fixture levels (design units), far enough apart that a drop on one
/// place never touches another.
inline const std::vector<std::pair<int, int>> kPlaces = {
    {100, 650}, {300, 650}, {500, 650}, {700, 650}, {100, 300},
    {300, 300}, {500, 300}, {700, 300}, {100, 180}, {300, 180}};

/// Piece counts of the fixture levels 1 to 18; level 7 lacks its piece "3" (3 entries: 1, 2, 4).
inline int fixturePieceCount(int level) {
    switch (level) {
        case 1:
            return 4;
        case 2:
            return 5;
        case 3:
            return 6;
        case 4:
            return 7;
        case 5:
            return 1;
        case 6:
            return 10;
        default:
            return 4;
    }
}

inline std::string fixtureFile() {
    std::vector<std::pair<std::string, std::string>> levels;
    for (int level = 1; level <= 18; ++level) {
        const std::string key = "level_" + std::to_string(level) + "_main";
        if (level == 7) {
            levels.emplace_back(key, fixture::dict({{"1", fixture::piece(100, 650)},
                                                    {"2", fixture::piece(300, 650)},
                                                    {"4", fixture::piece(700, 650)}}));
            continue;
        }
        const int n = fixturePieceCount(level);
        levels.emplace_back(key, fixture::level({kPlaces.begin(), kPlaces.begin() + n}));
    }
    return fixture::file(levels);
}

/// Runs puzzle screens. Only the fixture folder is searched, so every picture is the engine's
/// fixed-size placeholder and the layout is the same on any asset pack.
class PuzzleTest : public ::testing::Test {
  protected:
    explicit PuzzleTest(bool withDataFile = true) {
        resetSharedState();
        if (withDataFile) dir.write("GetData.plist", fixtureFile());
        engine::headless::HarnessOptions options;
        options.design = kDesignSize;
        options.searchPaths = {dir.path()};
        harness = std::make_unique<engine::headless::Harness>(options);
    }

    /// Opens the puzzle for `level` and returns its layer.
    Puzzle* open(int level) {
        puzzle_int = level;
        bt_test::openScreen(*harness, Route::Puzzle);
        return current();
    }

    /// The running screen's puzzle layer (null when the running screen is something else).
    Puzzle* current() const {
        engine::Scene* scene = harness->engine().sceneManager().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<Puzzle*>(scene->getChildren().front());
    }

    /// Waits until every piece has landed in the tray (the sixth lands at 1.7 s).
    void waitForTray() { harness->advance(2.0); }

    /// Drags tray piece p to `to` and lets the grab lock and the piece's moves run out.
    void dragPiece(Puzzle* puzzle, int p, engine::Vec2 to) {
        harness->drag(engine::headless::worldCentre(puzzle->trayPieces[p]), to, 0.3);
        harness->advance(0.8);
    }

    int soundCount(const std::string& name) const {
        int n = 0;
        for (const auto& s : harness->soundsPlayed())
            if (s == name) ++n;
        return n;
    }

    /// Error lines of the level data reader.
    std::vector<std::string> levelDataErrors() const {
        std::vector<std::string> out;
        for (const auto& line : harness->errors())
            if (line.find("level data") != std::string::npos) out.push_back(line);
        return out;
    }

    fixture::TempDir dir;
    std::unique_ptr<engine::headless::Harness> harness;
};

}  // namespace puzzle_test
