// With no pictures and no sounds at all, every menu screen and overlay still builds, draws
// placeholders, answers its buttons, and names each missing file once in the log.

#include <filesystem>

#include "app/game_constants.h"
#include "engine/headless/harness.h"
#include "engine/texture_cache.h"
#include "menu_fixture.h"
#include "menus/ExitPopoupView.h"
#include "menus/Level_Screen.h"
#include "menus/main_Screen.h"
#include "menus/setting_penal.h"

namespace {

using bt_test::GameTest;

// Runs the menus against an asset folder that holds no files, so picture and sound lookups fail
// while layout, timers and taps carry on. The one test walks from the main screen through the mode
// chooser to the card level, then builds the two overlays without a screen around them.
class MissingFilesTest : public GameTest {
  protected:
    // Static because the result is an argument to the base constructor, which runs before any part
    // of this class exists. An existing folder is left as it is, so repeated runs work.
    static engine::headless::HarnessOptions emptyFolder() {
        const auto dir = std::filesystem::path(BT_BINARY_DIR) / "empty_assets";
        std::filesystem::create_directories(dir);
        engine::headless::HarnessOptions o;
        o.design = kDesignSize;
        o.searchPaths = {dir.string()};
        return o;
    }
    MissingFilesTest() : GameTest(emptyFolder()) {}

    // True only when the name appears in both the error log and an error event of the trace. It is
    // a substring search, so the wording around the name may change.
    bool reported(const std::string& file) {
        bool inLog = false, inTrace = false;
        for (const auto& line : h.errors()) inLog |= line.find(file) != std::string::npos;
        for (const auto& e : h.events("error")) {
            // Looks through every field of the event, so the check does not depend on which one
            // carries the file name.
            for (const auto& [key, value] : e.fields) {
                (void)value;
                inTrace |= e.get(key).find(file) != std::string::npos;
            }
        }
        return inLog && inTrace;
    }
};

TEST_F(MissingFilesTest, MenusBuildWithPlaceholdersAndStillWork) {
    main_Screen* m = start<main_Screen>(Route::Main);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bgSprite->getContentSize(), engine::Size(engine::TextureCache::kPlaceholderSize,
                                                          engine::TextureCache::kPlaceholderSize));
    for (const char* file : {"main_bg_ipad.png", "paly button.png", "title_2.png"}) {
        EXPECT_TRUE(reported(file)) << file;
    }
    // The play button slides into view between 1.0 and 1.5 s; an earlier tap would miss it.
    h.advance(1.6);
    tapOn(m->playButton);
    EXPECT_TRUE(reported("play_btn_click.mp3"));
    h.advance(0.3);

    Level_Screen* s = screen<Level_Screen>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(reported("levle_board.png"));
    EXPECT_TRUE(reported("LS_Video.png"));
    h.advance(2.1);
    tapOn(s->modeButtons[1]);
    h.advance(0.3);
    EXPECT_EQ(screenName(), "card_level");

    // The overlays, built on their own.
    auto panel = setting_penal::create();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(reported("Setting_1.png"));
    auto popup = ExitPopoupView::create();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(reported("exit_title_3_2.png"));
    isEndPopShow = false;

    // Each file is named once, however often it is shown.
    int backgroundLines = 0;
    for (const auto& line : h.errors())
        backgroundLines += line.find("main_bg_ipad.png") != std::string::npos;
    EXPECT_EQ(backgroundLines, 1);
}

}  // namespace
