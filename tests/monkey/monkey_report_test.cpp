// The monkey's report on a finding: it must say enough to replay and read the failure. Each
// test gives the monkey a fault of its own, so the report is checked whatever the game does.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/scene_manager.h"
#include "engine/sprite.h"
#include "tools/monkey/monkey.h"

namespace {

// A screen that shows a button and listens to touches, but never answers one.
class StuckScreen : public engine::Layer {
  public:
    const char* className() const override { return "StuckScreen"; }
    static std::unique_ptr<engine::Scene> scene() {
        auto layer = std::make_unique<StuckScreen>();
        layer->init();
        auto button = engine::Sprite::create("paly button.png");
        button->setPosition({384, 512});
        layer->addChild(std::move(button));
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
        auto scene = engine::Scene::create();
        scene->addChild(std::move(layer));
        return scene;
    }
};

constexpr long kFaultAt = 200;

monkey::Options withFault(std::uint64_t seed,
                          std::function<void(long event, engine::Engine&)> fault) {
    monkey::Options options;
    options.seed = seed;
    options.events = 3000;
    options.tourEvery = 0;
    options.afterEvent = std::move(fault);
    return options;
}

TEST(MonkeyReport, AStuckScreenIsReportedWithSeedEventScreenAndTheLastFiftyEvents) {
    monkey::Options options = withFault(3, [](long event, engine::Engine& e) {
        if (event == kFaultAt) e.sceneManager().replaceScene(StuckScreen::scene());
    });
    options.stuckSeconds = 5;
    const monkey::Result r = monkey::run(options);
    ASSERT_FALSE(r.ok);
    EXPECT_GT(r.events, kFaultAt);

    std::smatch m;
    const std::regex head(
        "^monkey: the screen stopped answering for ([0-9]+) s of game time\n"
        "  seed 3, event ([0-9]+), screen StuckScreen\n  last ([0-9]+) events:\n");
    ASSERT_TRUE(std::regex_search(r.report, m, head)) << r.report;
    EXPECT_GE(std::stoi(m[1]), 5);
    EXPECT_EQ(std::stol(m[2]), r.events);
    EXPECT_EQ(m[3], "50");

    // Fifty numbered lines follow, in order, ending with the event that showed the problem.
    std::istringstream rest(m.suffix().str());
    std::string line;
    int lines = 0;
    long previous = 0;
    while (std::getline(rest, line) && line.rfind("    ", 0) == 0) {
        ++lines;
        const long event = std::stol(line.substr(4));
        EXPECT_GE(event, previous) << line;
        previous = event;
    }
    EXPECT_EQ(lines, 50);
    EXPECT_LE(previous, r.events);
    EXPECT_GT(previous, r.events - 50);
}

// A crash cannot be reported by returning: the signal handler prints the same report with
// nothing but write(2), and the process then dies of the signal.
TEST(MonkeyReportDeathTest, ACrashPrintsTheReportFromTheSignalHandlerAndDiesOfTheSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string lines = "(    [0-9]+: [^\n]*\n){50}$";
    EXPECT_EXIT(
        monkey::run(withFault(5,
                              [](long event, engine::Engine&) {
                                  if (event == kFaultAt) std::abort();
                              })),
        testing::KilledBySignal(SIGABRT),
        "^monkey: aborted\n  seed 5, event 200, screen [A-Za-z_]+\n  last 50 events:\n" + lines);
    EXPECT_EXIT(monkey::run(withFault(5,
                                      [](long event, engine::Engine&) {
                                          if (event == kFaultAt) std::raise(SIGFPE);
                                      })),
                testing::KilledBySignal(SIGFPE),
                "^monkey: crashed \\(fatal signal\\)\n  seed 5, event 200, screen [A-Za-z_]+\n"
                "  last 50 events:\n" +
                    lines);
}

}  // namespace
