// What a grown-up sets in the corner is kept for the next start: a scripted run passes the gate
// by reading it (as in gate_script_test.cpp), chooses in the corner, and the next start plays
// with those choices.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/grown_ups_corner.h"
#include "runner/binary_fixture.h"
#include "tests/support/gate_keys.h"

namespace {

using fixture::BinaryTest;
using fixture::gateKeyCentre;
using fixture::readFile;
using fixture::tapLine;
namespace L = host::corner_layout;

// From the main screen, the more-apps button opens the gate; the dump shows its keys.
constexpr const char* kToTheGate = "at 2 tap 710 555\nat 2.5 dump gate.json\n";

class CornerScriptTest : public BinaryTest {
  protected:
    int run(const std::string& text, const std::string& trace, const std::string& more = "") {
        std::filesystem::create_directories(dir.file("out"));
        return runGame("--headless --seed 7 --script " + script(text) + " --trace '" + trace +
                       "' --shots '" + dir.file("out") + "' --store '" + dir.file("store") +
                       "' --settings '" + dir.file("desktop.conf") + "' --assets '" +
                       BT_ASSETS_DIR + "' " + more);
    }

    // Taps that pass the gate from 3 s on, read from a first run with the same seed.
    std::string gateTaps() {
        EXPECT_EQ(run(std::string(kToTheGate) + "at 3 quit\n", dir.file("first.jsonl")), 0)
            << err();
        std::smatch m;
        const std::string first = readFile(dir.file("first.jsonl"));
        if (!std::regex_search(first, m, std::regex(R"re("digits":"(\d{4})")re"))) return {};
        const std::string digits = m[1];
        const std::string dump = readFile(dir.file("out/gate.json"));
        const std::string gate = dump.substr(std::min(dump.find("\"overlays\""), dump.size()));
        std::string taps;
        double t = 3.0;
        for (const char d : digits) {
            const auto centre = gateKeyCentre(gate, d);
            if (!centre) return {};
            taps += tapLine(t, *centre);
            t += 0.4;
        }
        return taps;
    }
};

// The place of a pack's button: English first, then the packs in the order of their codes.
int languageIndex(const std::string& code) {
    std::vector<std::string> codes;
    for (const auto& e : std::filesystem::directory_iterator(std::string(BT_ASSETS_DIR) + "/lang"))
        if (e.is_directory()) codes.push_back(e.path().filename().string());
    std::sort(codes.begin(), codes.end());
    return 1 + static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
}

TEST_F(CornerScriptTest, WhatAGrownUpChoosesIsKeptForTheNextStart) {
    const std::string taps = gateTaps();
    ASSERT_FALSE(taps.empty()) << readFile(dir.file("first.jsonl"));
    const std::string choices = tapLine(5.0, L::limit(2)) + tapLine(5.3, L::kMute) +
                                tapLine(5.6, L::volume(60)) + tapLine(5.9, L::kKiosk) +
                                tapLine(6.2, L::language(languageIndex("es"))) + "at 7 quit\n";
    ASSERT_EQ(run(std::string(kToTheGate) + taps + choices, dir.file("second.jsonl")), 0) << err();
    const std::string second = readFile(dir.file("second.jsonl"));
    EXPECT_NE(second.find(R"("ev":"corner","state":"shown")"), std::string::npos) << second;
    EXPECT_NE(second.find(R"("ev":"language","code":"es")"), std::string::npos) << second;
    EXPECT_NE(second.find(R"("ev":"scene","name":"main_Screen")",
                          second.find(R"("ev":"language","code":"es")")),
              std::string::npos)
        << "back on the main screen in the new language";

    const std::string kept = readFile(dir.file("desktop.conf"));
    for (const char* line :
         {"daily_limit=30\n", "muted=true\n", "volume=60\n", "kiosk=true\n", "language=es\n"})
        EXPECT_NE(kept.find(line), std::string::npos) << line << kept;

    // The next start speaks Spanish; --lang still wins for one run.
    ASSERT_EQ(run("at 1 quit\n", dir.file("third.jsonl")), 0) << err();
    EXPECT_EQ(
        readFile(dir.file("third.jsonl")).rfind(R"({"t":0.000,"ev":"language","code":"es"})", 0),
        0u);
    ASSERT_EQ(run("at 1 quit\n", dir.file("fourth.jsonl"), "--lang fr"), 0) << err();
    EXPECT_NE(readFile(dir.file("fourth.jsonl")).find(R"("code":"fr")"), std::string::npos);
    EXPECT_NE(readFile(dir.file("desktop.conf")).find("language=es\n"), std::string::npos)
        << "a language given for one run is not kept";
}

}  // namespace
