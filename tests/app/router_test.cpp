// The router: each route opens the screen it names, and the overlays come from it.

#include <gtest/gtest.h>

#include "app/route.h"
#include "menus/menu_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

using bt_test::GameTest;

class RouterTest : public GameTest {};

TEST_F(RouterTest, EveryRouteOpensItsOwnScreen) {
    struct Case {
        Route route;
        const char* screen;
    };
    const Case cases[] = {
        {Route::Main, "main_Screen"},        {Route::ModeChooser, "Level_Screen"},
        {Route::Cards, "card_level"},        {Route::Puzzle, "Puzzle"},
        {Route::Spelling, "Spalling_level"}, {Route::PlayChooser, "play_level"},
        {Route::BalloonGame, "play_area"},   {Route::Quiz, "Quiz_area"},
    };
    for (const Case& c : cases) {
        // Names the wanted screen in each failure message, since all eight cases share the same
        // checks.
        SCOPED_TRACE(c.screen);
        bt_test::openScreen(h, c.route);
        EXPECT_EQ(screenName(), c.screen);
        // openRoute replaces whatever runs.
        openRoute(Route::Main);
        // The checks read the screen after a frame has run, not straight after the call. Going
        // back to Main also means that each later case starts from the main screen, not from the
        // one before it.
        h.frames(1);
        EXPECT_EQ(screenName(), "main_Screen");
    }
}

TEST_F(RouterTest, TheOverlaysAreMadeHere) {
    bt_test::openScreen(h, Route::Main);
    std::unique_ptr<GameLayer> panel = makeSettingsPanel();
    // An ASSERT, not an EXPECT: it ends the test here, so a null panel is not dereferenced on the
    // next line.
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->className(), "setting_penal");
    std::unique_ptr<GameLayer> popup = makeExitPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->className(), "ExitPopoupView");
}

}  // namespace
