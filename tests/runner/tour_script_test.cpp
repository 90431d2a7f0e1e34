// The tour that ./play.sh plays headless when there is no display: it parses, runs to its end
// and leaves every screenshot it names.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "engine/script.h"
#include "sdl/sdl_fixture.h"

namespace {

const std::string kTour = std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script";
const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";

TEST(Tour, RunsHeadlessToTheEndAndLeavesEveryShot) {
    std::string error;
    auto script = engine::script::load(kTour, error);
    ASSERT_TRUE(script) << error;
    // The script is parsed before this skip, so a broken tour fails even where the game has not
    // been built.
    if (!std::filesystem::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;

    fixture::TempDir dir;
    const std::string cmd = "'" + kBinary + "' --headless --lang en --seed 7 --script '" + kTour +
                            "' --shots '" + dir.file("out") + "' --store '" + dir.file("store") +
                            "' >/dev/null 2>'" + dir.file("stderr") + "'";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code. WEXITSTATUS means something only once
    // WIFEXITED holds, so a failure here stops the test.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int shots = 0;
    for (const auto& line : script->lines) {
        if (line.command != engine::script::Command::Shot &&
            line.command != engine::script::Command::Dump)
            continue;
        ++shots;
        EXPECT_TRUE(std::filesystem::exists(dir.file("out/" + line.name))) << line.name;
    }
    // The loop above would pass if the script named no files at all, so this floor keeps an
    // emptied tour from succeeding.
    EXPECT_GE(shots, 4);
    // The command sent stderr to this file, so a single byte of output fails the test even when
    // the exit code is 0.
    EXPECT_EQ(std::filesystem::file_size(dir.file("stderr")), 0u) << "the tour reported errors";
}

}  // namespace
