// The scripted tour (tools/tour/tour.script, seed 7) in every language pack under the bundled
// assets: it plays to the end through every screen with no error line, in the pack it asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/language.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;

using bt_test::readFile;

class TourInPack : public ::testing::TestWithParam<std::string> {};

TEST_P(TourInPack, PlaysEveryScreenWithNoErrorLine) {
    // Played once by the test tour_<code> (tests/tour/play_tour.sh) for every check of it.
    const fs::path out = fs::path(BT_BINARY_DIR) / "tour" / GetParam();
    ASSERT_TRUE(fs::exists(out / "status"))
        << "no tour in " << out << ": run this test through ctest, whose tour_" << GetParam()
        << " plays it";
    const std::string status = readFile(out / "status");
    const std::string err = readFile(out / "stderr");
    const std::string trace = readFile(out / "trace.jsonl");

    EXPECT_EQ(status, "0\n") << err;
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
