// The game binary run from outside: bad scripts and options, no display, and a tiny headless
// session checked through its trace, screenshot and dump.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "runner/binary_fixture.h"
#include "sdl/sdl_fixture.h"

namespace {

using fixture::BinaryTest;
using fixture::readFile;

// Runs the built game through a shell and judges it by its exit code, its captured output and the
// files it leaves behind. Refused input ends with 2, a store that cannot be made with 1, and a
// completed run with 0. Each test works in the fixture's temporary folder, where every run
// overwrites the captured output and every script is written to the same file. The error text must
// therefore be read before the next run, and a script serves only until the next one is written.
TEST_F(BinaryTest, AMalformedScriptStopsBeforeAnythingRuns) {
    EXPECT_EQ(runGame("--headless --script " + script("at 0 tap 1 1\nat 1 jump\n") + " --trace '" +
                      dir.file("t.jsonl") + "'"),
              2);
    EXPECT_EQ(err(), "bramble-tots: script:2: unknown command 'jump'\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.jsonl")));
}

TEST_F(BinaryTest, WrongOptionsAreRefusedWithUsage) {
    // The list mixes a missing companion option (--headless without a script), an unknown name,
    // values out of range or of the wrong kind, and an option that ends the line without its
    // value. 5s starts with a valid number and nan parses as a floating-point one, so reading a
    // prefix or merely parsing is not enough.
    for (const char* args : {"--headless", "--bogus", "--seed x --headless --script x",
                             "--size 10x10", "--ads maybe", "--host other", "--rest-after -1",
                             "--rest-after 5s", "--rest-after nan", "--rest-after"}) {
        EXPECT_EQ(runGame(args), 2) << args;
        EXPECT_NE(err().find("usage: bramble-tots"), std::string::npos) << args;
    }
}

TEST_F(BinaryTest, NoDisplaySaysSoInOneLine) {
    // Both display variables are removed and SDL is held to its x11 driver, so it cannot fall back
    // to Wayland or to a driver that needs no display.
    EXPECT_EQ(runGame("", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"), 2);
    const std::string e = err();
    // The text inside the parentheses is left open; only the words around it are fixed.
    EXPECT_EQ(e.rfind("bramble-tots: no display available (", 0), 0u) << e;
    EXPECT_NE(e.find("); use --headless --script FILE\n"), std::string::npos) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1);
}

TEST_F(BinaryTest, VersionIsOneLineOnStandardOutput) {
    // --bogus alone ends with 2, so the 0 here shows that --version is answered despite the wrong
    // option after it.
    EXPECT_EQ(runGame("--version --bogus"), 0);
    const std::string out = readFile(dir.file("stdout"));
    // regex_match must cover the whole output, so a second line would fail. The third number is
    // optional: both 1.2 and 1.2.3 match.
    EXPECT_TRUE(std::regex_match(out, std::regex("bramble-tots [0-9]+\\.[0-9]+(\\.[0-9]+)?\n")))
        << out;
    EXPECT_EQ(err(), "");
}

// A wrong assets folder is said once, before any picture is looked for.
TEST_F(BinaryTest, AMissingAssetsFolderIsOneLineAndExitTwo) {
    std::ofstream(dir.file("a-file")) << "not a folder";
    // The second path exists but is a plain file, so a check for existence alone would let it
    // through.
    for (const std::string& assets : {std::string("/nonexistent"), dir.file("a-file")}) {
        EXPECT_EQ(runGame("--headless --script " + script("at 1 shot s.png\n") + " --assets '" +
                          assets + "' --trace '" + dir.file("t.jsonl") + "'"),
                  2)
            << assets;
        EXPECT_EQ(err(), "bramble-tots: no assets folder at '" + assets + "'\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("t.jsonl")));
    }
}

// A store folder that cannot be made is said with its own reason; the flags of the run are
// then lost, so it ends with exit 1.
TEST_F(BinaryTest, AStoreFolderThatCannotBeMadeGivesItsReasonAndExitOne) {
    std::filesystem::create_directories(dir.file("data"));
    // The link points to a target that is never created. Following it finds no folder, yet making
    // one at that name fails because the link itself is there, which gives the reason "File
    // exists".
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("data/bramble-tots").c_str()), 0);
    // No --store is given, so the game falls back to its folder under XDG_DATA_HOME, where the
    // link lies.
    EXPECT_EQ(runGame("--headless --script " + script("at 0.5 quit\n") + " --assets '" +
                          BT_ASSETS_DIR + "'",
                      "env XDG_DATA_HOME='" + dir.file("data") + "'"),
              1);
    const std::string e = err();
    EXPECT_EQ(e.rfind("bramble-tots: cannot make the folder '" + dir.file("data/bramble-tots") +
                          "' (File exists); nothing will be saved\n",
                      0),
              0u)
        << e;
}

