// Every puzzle level and every spelling item of the bundled pack, opened as the game opens them
// with a dozen shuffles each, passes the layout check: tray pieces inside the window, letter
// tiles and slots clear of the sound buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

// Each seed is another shuffle of a level's tray or of an item's home spots.
constexpr int kSeeds = 12;
// The spelling items of the bundled pack.
constexpr int kSpellingItems = 9;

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

// One screen of the game: a puzzle level or a spelling item. Each is a test of its own, so
// ctest spreads them.
struct Screen {
    const char* kind;  // "puzzle" or "spelling"
    int number;
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.kind << " " << screen.number;
}

class EveryLevelLayout : public ::testing::TestWithParam<Screen> {};

TEST_P(EveryLevelLayout, PuzzleTraysAndSpellingHomeSpotsLeaveEveryControlInReach) {
    const Screen screen = GetParam();
    const bool puzzle = std::string(screen.kind) == "puzzle";
    fixture::TempDir dir;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        resetSharedState();
        (puzzle ? puzzle_int : splling_int) = screen.number;
        dumpSettled(dir,
                    std::string(screen.kind) + "_" + std::to_string(screen.number) + "_seed_" +
                        std::to_string(seed) + ".json",
                    static_cast<std::uint64_t>(seed), [puzzle]() -> std::unique_ptr<engine::Scene> {
                        if (puzzle) return Puzzle::scene();
                        return Spalling_level::scene();
                    });
    }
    const auto problems = asset_check::checkLayout(dir.path(), BT_ASSETS_DIR);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

std::vector<Screen> everyScreen() {
    std::vector<Screen> screens;
    for (int level = 1; level <= kAnimalCount; ++level) screens.push_back({"puzzle", level});
    for (int item = 1; item <= kSpellingItems; ++item) screens.push_back({"spelling", item});
    return screens;
}

std::string screenName(const ::testing::TestParamInfo<Screen>& screen) {
    return std::string(screen.param.kind) + "_" + std::to_string(screen.param.number);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryLevelLayout, ::testing::ValuesIn(everyScreen()), screenName);

}  // namespace
