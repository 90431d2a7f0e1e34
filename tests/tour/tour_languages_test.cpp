// The scripted tour (tools/tour/tour.script, seed 7) in every language pack under the bundled
// assets: it plays to the end through every screen with no error line, in the pack it asked for.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/language.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(BT_BINARY_DIR) + "/app/bramble-tots";
const std::string kScript = std::string(BT_SOURCE_DIR) + "/tools/tour/tour.script";

using bt_test::readFile;

class TourInPack : public ::testing::TestWithParam<std::string> {};

TEST_P(TourInPack, PlaysEveryScreenWithNoErrorLine) {
    if (!fs::exists(kBinary)) GTEST_SKIP() << "no game binary at " << kBinary;
    const fs::path out =
        fs::temp_directory_path() / ("bt-tour-" + GetParam() + "-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string o = out.string();
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + kBinary +
                            "' --headless --script '" + kScript + "' --seed 7 --lang " +
                            GetParam() + " --trace '" + o + "/trace.jsonl' --shots '" + o +
                            "' --store '" + o + "/store' >'" + o + "/stdout' 2>'" + o + "/stderr'";
    const int status = std::system(cmd.c_str());
    const std::string err = readFile(out / "stderr");
    const std::string trace = readFile(out / "trace.jsonl");
    fs::remove_all(out);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(trace.find("\"ev\":\"error\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("{\"t\":0.000,\"ev\":\"language\",\"code\":\"" + GetParam() + "\"}"),
              std::string::npos);
    for (const char* screen : {"main_Screen", "Level_Screen", "card_level", "Puzzle",
                               "Spalling_level", "play_level", "play_area", "Quiz_area"})
        EXPECT_NE(trace.find(std::string("\"name\":\"") + screen + "\""), std::string::npos)
            << screen;
    EXPECT_NE(trace.rfind("\"ev\":\"quit\""), std::string::npos);
}

std::string packName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Packs, TourInPack, ::testing::ValuesIn(language::packs(BT_ASSETS_DIR)),
                         packName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TourInPack);

}  // namespace