// --lang, else the locale, picks the pack; an unknown code is one line and the game plays in
// English.
TEST_F(BinaryTest, TheLanguageComesFromLangOrTheLocale) {
    // LC_ALL outranks LANG, so the rows that test LANG empty it along with LC_MESSAGES, whatever
    // the caller's environment holds. A locale without a pack falls back to English silently; only
    // a code given with --lang earns a message.
    const struct {
        const char* args;
        const char* env;
        const char* code;
        const char* err;
    } cases[] = {
        {"--lang es", "LANG=fr_FR.UTF-8", "es", ""},
        {"", "LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8", "fr", ""},
        {"", "LC_ALL=de_DE.UTF-8 LANG=fr_FR.UTF-8", "de", ""},
        {"", "LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8", "en", ""},
        {"--lang xx", "LANG=fr_FR.UTF-8", "en",
         "bramble-tots: no language pack 'xx'; playing in English (packs: en be bg ca de el es fr "
         "pt ro ru)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + std::string(" ") + c.env);
        const std::string trace = dir.file("t.jsonl");
        // The five runs share one store, so the second row, expecting fr, would also fail if the
        // es of the first run were carried over through it.
        ASSERT_EQ(runGame(std::string(c.args) + " --headless --script " + script("at 0.5 quit\n") +
                              " --trace '" + trace + "' --store '" + dir.file("store") +
                              "' --assets '" + BT_ASSETS_DIR + "'",
                          std::string("env ") + c.env),
                  0)
            << err();
        EXPECT_EQ(err(), c.err);
        EXPECT_NE(readFile(trace).find(std::string(R"("ev":"language","code":")") + c.code + "\"}"),
                  std::string::npos)
            << readFile(trace);
    }
}

// Text from the command line reaches the terminal escaped and cut: an escape sequence, a bell
// and 10,000 bytes given as --lang or as an option give one short line of printable text.
TEST_F(BinaryTest, OutsideTextIsEchoedEscapedAndShortened) {
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J" + std::string(10000, 'a');
    std::ofstream(dir.file("hostile")) << hostile;
    // Inside double quotes the shell passes the file's bytes on as a single argument, without
    // splitting them or reading them as shell syntax.
    const std::string given = "\"$(cat '" + dir.file("hostile") + "')\"";
    struct Case {
        std::string args;
        int exit;
        const char* says;
    };
    // The doubled backslashes stand for one printed backslash: the escape byte must appear as the
    // four characters \x1b. An unknown language still plays and ends with 0, while the two wrong
    // options end with 2.
    const Case cases[] = {
        {"--lang " + given + " --headless --script " + script("at 0.5 quit\n") + " --store '" +
             dir.file("store") + "' --assets '" + BT_ASSETS_DIR + "'",
         0, "bramble-tots: no language pack '\\x1b]0;owned\\x07\\x1b[2Jaaaa"},
        {given, 2, "bramble-tots: unknown option '\\x1b]0;owned"},
        {"--volume " + given, 2, "--volume needs a whole number from 0 to 100, not '\\x1b]0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(runGame(c.args), c.exit);
        const std::string e = err();
        const std::string first = e.substr(0, e.find('\n'));
        EXPECT_NE(first.find(c.says), std::string::npos) << first;
        // The dots directly before the closing quote show that the long run of letters was cut
        // inside the quoted text.
        EXPECT_NE(first.find("aaa...'"), std::string::npos) << first;
        EXPECT_LT(first.size(), 200u);
        // Where char is signed, bytes from 0x80 up are negative and fall under the first
        // comparison; where it is unsigned, the second catches them. The count covers all the
        // error output, not just the first line.
        EXPECT_EQ(std::count_if(e.begin(), e.end(),
                                [](char ch) { return ch != '\n' && (ch < 0x20 || ch >= 0x7f); }),
                  0)
            << "raw bytes reach the terminal";
    }
}

TEST_F(BinaryTest, ATinyHeadlessSessionLeavesTraceShotAndDump) {
    const std::string trace = dir.file("trace.jsonl");
    const int code =
        runGame("--headless --seed 7 --script " +
                script("at 2 tap 380 455\nat 3 shot s.png\nat 3 dump d.json\nat 3.5 quit\n") +
                " --trace '" + trace + "' --shots '" + dir.file("out") + "' --store '" +
                dir.file("store") + "' --assets '" + BT_ASSETS_DIR + "'");
    ASSERT_EQ(code, 0) << err();
    std::istringstream lines(readFile(trace));
    std::vector<std::string> events;
    for (std::string l; std::getline(lines, l);) events.push_back(l);
    // This must stop the test on a short trace, since back() on an empty vector is undefined.
    ASSERT_GE(events.size(), 3u);
    auto has = [&](const std::string& s) {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& l) { return l.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has(R"("ev":"scene","name":"main_Screen")"));
    EXPECT_TRUE(has(R"("ev":"scene","name":"Level_Screen")"));
    EXPECT_TRUE(has(R"("ev":"sound","file":"play_btn_click.mp3")"));
    // The script's 3.5 is written with three decimals, and nothing may be traced after the quit.
    EXPECT_EQ(events.back(), R"({"t":3.500,"ev":"quit"})");
    for (const auto& l : events) EXPECT_EQ(l.rfind("{\"t\":", 0), 0u) << l;

    SDL_Surface* shot = IMG_Load(dir.file("out/s.png").c_str());
    // IMG_Load gives null when the file is missing or unreadable, so the test stops here before
    // the size is read.
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 768);
    EXPECT_EQ(shot->h, 1024);
    SDL_FreeSurface(shot);
    EXPECT_NE(readFile(dir.file("out/d.json")).find("\"class\": \"Level_Screen\""),
              std::string::npos);
}

}  // namespace
