// The monkey's report on a finding: it must say enough to replay and read the failure.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tools/monkey/monkey.h"

TEST(MonkeyReport, AFindingNamesSeedEventScreenAndTheLastFiftyEvents) {
    // No patience at all: the first stretch of twenty taps without an answer is a finding.
    monkey::Options options;
    options.seed = 3;
    options.events = 3000;
    options.stuckSeconds = 0;
    const monkey::Result r = monkey::run(options);
    ASSERT_FALSE(r.ok);
    ASSERT_GT(r.events, 50);

    std::smatch m;
    const std::regex head("seed 3, event ([0-9]+), screen ([A-Za-z_]+)\n  last ([0-9]+) events:\n");
    ASSERT_TRUE(std::regex_search(r.report, m, head)) << r.report;
    EXPECT_EQ(std::stol(m[1]), r.events);
    EXPECT_EQ(m[3], "50");

    // Fifty numbered lines follow, ending with the event that showed the problem.
    std::istringstream rest(m.suffix().str());
    std::string line;
    int lines = 0;
    long last = 0;
    while (std::getline(rest, line) && line.rfind("    ", 0) == 0) {
        ++lines;
        last = std::stol(line.substr(4));
    }
    EXPECT_EQ(lines, 50);
    EXPECT_LE(last, r.events);
    EXPECT_GT(last, r.events - 50);
}
