// A scripted run passes the grown-up gate as a grown-up does, by reading it: a first run opens
// the gate and dumps it; the digits come from the trace's "gate" event and the keys' places from
// the dump; a second run with the same seed replays the first and taps them.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "runner/binary_fixture.h"
#include "tests/support/gate_keys.h"

namespace {

using fixture::BinaryTest;
using fixture::readFile;

// From the main screen, the more-apps button opens the gate (before the grown-ups' corner); the
// dump shows it.
constexpr const char* kToTheGate = "at 2 tap 710 555\nat 2.5 dump gate.json\n";

class GateScriptTest : public BinaryTest {
  protected:
    int run(const std::string& text, const std::string& trace) {
        std::filesystem::create_directories(dir.file("out"));
        return runGame("--headless --seed 7 --script " + script(text) + " --trace '" + trace +
                       "' --shots '" + dir.file("out") + "' --store '" + dir.file("store") +
                       "' --assets '" + BT_ASSETS_DIR + "'");
    }
};

TEST_F(GateScriptTest, AScriptedRunPassesTheGateByReadingItsDigits) {
    ASSERT_EQ(run(std::string(kToTheGate) + "at 3 quit\n", dir.file("first.jsonl")), 0) << err();
    const std::string first = readFile(dir.file("first.jsonl"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        first, m,
        std::regex(R"re("ev":"gate","for":"corner","state":"shown","digits":"(\d{4})")re")))
        << first;
    const std::string digits = m[1];
    EXPECT_EQ(first.find(R"("ev":"corner")"), std::string::npos) << "nothing opened yet";

    // Each key is a label naming its digit, inside the dump's overlays.
    const std::string dump = readFile(dir.file("out/gate.json"));
    const auto overlays = dump.find("\"overlays\"");
    ASSERT_NE(overlays, std::string::npos) << dump;
    const std::string gate = dump.substr(overlays);
    ASSERT_NE(gate.find("\"class\": \"GrownUpGate\""), std::string::npos);
    std::string taps;
    double t = 3.0;
    for (const char d : digits) {
        const auto centre = fixture::gateKeyCentre(gate, d);
        ASSERT_TRUE(centre) << d;
        taps += fixture::tapLine(t, *centre);
        t += 0.4;
    }

    ASSERT_EQ(run(std::string(kToTheGate) + taps + "at 5.5 quit\n", dir.file("second.jsonl")), 0)
        << err();
    const std::string second = readFile(dir.file("second.jsonl"));
    EXPECT_NE(second.find(R"("digits":")" + digits + "\""), std::string::npos)
        << "the same seed asks the same digits";
    const auto passed = second.find(R"("ev":"gate","for":"corner","state":"passed")");
    ASSERT_NE(passed, std::string::npos) << second;
    EXPECT_NE(second.find(R"("ev":"corner","state":"shown")", passed), std::string::npos) << second;
    EXPECT_EQ(second.find(R"("ev":"link")"), std::string::npos) << second;
    EXPECT_EQ(second.find(R"("scene","name":"Level_Screen")"), std::string::npos)
        << "no tap reached the game behind";
}

}  // namespace
