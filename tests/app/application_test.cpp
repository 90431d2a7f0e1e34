// Start-up: the start hook, launch, background and foreground, and the globals' start values.

#include <memory>

#include "app/game_application.h"
#include "engine/headless/harness.h"
#include "engine/sound.h"
#include "menus/main_Screen.h"
#include "menus/menu_fixture.h"

namespace {

using bt_test::GameTest;

// Each test gets its own application, made by the start hook before the test body runs, and calls
// launch, background and foreground on it by hand. The results are read back through the harness,
// so a test that needs a running screen must launch first and then run a frame.
class ApplicationTest : public GameTest {
  protected:
    std::unique_ptr<GameApplication> app{gameStartHook()};
};

TEST_F(ApplicationTest, LaunchSetsUpTheEngineAndRunsTheMainScreen) {
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_EQ(h.backend().viewTitle(), "Bramble Tots");
    EXPECT_FALSE(scenes().isDisplayStats());
    EXPECT_DOUBLE_EQ(scenes().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_FLOAT_EQ(h.backend().sound().musicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(h.backend().sound().effectsVolume(), 1.0f);
    EXPECT_EQ(scenes().getWinSize(), engine::Size(768, 1024));
    h.frames(1);
    EXPECT_EQ(screenName(), "main_Screen");
}

TEST_F(ApplicationTest, LaunchKeepsAViewThatAlreadyExists) {
    ASSERT_TRUE(scenes().createView("host window"));
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_EQ(h.backend().viewTitle(), "host window");
}

// Nothing is launched here: the line was already logged when the fixture built its `app` member.
TEST_F(ApplicationTest, StartHookWritesOneDebugLineUnderMain) {
    const auto lines = h.events("log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].get("tag"), "main");
}

TEST_F(ApplicationTest, BackgroundStopsTheLoopAndForegroundResumesWhereItWas) {
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    h.frames(1);
    auto* screen = this->screen<main_Screen>();
    ASSERT_NE(screen, nullptr);
    // With the frame above, about 0.52 s of the 1.0 s wait is now used up.
    h.advance(0.5);

    app->applicationDidEnterBackground();
    EXPECT_FALSE(scenes().isAnimating());
    const double stoppedAt = h.now();
    // At 60 frames a second this is two seconds, enough to make the animation due if the clock
    // still ran.
    h.frames(120);
    EXPECT_DOUBLE_EQ(h.now(), stoppedAt) << "no frame runs in the background";
    EXPECT_EQ(screen->boardSprite->getPosition().y, 1872) << "the entry animation waits";

    // The entry animation is due 1.0 s after the screen was made: the two seconds spent in the
    // background must not bring it forward.
    app->applicationWillEnterForeground();
    EXPECT_TRUE(scenes().isAnimating());
    // Running time reaches about 0.92 s here, just short of 1.0 s; the 0.7 s step below takes it
    // to about 1.62 s, when the board has landed.
    h.advance(0.4);
    EXPECT_EQ(screen->boardSprite->getPosition().y, 1872) << "not yet 1.0 s of running time";
    h.advance(0.7);
    EXPECT_EQ(this->screen<main_Screen>(), screen) << "same screen, same state";
    EXPECT_EQ(screen->boardSprite->getPosition().y, 872);
}

TEST(SharedState, StartValuesAndReset) {
    // Every value starts away from its reset value, so a global that the reset skipped would show
    // up below.
    card_int = puzzle_int = splling_int = play_int = quiz_int = 9;
    selectedBalloon = 3;
    balloonCounter = 12;
    setting_bool = isEndPopShow = true;
    isAdSeen[2] = isAdSeen[4] = true;
    resetSharedState();
    for (int v : {card_int, puzzle_int, splling_int, play_int, quiz_int}) EXPECT_EQ(v, 1);
    EXPECT_EQ(selectedBalloon, 0);
    EXPECT_EQ(balloonCounter, 0);
    EXPECT_FALSE(setting_bool);
    EXPECT_FALSE(isEndPopShow);
    for (bool seen : isAdSeen) EXPECT_FALSE(seen);
}

}  // namespace
