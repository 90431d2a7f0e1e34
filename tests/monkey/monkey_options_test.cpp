// The monkey's command line: a wrong option is refused with one line and exit 2, never read as
// a zero and played as a clean run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/monkey/monkey.h"

namespace {

// Runs the built monkey through a shell to see its refusals, and calls its option parser directly
// to see the values it accepts. Each shell run gives back an exit code and one merged text of
// standard output and error, which the tests compare with the expected message. When the binary
// has not been built, the tests that run it are skipped, while the parser test still runs.
const std::string kMonkey = std::string(BT_BINARY_DIR) + "/tools/monkey/bramble-monkey";

struct MonkeyRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

MonkeyRun runMonkey(const std::string& args, const std::string& env = "") {
    MonkeyRun run;
    // The shell takes a NAME=value before the quoted path as a setting for this one command. It
    // also splits the unquoted args into words, so '' arrives as an empty argument.
    const std::string cmd = env + " '" + kMonkey + "' " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    // A process ended by a signal has no exit code; -1 stands for that and cannot pass for the 2
    // of a refusal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(MonkeyOptions, AWrongOptionIsRefusedWithOneLineAndExitTwo) {
    if (!std::filesystem::exists(kMonkey)) GTEST_SKIP() << "no monkey binary at " << kMonkey;
    struct Case {
        const char* args;
        const char* line;
    };
    // These inputs catch a lenient reader: 12x begins with a good number, twenty nines overflow 64
    // bits, and nan is a word that strtod accepts. The last case puts a valid option before the
    // unknown one.
    const Case cases[] = {
        {"--events abc", "--events needs a whole number from 1, not 'abc'"},
        {"--events 0", "--events needs a whole number from 1, not '0'"},
        {"--events -5", "--events needs a whole number from 1, not '-5'"},
        {"--events 12x", "--events needs a whole number from 1, not '12x'"},
        {"--events 99999999999999999999",
         "--events needs a whole number from 1, not "
         "'99999999999999999999'"},
        {"--seed -1", "--seed needs a whole number from 0, not '-1'"},
        {"--seed", "--seed needs a value"},
        {"--tour-every many", "--tour-every needs a whole number from 0, not 'many'"},
        {"--stuck-seconds nan", "--stuck-seconds needs a number of seconds from 0, not 'nan'"},
        {"--stuck-seconds -2", "--stuck-seconds needs a number of seconds from 0, not '-2'"},
        {"--size 10x10", "--size needs WIDTHxHEIGHT in pixels (64 to 8192), not '10x10'"},
        {"--size 400", "--size needs WIDTHxHEIGHT in pixels (64 to 8192), not '400'"},
        {"--draw-every 0", "--draw-every needs a whole number from 1, not '0'"},
        {"--assets ''", "--assets needs a folder"},
        {"--events 10 --fast", "unknown option '--fast'"},
    };
    for (const Case& c : cases) {
        const MonkeyRun run = runMonkey(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        // Searching backwards from position 0 can match only at the very start, so nothing may be
        // printed before the message, and the usage must follow on the next line.
        EXPECT_EQ(run.output.rfind("bramble-monkey: " + std::string(c.line) + "\nusage:", 0), 0u)
            << c.args << "\n"
            << run.output;
        EXPECT_EQ(run.output.find("nothing found"), std::string::npos) << c.args;
    }
}

TEST(MonkeyOptions, TheWindowModeWithoutADisplayIsRefused) {
    if (!std::filesystem::exists(kMonkey)) GTEST_SKIP() << "no monkey binary at " << kMonkey;
    const MonkeyRun run = runMonkey("--window --events 10", "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("bramble-monkey: no display: SDL picked the 'dummy' video driver"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("nothing found"), std::string::npos);
}

TEST(MonkeyOptions, EveryOptionIsReadWhole) {
    monkey::Options o;
    std::string error;
    ASSERT_TRUE(monkey::parseOptions(
        {"--seed", "18446744073709551615", "--events", "5", "--tour-every", "0", "--stuck-seconds",
         "2.5", "--window", "--size", "200x300", "--draw-every", "3", "--assets", "/a"},
        o, error))
        << error;
    // This is 2^64 - 1: a signed 64-bit integer cannot hold it, and a double would round it to
    // 2^64.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.events, 5);
    EXPECT_EQ(o.tourEvery, 0);
    EXPECT_EQ(o.stuckSeconds, 2.5);
    EXPECT_TRUE(o.window);
    EXPECT_EQ(o.windowWidth, 200);
    EXPECT_EQ(o.windowHeight, 300);
    EXPECT_EQ(o.drawEvery, 3);
    EXPECT_EQ(o.assets, "/a");
}

}  // namespace
