// Every puzzle level and every spelling item of the bundled pack, opened as the game opens them
// with a dozen shuffles each, passes the layout check: tray pieces inside the window, letter
// tiles and slots clear of the sound buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/game_constants.h"
#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/headless/harness.h"
#include "engine/scene_dump.h"
#include "engine/scene_manager.h"
#include "games/Puzzle.h"
#include "games/Spalling_level.h"
#include "layout_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Each seed is another shuffle of every level's tray and of every item's home spots.
constexpr int kSeeds = 12;

// Opens the screen `make` gives with the seeded harness, lets it settle and dumps it.
template <typename Make>
void dumpSettled(const fixture::TempDir& dir, const std::string& name, std::uint64_t seed,
                 Make make) {
    engine::headless::HarnessOptions options;
    options.design = kDesignSize;
    options.seed = seed;
    engine::headless::Harness harness(options);
    harness.engine().sceneManager().runWithScene(make());
    harness.advance(3.0);  // the tray's sixth piece lands at 1.7 s, the tiles by 2.5 s
    std::string error;
    ASSERT_TRUE(writeSceneDump(*harness.engine().sceneManager().getRunningScene(),
                               dir.path() + "/" + name, error))
        << error;
}

TEST(EveryLevelLayout, PuzzleTraysAndSpellingHomeSpotsLeaveEveryControlInReach) {
    fixture::TempDir dir;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        for (int level = 1; level <= 18; ++level) {
            resetSharedState();
            puzzle_int = level;
            dumpSettled(
                dir, "puzzle_" + std::to_string(level) + "_seed_" + std::to_string(seed) + ".json",
                static_cast<std::uint64_t>(seed), [] { return Puzzle::scene(); });
        }
        for (int item = 1; item <= 9; ++item) {
            resetSharedState();
            splling_int = item;
            dumpSettled(
                dir, "spelling_" + std::to_string(item) + "_seed_" + std::to_string(seed) + ".json",
                static_cast<std::uint64_t>(seed), [] { return Spalling_level::scene(); });
        }
    }
    const auto problems = asset_check::checkLayout(dir.path(), BT_ASSETS_DIR);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

}  // namespace
